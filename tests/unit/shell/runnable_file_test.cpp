// Which downloads run something when opened: the name, the first bytes and
// what the desktop's type system says, each enough on its own.

#include "shell/downloads/runnable_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zelvo::testing {
namespace {

using shell::DownloadedFile;
using shell::RunnableKind;
using shell::runnable_kind;
using shell::runnable_kind_of_content;
using shell::runnable_kind_of_name;

// A PE header: "MZ", and at 0x3c the offset of "PE\0\0".
std::string pe_program(uint32_t header_at = 0x80) {
  // The buffer ends 8 bytes past header_at, which leaves room for the four signature bytes. An
  // offset below 0x40 would make the signature overwrite the offset field at 0x3c to 0x3f.
  std::string bytes(header_at + 8, '\0');
  bytes[0] = 'M';
  bytes[1] = 'Z';
  // The offset is stored with its lowest byte first: 0x80 becomes 80 00 00 00.
  for (int i = 0; i < 4; ++i) bytes[0x3c + i] = static_cast<char>((header_at >> (8 * i)) & 0xff);
  // The length is given because a plain literal would end at its first zero byte; two characters
  // would then replace four and shorten the buffer.
  bytes.replace(header_at, 4, std::string("PE\0\0", 4));
  return bytes;
}

TEST(RunnableFile, NamesThatRunWhenOpened) {
  // The last extension decides, in either letter case, so fatura.pdf.desktop is a launcher and not
  // a document. Dots and spaces at the end do not hide it: "nota.exe . " counts as nota.exe. The
  // extension has to match whole and follow a dot, which is why "arquivo.exemplo" and a bare "exe"
  // give nothing.
  const std::vector<std::pair<std::string, std::optional<RunnableKind>>> cases = {
      {"fatura.pdf.desktop", RunnableKind::Launcher},
      {"instalar.sh", RunnableKind::Script},
      {"Ferramenta.AppImage", RunnableKind::Program},
      {"nota-fiscal.pdf.exe", RunnableKind::Program},
      {"NOTA.PDF.EXE", RunnableKind::Program},
      {"nota.exe.", RunnableKind::Program},
      {"nota.exe . ", RunnableKind::Program},
      {"app.jar", RunnableKind::Program},
      {"setup.msi", RunnableKind::Installer},
      {"run.bat", RunnableKind::Script},
      {"run.CMD", RunnableKind::Script},
      {"old.com", RunnableKind::Program},
      {"saver.scr", RunnableKind::Program},
      {"tool.ps1", RunnableKind::Script},
      {"macro.vbs", RunnableKind::Script},
      {"driver.run", RunnableKind::Installer},
      {"firmware-setup.bin", RunnableKind::Installer},
      {"pacote.deb", RunnableKind::Installer},
      {"pacote.rpm", RunnableKind::Installer},
      {"app.flatpakref", RunnableKind::Launcher},
      {"script.py", RunnableKind::Script},
      {"abrir.command", RunnableKind::Script},
      // Documents, including names that only contain a runnable extension.
      {"relatorio.pdf", std::nullopt},
      {"relatorio.txt", std::nullopt},
      {"planilha.csv", std::nullopt},
      {"pagina.html", std::nullopt},
      {"exe", std::nullopt},
      {"desktop.pdf", std::nullopt},
      {"sh", std::nullopt},
      {"", std::nullopt},
      {"nome.", std::nullopt},
      {"arquivo.exemplo", std::nullopt},
  };
  for (const auto& [name, kind] : cases) EXPECT_EQ(runnable_kind_of_name(name), kind) << name;
}

TEST(RunnableFile, ContentThatRunsWhateverTheName) {
  // The literal is split after \x7f because a hex escape takes in every hex digit that follows,
  // and the E of ELF is one.
  const std::string elf("\x7f" "ELF\x02\x01\x01", 7);
  // The explicit length keeps the bytes after the first zero, where a plain literal would stop.
  const std::string mach_o("\xcf\xfa\xed\xfe\x07\x00\x00\x01", 8);
  std::string pe_beyond = pe_program();
  // pe_program() makes 0x88 bytes. Cut to 0x80, the text still has its MZ and an offset of 0x80,
  // which now points just past the end, so the offset must be checked against the length before
  // the signature is read.
  pe_beyond.resize(0x80);  // the signature lies past the bytes at hand
  // Two letters or a prefix are not enough. The text starting with MZ is shorter than the 0x40
  // bytes needed to hold the offset field, "#!important" names no interpreter path, and the last
  // entry is one byte short of the four-byte ELF mark.
  const std::vector<std::pair<std::string, std::optional<RunnableKind>>> cases = {
      {elf, RunnableKind::Program},
      {pe_program(), RunnableKind::Program},
      {mach_o, RunnableKind::Program},
      {"#!/bin/sh\necho oi\n", RunnableKind::Script},
      {"#! /usr/bin/env python3\n", RunnableKind::Script},
      // Texts and documents that only look a little like one.
      {"#!important\n", std::nullopt},
      {"MZ é a sigla do estado\n", std::nullopt},
      {pe_beyond, std::nullopt},
      {"%PDF-1.7\n", std::nullopt},
      {"Relatório de demonstração\n", std::nullopt},
      {"", std::nullopt},
      {"\x7f" "EL", std::nullopt},
  };
  for (const auto& [bytes, kind] : cases) EXPECT_EQ(runnable_kind_of_content(bytes), kind) << bytes;
}

TEST(RunnableFile, AnyOneSignIsEnough) {
  const std::string elf("\x7f" "ELF", 4);
  struct Case {
    DownloadedFile file;
    std::optional<RunnableKind> expected;
  };
  // In the last three cases neither the name nor the bytes say anything, so the verdict comes from
  // the one other field that is set. A type_kind is answered as it stands, while the two flags
  // carry no kind of their own and give Program.
  const std::vector<Case> cases = {
      {{.name = "relatorio.pdf", .leading_bytes = "%PDF-1.7"}, std::nullopt},
      {{.name = "notas.txt", .leading_bytes = "texto"}, std::nullopt},
      // The name wins over harmless content, and content over a harmless name.
      {{.name = "fatura.pdf.desktop", .leading_bytes = "%PDF-1.7"}, RunnableKind::Launcher},
      {{.name = "fatura.pdf", .leading_bytes = elf}, RunnableKind::Program},
      {{.name = "leia-me.txt", .leading_bytes = "#!/bin/sh\nrm -rf ~\n"}, RunnableKind::Script},
      // What the type system knows.
      {{.name = "ferramenta", .leading_bytes = "?", .type_kind = RunnableKind::Script}, RunnableKind::Script},
      {{.name = "ferramenta", .leading_bytes = "?", .system_says_executable = true}, RunnableKind::Program},
      {{.name = "ferramenta", .leading_bytes = "?", .executable_bit = true}, RunnableKind::Program},
  };
  for (const auto& [file, expected] : cases) EXPECT_EQ(runnable_kind(file), expected) << file.name;
}

TEST(RunnableFile, EveryKindSaysWhyInPortuguese) {
  // The kinds are listed by hand, so a new RunnableKind is covered here only once it is added to
  // this list.
  for (auto kind : {RunnableKind::Program, RunnableKind::Script, RunnableKind::Launcher, RunnableKind::Installer}) {
    const std::string text(shell::why_not_opened(kind));
    EXPECT_NE(text.find("Por segurança"), std::string::npos) << text;
    EXPECT_NE(text.find("não é aberto daqui"), std::string::npos) << text;
  }
  EXPECT_NE(shell::why_not_opened(RunnableKind::Program), shell::why_not_opened(RunnableKind::Script));
}

}  // namespace
}  // namespace zelvo::testing
