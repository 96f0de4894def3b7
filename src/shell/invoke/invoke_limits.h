#pragma once

// Bounds on what one page call may cost native code. The relay script refuses
// a larger call before it leaves the page's process, and native code refuses
// it again before reading it, so a page cannot stall the main loop with size.

#include <cstddef>
#include <string>
#include <string_view>

namespace zelvo::shell {

// The largest call text native code reads, in bytes. The relay holds its
// calls to the same number of UTF-16 code units (kMaxCallUnits in
// shell_relay.js), so a call it passes is at most three times this in UTF-8.
inline constexpr std::size_t kMaxCallBytes = std::size_t{1} << 20;

// The longest command name an error text repeats, in bytes.
inline constexpr std::size_t kMaxShownCommandName = 64;

inline constexpr std::string_view kCallTooLargeMessage = "a chamada do comando é maior do que o app aceita";

// `command` as error texts show it: whole when it is at most
// kMaxShownCommandName bytes long, else cut there (never inside a UTF-8
// sequence) and followed by "…".
std::string shown_command_name(std::string_view command);

}  // namespace zelvo::shell
