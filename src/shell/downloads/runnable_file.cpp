/*
 * Decides whether a downloaded file would run, rather than be shown, when opened, and supplies the
 * sentence that explains why it is not opened. runnable_kind asks for evidence in a fixed order:
 * the name's last extension, the leading bytes, the kind already found for the content type, then
 * the executable flags. The first answer wins, and its kind selects the wording in why_not_opened.
 * The content type table is only handed out here; no function in this code searches it. Nothing
 * keeps state between calls, so the checks can also be used separately.
 */
#include "shell/downloads/runnable_file.h"

#include <array>
#include <cstdint>
#include <string>

namespace zelvo::shell {
namespace {

// One row of the extension table. The lookup compares it with the text after the last dot, so an
// entry that itself contained a dot, such as "tar.gz", could never match.
struct RunnableExtension {
  std::string_view extension;  // lower case, without the dot
  RunnableKind kind;
};

// Extensions of files that the desktops our users run (Linux today, macOS,
// and Windows programs through Wine) start, rather than show, when opened.
constexpr std::array kRunnableExtensions = std::to_array<RunnableExtension>({
    // Programs.
    {"appimage", RunnableKind::Program},
    {"exe", RunnableKind::Program},
    {"com", RunnableKind::Program},
    {"scr", RunnableKind::Program},
    {"pif", RunnableKind::Program},
    {"cpl", RunnableKind::Program},
    {"jar", RunnableKind::Program},
    {"elf", RunnableKind::Program},
    {"out", RunnableKind::Program},
    {"app", RunnableKind::Program},
    {"x86_64", RunnableKind::Program},
    // Scripts.
    {"sh", RunnableKind::Script},
    {"bash", RunnableKind::Script},
    {"zsh", RunnableKind::Script},
    {"ksh", RunnableKind::Script},
    {"csh", RunnableKind::Script},
    {"fish", RunnableKind::Script},
    {"command", RunnableKind::Script},
    {"tool", RunnableKind::Script},
    {"bat", RunnableKind::Script},
    {"cmd", RunnableKind::Script},
    {"ps1", RunnableKind::Script},
    {"psm1", RunnableKind::Script},
    {"vbs", RunnableKind::Script},
    {"vbe", RunnableKind::Script},
    {"jse", RunnableKind::Script},
    {"wsf", RunnableKind::Script},
    {"wsh", RunnableKind::Script},
    {"hta", RunnableKind::Script},
    {"py", RunnableKind::Script},
    {"pyw", RunnableKind::Script},
    {"pyz", RunnableKind::Script},
    {"pl", RunnableKind::Script},
    {"rb", RunnableKind::Script},
    {"php", RunnableKind::Script},
    {"lua", RunnableKind::Script},
    {"tcl", RunnableKind::Script},
    {"scpt", RunnableKind::Script},
    {"applescript", RunnableKind::Script},
    {"workflow", RunnableKind::Script},
    {"terminal", RunnableKind::Script},
    {"reg", RunnableKind::Script},
    // Launchers.
    {"desktop", RunnableKind::Launcher},
    {"directory", RunnableKind::Launcher},
    {"flatpakref", RunnableKind::Launcher},
    {"flatpakrepo", RunnableKind::Launcher},
    {"lnk", RunnableKind::Launcher},
    {"url", RunnableKind::Launcher},
    {"webloc", RunnableKind::Launcher},
    {"inetloc", RunnableKind::Launcher},
    {"application", RunnableKind::Launcher},
    {"appref-ms", RunnableKind::Launcher},
    {"msc", RunnableKind::Launcher},
    // Installers.
    {"run", RunnableKind::Installer},
    {"bin", RunnableKind::Installer},
    {"deb", RunnableKind::Installer},
    {"rpm", RunnableKind::Installer},
    {"flatpak", RunnableKind::Installer},
    {"snap", RunnableKind::Installer},
    {"msi", RunnableKind::Installer},
    {"msp", RunnableKind::Installer},
    {"msix", RunnableKind::Installer},
    {"appx", RunnableKind::Installer},
    {"pkg", RunnableKind::Installer},
    {"mpkg", RunnableKind::Installer},
});

// Content types that the desktop starts, rather than shows, when opened.
// Subtypes count too (a PIE executable is an executable; a shell script
// that the type system knows by another name is still a shell script).
constexpr std::array kRunnableContentTypes = std::to_array<RunnableContentType>({
    {"application/x-executable", RunnableKind::Program},
    {"application/x-pie-executable", RunnableKind::Program},
    {"application/x-sharedlib", RunnableKind::Program},
    {"application/vnd.appimage", RunnableKind::Program},
    {"application/x-iso9660-appimage", RunnableKind::Program},
    {"application/x-ms-dos-executable", RunnableKind::Program},
    {"application/x-msdownload", RunnableKind::Program},
    {"application/vnd.microsoft.portable-executable", RunnableKind::Program},
    {"application/x-java-archive", RunnableKind::Program},
    {"application/java-archive", RunnableKind::Program},
    {"application/x-mach-binary", RunnableKind::Program},
    {"application/x-shellscript", RunnableKind::Script},
    {"application/x-csh", RunnableKind::Script},
    {"application/x-perl", RunnableKind::Script},
    {"application/x-awk", RunnableKind::Script},
    {"application/javascript", RunnableKind::Script},
    {"text/x-lua", RunnableKind::Script},
    {"application/x-ruby", RunnableKind::Script},
    {"application/x-php", RunnableKind::Script},
    {"text/x-python", RunnableKind::Script},
    {"text/x-python3", RunnableKind::Script},
    {"text/x-tcl", RunnableKind::Script},
    {"text/vbscript", RunnableKind::Script},
    {"text/vbscript.encode", RunnableKind::Script},
    {"application/x-bat", RunnableKind::Script},
    {"application/x-msdos-program", RunnableKind::Script},
    {"application/x-desktop", RunnableKind::Launcher},
    {"application/vnd.flatpak.ref", RunnableKind::Launcher},
    {"application/vnd.flatpak.repo", RunnableKind::Launcher},
    {"application/x-ms-shortcut", RunnableKind::Launcher},
    {"application/vnd.debian.binary-package", RunnableKind::Installer},
    {"application/x-deb", RunnableKind::Installer},
    {"application/x-rpm", RunnableKind::Installer},
    {"application/vnd.flatpak", RunnableKind::Installer},
    {"application/vnd.snap", RunnableKind::Installer},
    {"application/x-msi", RunnableKind::Installer},
    {"application/x-ole-storage-msi", RunnableKind::Installer},
});

// Changes A to Z only and leaves other bytes alone, so the result does not depend on the locale
// and UTF-8 sequences stay intact.
char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Compares whole strings, not prefixes: "EXE" equals "exe", but "exec" does not.
bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  return true;
}

// The caller must make sure that at + 4 bytes are present, since nothing is checked here. Bytes 80
// 00 00 00 give 128.
uint32_t little_endian_u32(std::string_view bytes, std::size_t at) {
  uint32_t value = 0;
  // The cast to unsigned char matters where char is signed: a byte of 0x80 or more would otherwise
  // be sign-extended and set the higher bits of the value.
  for (std::size_t i = 0; i < 4; ++i) value |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
  return value;
}

// A PE program (Windows, run by Wine): "MZ", and at offset 0x3c the offset of
// the "PE\0\0" signature, which must lie within the bytes at hand. Two bytes
// "MZ" alone could begin any text.
bool is_pe_program(std::string_view bytes) {
  constexpr std::size_t kHeaderOffsetField = 0x3c;
  // At least 64 bytes are needed, which keeps the four-byte read at 0x3c in range and the
  // subtraction of 4 below from wrapping around.
  if (bytes.size() < kHeaderOffsetField + 4 || !bytes.starts_with("MZ")) return false;
  const uint32_t header = little_endian_u32(bytes, kHeaderOffsetField);
  // The range test has to stay on the left, because substr throws when the offset is past the end.
  // With 64 bytes at hand the largest accepted offset is 60. The explicit length 4 keeps the two
  // zero bytes in the signature; without it the view would end after "PE".
  return header <= bytes.size() - 4 && bytes.substr(header, 4) == std::string_view("PE\0\0", 4);
}

}  // namespace

