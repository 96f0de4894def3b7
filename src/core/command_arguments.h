#pragma once

// Decoding a command's page arguments from the call. The rules are strict on
// purpose: the arguments come from a remote page, so a value is taken only in
// exactly the JSON type that the command asks for.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "shell/command.h"

namespace zelvo {

// Reads the page arguments of one call, key by key, in the order the command
// takes them. Every refusal names the command and the key.
class CommandArguments {
 public:
  CommandArguments(std::string_view command, const shell::Arguments& arguments);

  // A signed 64-bit integer, or nothing for an absent key or JSON null.
  Result<std::optional<int64_t>> optional_integer(std::string_view key) const;
  // A JSON string (the empty string included); absent and null are refused.
  Result<std::string> string(std::string_view key) const;

 private:
  enum class Shape { Object, NotObject };

  // Finds the key's value, or answers the refusal that applies to the
  // arguments as a whole. Nothing in the value means the key is absent.
  Result<const nlohmann::json*> lookup(std::string_view key) const;
  Error invalid(std::string_view key, std::string_view problem) const;

  std::string command_;
  Shape shape_ = Shape::NotObject;
  nlohmann::json object_;
  std::string parse_problem_;
};

struct BadgeArguments {
  std::optional<int64_t> count;
};
struct NotifyArguments {
  std::string title;
  std::string body;
};
struct OpenOutsideArguments {
  std::string url;
};

Result<BadgeArguments> decode_badge_arguments(const shell::Arguments& arguments);
Result<NotifyArguments> decode_notify_arguments(const shell::Arguments& arguments);
Result<OpenOutsideArguments> decode_open_outside_arguments(const shell::Arguments& arguments);

}  // namespace zelvo
