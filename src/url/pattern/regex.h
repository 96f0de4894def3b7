#pragma once

// Regular expressions of URL pattern components.
//
// The generated expressions are written for the standard library's
// ECMAScript grammar (std::wregex over code points), which lacks some
// features of the JavaScript `v` flag. The translation keeps what it can
// express with equal meaning and refuses the rest at construction, so a
// pattern never silently matches differently:
//   - class set operations ("[[a-z]--a]", "[\d&&[0-1]]") and nested classes
//     become lookahead constructions;
//   - named groups "(?<name>...)" become plain groups (their numbering is kept);
//   - "\u{...}", "\uXXXX" (with surrogate pairs), "\xXX", "\cX" become literals;
//   - lookbehind, backreferences ("\1", "\k<name>"), property escapes
//     ("\p{...}", "\P{...}") and inline modifiers are construction errors;
//   - case-insensitive matching folds ASCII only, and "\s", "\w" are ASCII classes.
// The expression's expanded size, nesting and repeat counts are limited at
// construction, and matching runs on a bounded engine: libstdc++'s
// breadth-first executor (running time bounded by input length times
// expression size), or libc++'s depth-first one, which gives up after a fixed
// number of steps per input code point and then answers no match. Either way no
// pattern can backtrack catastrophically or recurse deeply.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "url/pattern/parser.h"

namespace zelvo::url::pattern {

// Translates one regular-expression group of a pattern into the library grammar.
Result<std::wstring> translate_regexp(std::u32string_view source);

struct GeneratedRegexp {
  std::wstring source;
  std::vector<std::u32string> names;  // one per capturing group of the pattern
};

Result<GeneratedRegexp> generate_regular_expression_and_name_list(const PartList& parts,
                                                                  const PatternOptions& options);

// A compiled component expression. Copies share the immutable compiled form.
class CompiledRegexp {
 public:
  static Result<CompiledRegexp> compile(const std::wstring& source, IgnoreCase ignore_case);

  // The captured groups (index 0 is group 1) when the whole input matches.
  std::optional<std::vector<std::optional<std::u32string>>> match(std::u32string_view input) const;
  bool matches(std::u32string_view input) const;

 private:
  struct Impl;
  std::shared_ptr<const Impl> impl_;
};

}  // namespace zelvo::url::pattern