std::optional<RunnableKind> runnable_kind_of_name(std::string_view name) {
  // Windows drops trailing dots and blanks, so "fatura.exe." runs as
  // "fatura.exe" there (and under Wine).
  while (!name.empty() && (name.back() == '.' || name.back() == ' ' || name.back() == '\t')) name.remove_suffix(1);
  // Only the last extension counts: "fatura.pdf.exe" is looked up as "exe" and "notes.sh.txt" as
  // "txt". A name made only of dots and blanks is empty by now and finds no dot.
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos) return std::nullopt;
  const std::string_view extension = name.substr(dot + 1);
  for (const auto& entry : kRunnableExtensions)
    if (equals_ignoring_ascii_case(extension, entry.extension)) return entry.kind;
  // An unlisted extension says nothing either way, so runnable_kind goes on to the other evidence.
  return std::nullopt;
}

std::optional<RunnableKind> runnable_kind_of_content(std::string_view bytes) {
  // The literal is split because E is a hexadecimal digit and would otherwise be read as part of
  // the \x7f escape.
  if (bytes.starts_with("\x7f" "ELF")) return RunnableKind::Program;
  if (is_pe_program(bytes)) return RunnableKind::Program;
  // Mach-O programs and universal binaries, in either byte order.
  for (std::string_view magic : {std::string_view("\xfe\xed\xfa\xce", 4), std::string_view("\xfe\xed\xfa\xcf", 4),
                                 std::string_view("\xce\xfa\xed\xfe", 4), std::string_view("\xcf\xfa\xed\xfe", 4)})
    if (bytes.starts_with(magic)) return RunnableKind::Program;
  // An interpreter line: "#!/bin/sh", "#! /usr/bin/env python3". A text that
  // merely starts with "#!" ("#!important") names no interpreter.
  if (bytes.starts_with("#!/") || bytes.starts_with("#! /")) return RunnableKind::Script;
  // Empty or very short input ends here too, since none of the prefixes can match it.
  return std::nullopt;
}

