// libFuzzer target for the rule that tells downloads which run something
// when opened. The input is a file name, a NUL byte, then the file's first
// bytes (without a NUL the whole input is the name and the content is empty).
// Besides not crashing: the kind a name gives ignores ASCII case and the dots
// and blanks that some systems drop from a name's end; a runnable name or a
// runnable content is never outweighed by anything else; appending ".exe"
// to any name makes it a program and appending ".pdf" to a runnable-by-name
// file makes it a document by name; the kind that the type system or an
// executable bit gives counts only when neither name nor content gave one;
// and every kind has a reason to show.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "shell/downloads/runnable_file.h"

using namespace zelvo::shell;

namespace {

[[noreturn]] void fail(const char* what, std::string_view name) {
  std::fprintf(stderr, "%s: name of %zu bytes \"%.*s\"\n", what, name.size(), static_cast<int>(name.size()),
               name.data());
  std::abort();
}

std::string ascii_upper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return upper;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto split = input.find('\0');
  const std::string_view name = input.substr(0, split);
  const std::string_view content =
      split == std::string_view::npos ? std::string_view() : input.substr(split + 1, kRunnableSniffBytes);

  const auto by_name = runnable_kind_of_name(name);
  const auto by_content = runnable_kind_of_content(content);
  if (runnable_kind_of_name(ascii_upper(name)) != by_name) fail("case changes the kind", name);
  if (runnable_kind_of_name(std::string(name) + ". .") != by_name) fail("trailing dots change the kind", name);
  if (runnable_kind_of_name(std::string(name) + ".exe") != RunnableKind::Program) fail(".exe is no program", name);
  if (by_name && runnable_kind_of_name(std::string(name) + ".pdf")) fail(".pdf is runnable", name);

  for (const bool executable_bit : {false, true}) {
    for (const bool system_says : {false, true}) {
      for (const auto type_kind : {std::optional<RunnableKind>(), std::optional(RunnableKind::Installer)}) {
        const DownloadedFile file{.name = name, .leading_bytes = content, .executable_bit = executable_bit,
                                  .type_kind = type_kind, .system_says_executable = system_says};
        const auto kind = runnable_kind(file);
        if (by_name && kind != by_name) fail("the name's kind was outweighed", name);
        if (!by_name && by_content && kind != by_content) fail("the content's kind was outweighed", name);
        if (!by_name && !by_content) {
          const auto expected = type_kind ? type_kind
                                : (executable_bit || system_says) ? std::optional(RunnableKind::Program)
                                                                   : std::nullopt;
          if (kind != expected) fail("the system's judgement was not taken", name);
        }
        if (kind && why_not_opened(*kind).empty()) fail("no reason to show", name);
      }
    }
  }
  return 0;
}
