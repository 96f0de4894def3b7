/*
 * Turns one component's pattern string into a matcher and answers matches against it. Compiling
 * runs in a fixed order: the parser yields a part list, which then feeds the expression, the group
 * names, the normalized pattern string and the shortcut choice. Matching tries the shortcut first
 * and falls back to the expression. The protocol helper at the end lets the constructor string
 * parser ask whether a protocol pattern covers a special scheme.
 */
#include "url/pattern/component.h"

#include "url/pattern/canonicalize.h"
#include "url/pattern/code_points.h"
#include "url/pattern/pattern_string.h"

namespace zelvo::url::pattern {

// The parser works on code points and the canonicalizers on UTF-8, so the returned callback
// converts both ways. It captures only the function pointer and can be copied and kept freely.
EncodingCallback encoding_callback(Result<std::string> (*canonicalize)(std::string_view)) {
  return [canonicalize](const std::u32string& value) -> Result<std::u32string> {
    auto result = canonicalize(to_utf8(value));
    if (!result) return result.error();
    return to_code_points(*result);
  };
}

Result<Component> Component::compile(std::string_view input, const EncodingCallback& encode,
                                     const PatternOptions& options) {
  auto parts = parse_pattern_string(to_code_points(input), options, encode);
  if (!parts) return parts.error();
  auto generated = generate_regular_expression_and_name_list(*parts, options);
  if (!generated) return generated.error();
  auto regexp = CompiledRegexp::compile(generated->source, options.ignore_case);
  if (!regexp) return regexp.error();

  Component component;
  component.regexp_ = std::move(*regexp);
  component.pattern_string_ = to_utf8(generate_pattern_string(*parts, options));
  for (const std::u32string& name : generated->names) component.names_.push_back(to_utf8(name));
  for (const Part& part : *parts) {
    // Wildcards do not count here, not even one written as "(.*)", because the parser has already
    // turned that into a FullWildcard part.
    if (part.type == PartType::Regexp) component.has_regexp_groups_ = true;
  }

  // Recognise plain text, and plain text followed by a bare "*", which
  // string comparison decides exactly as the expression would.
  if (options.ignore_case == IgnoreCase::No) {
    // Only case-sensitive patterns get this far, since the shortcuts compare bytes exactly.
    const PartList& list = *parts;
    const bool plain_text = list.size() == 1 && list[0].type == PartType::FixedText &&
                            list[0].modifier == PartModifier::None;
    auto is_tail_wildcard = [](const Part& part) {
      return part.type == PartType::FullWildcard && part.modifier == PartModifier::None && part.suffix.empty();
    };
    if (list.empty() || plain_text) {
      component.shortcut_ = Shortcut::ExactText;
      component.shortcut_text_ = list.empty() ? std::string() : to_utf8(list[0].value);
    } else if (list.size() == 1 && is_tail_wildcard(list[0])) {
      component.shortcut_ = Shortcut::TextThenAnything;
      component.shortcut_text_ = to_utf8(list[0].prefix);
    } else if (list.size() == 2 && plain_text == false && list[0].type == PartType::FixedText &&
               list[0].modifier == PartModifier::None && is_tail_wildcard(list[1])) {
      component.shortcut_ = Shortcut::TextThenAnything;
      component.shortcut_text_ = to_utf8(list[0].value + list[1].prefix);
    }
  }
  return component;
}

std::optional<Groups> Component::match(std::string_view input) const {
  switch (shortcut_) {
    case Shortcut::ExactText:
      if (input != shortcut_text_) return std::nullopt;
      return Groups{};
    case Shortcut::TextThenAnything: {
      if (!input.starts_with(shortcut_text_)) return std::nullopt;
      std::string rest(input.substr(shortcut_text_.size()));
      // ".*" stops at line terminators; canonical components have none, but
      // arbitrary input may, so it is left to the expression.
      if (rest.find_first_of("\r\n") != std::string::npos || rest.find("\xE2\x80\xA8") != std::string::npos ||
          rest.find("\xE2\x80\xA9") != std::string::npos) {
        // Leaves the switch, so the expression below decides.
        break;
      }
      return Groups{{names_.front(), std::move(rest)}};
    }
    case Shortcut::None:
      break;
  }
  auto groups = regexp_.match(to_code_points(input));
  if (!groups) return std::nullopt;
  Groups result;
  result.reserve(names_.size());
  for (size_t i = 0; i < names_.size(); ++i) {
    std::optional<std::string> value;
    // A group that took no part in the match keeps its name but has no value, which differs from
    // an empty value.
    if (i < groups->size() && (*groups)[i]) value = to_utf8(*(*groups)[i]);
    result.emplace_back(names_[i], std::move(value));
  }
  return result;
}

// Decides as match() does but builds no groups; a change to the shortcut rules has to be made in
// both.
bool Component::matches(std::string_view input) const {
  switch (shortcut_) {
    case Shortcut::ExactText:
      return input == shortcut_text_;
    case Shortcut::TextThenAnything:
      if (!input.starts_with(shortcut_text_)) return false;
      if (input.find_first_of("\r\n") == std::string_view::npos &&
          input.find("\xE2\x80\xA8") == std::string_view::npos &&
          input.find("\xE2\x80\xA9") == std::string_view::npos) {
        return true;
      }
      break;
    case Shortcut::None:
      break;
  }
  return regexp_.matches(to_code_points(input));
}

// The protocol is itself a pattern, so each scheme is tried against it: "http{s}?" already
// succeeds on "http".
bool protocol_component_matches_special_scheme(const Component& protocol) {
  for (std::string_view scheme : {"ftp", "file", "http", "https", "ws", "wss"}) {
    if (protocol.matches(scheme)) return true;
  }
  return false;
}

}  // namespace zelvo::url::pattern
