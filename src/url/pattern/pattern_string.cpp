/*
 * Writes a part list back as a pattern string and supplies the escaping for pattern and expression
 * text. The output is meant to parse into the same parts again, so the generator looks at each
 * part's neighbours and adds braces, parentheses or a backslash wherever the short form would be
 * read differently.
 */
#include "url/pattern/pattern_string.h"

#include "url/pattern/code_points.h"

namespace zelvo::url::pattern {
namespace {

// Puts a backslash before each character found in the specials: with "." among them, "a.b" becomes
// "a\.b". The backslash has to be in both sets, or one in the input would escape what follows it.
std::u32string escape_with(std::u32string_view input, std::u32string_view specials) {
  std::u32string result;
  result.reserve(input.size());
  for (char32_t c : input) {
    if (specials.find(c) != std::u32string_view::npos) result.push_back(U'\\');
    result.push_back(c);
  }
  return result;
}

std::u32string_view modifier_string(PartModifier modifier) {
  switch (modifier) {
    case PartModifier::ZeroOrMore: return U"*";
    case PartModifier::Optional: return U"?";
    case PartModifier::OneOrMore: return U"+";
    case PartModifier::None: break;
  }
  return U"";
}

}  // namespace

std::u32string escape_pattern_string(std::u32string_view input) {
  return escape_with(input, U"+*?:{}()\\");
}

std::u32string escape_regexp_string(std::u32string_view input) {
  return escape_with(input, U".+*?^${}()[]|/\\");
}

std::u32string generate_pattern_string(const PartList& parts, const PatternOptions& options) {
  std::u32string result;
  for (size_t index = 0; index < parts.size(); ++index) {
    const Part& part = parts[index];
    const Part* previous = index > 0 ? &parts[index - 1] : nullptr;
    const Part* next = index + 1 < parts.size() ? &parts[index + 1] : nullptr;
    if (part.type == PartType::FixedText) {
      if (part.modifier == PartModifier::None) {
        result += escape_pattern_string(part.value);
      } else {
        // Without braces the modifier would not apply to the whole text: "{foo}?" makes all of
        // "foo" optional.
        result += U'{';
        result += escape_pattern_string(part.value);
        result += U'}';
        result += modifier_string(part.modifier);
      }
      continue;
    }
    // The parser gives unnamed groups numbers for names, so a leading digit means that the pattern
    // did not write a name.
    const bool custom_name = !part.name.empty() && !is_ascii_digit(part.name[0]);
    // Only the prefix code point can stand before a group without braces. Any other prefix, and
    // any suffix, would be read as separate fixed text.
    bool needs_grouping =
        !part.suffix.empty() || (!part.prefix.empty() && part.prefix != options.prefix_code_point);
    // A custom-named segment followed directly by text that could extend the
    // name, or by an unnamed group, must be fenced off with braces.
    if (!needs_grouping && custom_name && part.type == PartType::SegmentWildcard &&
        part.modifier == PartModifier::None && next && next->prefix.empty() && next->suffix.empty()) {
      if (next->type == PartType::FixedText) {
        // The name "id" followed by the text "x" is written "{:id}x", because ":idx" would be a
        // longer name.
        needs_grouping = !next->value.empty() && is_valid_name_code_point(next->value[0], false);
      } else {
        // A numbered group that follows would be read as the name's own expression, or its
        // asterisk as the name's modifier.
        needs_grouping = !next->name.empty() && is_ascii_digit(next->name[0]);
      }
    }
    // Text ending in the prefix code point before a group without a prefix is written "/{:id}",
    // because in "/:id" the parser would make the slash the group's prefix.
    if (!needs_grouping && part.prefix.empty() && previous && previous->type == PartType::FixedText &&
        !previous->value.empty() && !options.prefix_code_point.empty() &&
        previous->value.back() == options.prefix_code_point[0]) {
      needs_grouping = true;
    }
    if (needs_grouping) result += U"{";
    result += escape_pattern_string(part.prefix);
    if (custom_name) {
      result += U':';
      result += part.name;
    }
    if (part.type == PartType::Regexp) {
      result += U'(';
      result += part.value;
      result += U')';
    } else if (part.type == PartType::SegmentWildcard && !custom_name) {
      // An unnamed segment has no shorthand, so its expression is written out; the parser
      // recognises the text and restores the type.
      result += U'(';
      result += segment_wildcard_regexp(options);
      result += U')';
    } else if (part.type == PartType::FullWildcard) {
      // Directly after an unmodified group a bare "*" would be read as that group's modifier, and
      // after a name as the modifier of the name. In those cases "(.*)" is written instead.
      if (!custom_name && (!previous || previous->type == PartType::FixedText ||
                           previous->modifier != PartModifier::None || needs_grouping ||
                           !part.prefix.empty())) {
        result += U"*";
      } else {
        result += U'(';
        result += kFullWildcardRegexp;
        result += U')';
      }
    }
    if (part.type == PartType::SegmentWildcard && custom_name && !part.suffix.empty() &&
        is_valid_name_code_point(part.suffix[0], false)) {
      // Keeps the suffix out of the name: the name "id" with the suffix "x" becomes "{:id\x}".
      result += U"\\";
    }
    result += escape_pattern_string(part.suffix);
    if (needs_grouping) result += U"}";
    // Stands after the closing brace, so that it covers prefix and suffix too.
    result += modifier_string(part.modifier);
  }
  return result;
}

}  // namespace zelvo::url::pattern