// The order settles the kind when several signs apply: "setup.run" with ELF contents is an
// Installer, by its name, not a Program.
std::optional<RunnableKind> runnable_kind(const DownloadedFile& file) {
  if (auto kind = runnable_kind_of_name(file.name)) return kind;
  if (auto kind = runnable_kind_of_content(file.leading_bytes)) return kind;
  if (file.type_kind) return file.type_kind;
  // These flags say that the file runs but not what it is, so they come last and give the general
  // kind.
  if (file.system_says_executable || file.executable_bit) return RunnableKind::Program;
  return std::nullopt;
}

// The span points into a constant with static storage, so it stays valid for the whole run.
std::span<const RunnableContentType> runnable_content_types() { return kRunnableContentTypes; }

std::string_view why_not_opened(RunnableKind kind) {
  switch (kind) {
    case RunnableKind::Program:
      return "Este arquivo é um programa. Por segurança, ele não é aberto daqui.";
    case RunnableKind::Script:
      return "Este arquivo é um script, que executa comandos. Por segurança, ele não é aberto daqui.";
    case RunnableKind::Launcher:
      return "Este arquivo inicia um programa. Por segurança, ele não é aberto daqui.";
    case RunnableKind::Installer:
      return "Este arquivo é um instalador. Por segurança, ele não é aberto daqui.";
  }
  // Reached only by a value that matches no case above, so the caller still gets a sentence to
  // show.
  return "Por segurança, este arquivo não é aberto daqui.";
}

}  // namespace zelvo::shell
