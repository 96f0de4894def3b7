#pragma once

// Whether a downloaded file runs something when the desktop opens it.
//
// "Abrir" hands a finished download to the desktop's default application for
// its type. For a document that is a viewer; for a desktop entry, a script,
// a program, an AppImage or an installer it is the program itself, started
// with one click on a file that any page (or any frame inside one) can
// download. Such files stay in Downloads, but the window offers only to show
// them in their folder, and says why.
//
// The rule looks at everything that can make a file run: its name's
// extension, its first bytes (ELF and PE headers, a `#!` line), the content
// type the desktop's type system guesses for it, and its executable bit. Any
// one of them is enough. The same rule serves every backend; a backend adds
// only what its type system knows (`DownloadedFile::type_kind`,
// `system_says_executable`). Pure code, tested as tables.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace zelvo::shell {

// What kind of runnable file a download is.
enum class RunnableKind : uint8_t {
  Program,    // a compiled program: ELF, PE, AppImage, jar, Mach-O bundle
  Script,     // commands for an interpreter: shell, PowerShell, VBScript, Python...
  Launcher,   // a file that starts another program: desktop entries, shortcuts, Flatpak references
  Installer,  // a package or installer: deb, rpm, msi, .run
};

// How many of a file's first bytes the rule looks at.
inline constexpr std::size_t kRunnableSniffBytes = 4096;

// What is known about one finished download.
struct DownloadedFile {
  std::string_view name;            // its file name in Downloads
  std::string_view leading_bytes;   // up to kRunnableSniffBytes of its content
  bool executable_bit = false;      // any of its execute permissions is set
  // What the desktop's type system says of the content type it guesses from
  // the name and the leading bytes: the kind of a runnable type it is, or is
  // a subtype of (see runnable_content_types), and whether it counts the
  // type as a program.
  std::optional<RunnableKind> type_kind = std::nullopt;
  bool system_says_executable = false;
};

// The kind of runnable file it is, or nothing for a file that opens in a
// viewer or editor.
std::optional<RunnableKind> runnable_kind(const DownloadedFile& file);

// The kind that a file name's extension alone gives: the last extension,
// ignoring case and the dots and blanks that some systems drop from the end.
std::optional<RunnableKind> runnable_kind_of_name(std::string_view name);

// The kind that the first bytes alone give: an ELF or PE header, or a `#!/`
// interpreter line.
std::optional<RunnableKind> runnable_kind_of_content(std::string_view leading_bytes);

// A content type (MIME type) that runs when opened, with its kind. A backend
// asks its type system whether the guessed type is, or is a subtype of, one
// of these.
struct RunnableContentType {
  std::string_view type;
  RunnableKind kind;
};
std::span<const RunnableContentType> runnable_content_types();

// Why the window does not open the file, in the user's language.
std::string_view why_not_opened(RunnableKind kind);

}  // namespace zelvo::shell
