#pragma once

// One compiled component of a URL pattern: its pattern string, expression
// and group names. Components whose pattern is plain text, or plain text
// followed by "*", are matched by string comparison without the expression;
// those are the patterns the access check uses on every command call.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"
#include "url/pattern/parser.h"
#include "url/pattern/regex.h"

namespace zelvo::url::pattern {

using Groups = std::vector<std::pair<std::string, std::optional<std::string>>>;

class Component {
 public:
  static Result<Component> compile(std::string_view input, const EncodingCallback& encode,
                                   const PatternOptions& options);

  const std::string& pattern_string() const { return pattern_string_; }
  bool has_regexp_groups() const { return has_regexp_groups_; }

  // The groups, named by the pattern, when the whole input matches.
  std::optional<Groups> match(std::string_view input) const;
  bool matches(std::string_view input) const;

 private:
  enum class Shortcut { None, ExactText, TextThenAnything };

  std::string pattern_string_;
  std::vector<std::string> names_;
  CompiledRegexp regexp_;
  bool has_regexp_groups_ = false;
  Shortcut shortcut_ = Shortcut::None;
  std::string shortcut_text_;
};

// Wraps a canonicalization function of UTF-8 strings as an encoding callback.
EncodingCallback encoding_callback(Result<std::string> (*canonicalize)(std::string_view));

bool protocol_component_matches_special_scheme(const Component& protocol);

}  // namespace zelvo::url::pattern
