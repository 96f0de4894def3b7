#include "shell/invoke/invoke_limits.h"

namespace zelvo::shell {

std::string shown_command_name(std::string_view command) {
  if (command.size() <= kMaxShownCommandName) return std::string(command);
  std::size_t end = kMaxShownCommandName;
  // Back off over the continuation bytes of a sequence the cut would split
  // (at most three in UTF-8).
  for (int backed = 0; backed < 3 && (static_cast<unsigned char>(command[end]) & 0xC0) == 0x80; ++backed) --end;
  return std::string(command.substr(0, end)) + "…";
}

}  // namespace zelvo::shell
