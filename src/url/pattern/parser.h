#pragma once

// The pattern parser: turns one component's pattern string into a part list.

#include <functional>
#include <string>
#include <vector>

#include "base/result.h"

namespace zelvo::url::pattern {

enum class PartType {
  FixedText,
  Regexp,
  SegmentWildcard,  // a name without a regular expression: one segment
  FullWildcard,     // "*" or "(.*)"
};

enum class PartModifier { None, Optional, ZeroOrMore, OneOrMore };

struct Part {
  PartType type = PartType::FixedText;
  std::u32string value;  // fixed text, or the regular expression of a Regexp part
  PartModifier modifier = PartModifier::None;
  std::u32string name;
  std::u32string prefix;
  std::u32string suffix;
};

using PartList = std::vector<Part>;

enum class IgnoreCase { No, Yes };

// What separates segments and what prefix a named group may absorb:
// "/" and "/" for pathnames, "." and nothing for hostnames, none elsewhere.
struct PatternOptions {
  std::u32string delimiter_code_point;
  std::u32string prefix_code_point;
  IgnoreCase ignore_case = IgnoreCase::No;

  static PatternOptions defaults() { return {}; }
  static PatternOptions hostname() { return {U".", U"", IgnoreCase::No}; }
  static PatternOptions pathname() { return {U"/", U"/", IgnoreCase::No}; }
};

// Canonicalizes the fixed text of a component (an encoding callback).
using EncodingCallback = std::function<Result<std::u32string>(const std::u32string&)>;

Result<PartList> parse_pattern_string(const std::u32string& input, const PatternOptions& options,
                                      const EncodingCallback& encode);

// "[^" delimiter "]+?": what a name without its own regular expression matches.
std::u32string segment_wildcard_regexp(const PatternOptions& options);
inline constexpr std::u32string_view kFullWildcardRegexp = U".*";

}  // namespace zelvo::url::pattern
