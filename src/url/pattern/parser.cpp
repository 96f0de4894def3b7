/*
 * Parses a component's tokens into fixed text, wildcards and expressions. Literal characters
 * gather in a pending buffer, which is encoded and becomes one part as soon as a group or the end
 * is reached; this keeps parts in source order and shows the encoder whole runs of text. Tokens
 * are strict here, so malformed syntax is an error. Methods that can fail return false and leave
 * the reason in error_ for run() to return.
 */
#include "url/pattern/parser.h"

#include <optional>

#include "url/pattern/pattern_string.h"
#include "url/pattern/tokenizer.h"

namespace zelvo::url::pattern {

// The delimiter is escaped, so "/" gives "[^\/]+?". The parser compares against this exact text,
// and the generator writes it out for unnamed segments.
std::u32string segment_wildcard_regexp(const PatternOptions& options) {
  return U"[^" + escape_regexp_string(options.delimiter_code_point) + U"]+?";
}

namespace {

// Holds references to the options and the encoder, so both must outlive it. Token pointers stay
// valid because tokens_ is not changed while parsing.
class Parser {
 public:
  Parser(std::vector<Token> tokens, const PatternOptions& options, const EncodingCallback& encode)
      : tokens_(std::move(tokens)),
        options_(options),
        encode_(encode),
        segment_wildcard_(segment_wildcard_regexp(options)) {}

  Result<PartList> run() {
    while (index_ < tokens_.size()) {
      // A character is taken before looking for a group because it may be that group's prefix. If
      // no group follows, it is used as fixed text further down.
      const Token* char_token = try_consume(TokenType::Char);
      const Token* name_token = try_consume(TokenType::Name);
      const Token* regexp_or_wildcard = try_consume_regexp_or_wildcard(name_token);
      if (name_token || regexp_or_wildcard) {
        std::u32string prefix = char_token ? char_token->value : U"";
        // Only the prefix code point may belong to the group. For "/foo/:id" with pathname
        // options, "/foo" becomes fixed text and the second "/" the prefix of "id"; with hostname
        // options the dot in "a.:b" stays in the fixed text.
        if (!prefix.empty() && prefix != options_.prefix_code_point) {
          pending_fixed_value_ += prefix;
          prefix.clear();
        }
        if (!maybe_add_part_from_pending_fixed_value()) return error_;
        const Token* modifier = try_consume_modifier();
        if (!add_part(prefix, name_token, regexp_or_wildcard, U"", modifier)) return error_;
        continue;
      }
      const Token* fixed = char_token ? char_token : try_consume(TokenType::EscapedChar);
      if (fixed) {
        pending_fixed_value_ += fixed->value;
        continue;
      }
      if (try_consume(TokenType::Open)) {
        // Inside braces any text may be prefix or suffix. If the group has no name or expression,
        // this call takes all the text and the suffix stays empty.
        std::u32string prefix = consume_text();
        const Token* inner_name = try_consume(TokenType::Name);
        const Token* inner_regexp = try_consume_regexp_or_wildcard(inner_name);
        std::u32string suffix = consume_text();
        if (!try_consume(TokenType::Close)) return make_error("a \"{\" group is not closed");
        const Token* modifier = try_consume_modifier();
        if (!add_part(prefix, inner_name, inner_regexp, suffix, modifier)) return error_;
        continue;
      }
      if (!maybe_add_part_from_pending_fixed_value()) return error_;
      // The end token is consumed as well, which moves index_ past the last token and ends the
      // loop. Any other token left here fits no rule.
      if (!try_consume(TokenType::End)) return make_error("unexpected character in pattern");
    }
    return std::move(parts_);
  }

 private:
  const Token* try_consume(TokenType type) {
    if (index_ >= tokens_.size() || tokens_[index_].type != type) return nullptr;
    return &tokens_[index_++];
  }

  // An asterisk is a token type of its own, so it needs a second try after "?" and "+".
  const Token* try_consume_modifier() {
    if (const Token* token = try_consume(TokenType::OtherModifier)) return token;
    return try_consume(TokenType::Asterisk);
  }

  const Token* try_consume_regexp_or_wildcard(const Token* name_token) {
    const Token* token = try_consume(TokenType::Regexp);
    // After a name an asterisk is a modifier, so ":id*" repeats the name. Only without a name or
    // expression is it a wildcard, and in "**" the second one modifies the first.
    if (!name_token && !token) token = try_consume(TokenType::Asterisk);
    return token;
  }

  std::u32string consume_text() {
    std::u32string result;
    for (;;) {
      const Token* token = try_consume(TokenType::Char);
      if (!token) token = try_consume(TokenType::EscapedChar);
      if (!token) break;
      result += token->value;
    }
    return result;
  }

  bool maybe_add_part_from_pending_fixed_value() {
    // Adds no part for an empty buffer, so add_part() can call this again right after run() has.
    if (pending_fixed_value_.empty()) return true;
    auto encoded = encode_(pending_fixed_value_);
    if (!encoded) return fail(encoded.error());
    pending_fixed_value_.clear();
    parts_.push_back(Part{PartType::FixedText, std::move(*encoded), PartModifier::None, {}, {}, {}});
    return true;
  }

  bool add_part(const std::u32string& prefix, const Token* name_token, const Token* regexp_or_wildcard,
                const std::u32string& suffix, const Token* modifier_token) {
    PartModifier modifier = PartModifier::None;
    if (modifier_token) {
      if (modifier_token->value == U"?") modifier = PartModifier::Optional;
      else if (modifier_token->value == U"*") modifier = PartModifier::ZeroOrMore;
      else modifier = PartModifier::OneOrMore;
    }
    // Braces without a modifier only group text, which joins the text around it: "a{b}c" gives the
    // single fixed part "abc".
    if (!name_token && !regexp_or_wildcard && modifier == PartModifier::None) {
      pending_fixed_value_ += prefix;
      return true;
    }
    if (!maybe_add_part_from_pending_fixed_value()) return false;
    if (!name_token && !regexp_or_wildcard) {
      // A "{...}" group with only text in it, and a modifier.
      if (prefix.empty()) return true;
      auto encoded = encode_(prefix);
      if (!encoded) return fail(encoded.error());
      parts_.push_back(Part{PartType::FixedText, std::move(*encoded), modifier, {}, {}, {}});
      return true;
    }
    std::u32string regexp_value;
    if (!regexp_or_wildcard) regexp_value = segment_wildcard_;
    else if (regexp_or_wildcard->type == TokenType::Asterisk) regexp_value = kFullWildcardRegexp;
    else regexp_value = regexp_or_wildcard->value;

    PartType type = PartType::Regexp;
    // An expression that spells out a wildcard is stored as that wildcard, so "(.*)" and "*" give
    // the same part type and do not count as custom expressions. The value is cleared because the
    // type alone says it.
    if (regexp_value == segment_wildcard_) {
      type = PartType::SegmentWildcard;
      regexp_value.clear();
    } else if (regexp_value == kFullWildcardRegexp) {
      type = PartType::FullWildcard;
      regexp_value.clear();
    }

    std::u32string name;
    if (name_token) {
      name = name_token->value;
    } else {
      const std::string number = std::to_string(next_numeric_name_++);
      name.assign(number.begin(), number.end());
    }
    // Fixed text parts have empty names and do not clash with a group.
    for (const Part& part : parts_) {
      if (part.name == name) return fail(make_error("a group name is used twice"));
    }
    // Prefix and suffix are literal text and are encoded like it; the expression itself is not.
    auto encoded_prefix = encode_(prefix);
    if (!encoded_prefix) return fail(encoded_prefix.error());
    auto encoded_suffix = encode_(suffix);
    if (!encoded_suffix) return fail(encoded_suffix.error());
    parts_.push_back(Part{type, std::move(regexp_value), modifier, std::move(name),
                          std::move(*encoded_prefix), std::move(*encoded_suffix)});
    return true;
  }

  // Always returns false, so a caller can record the error and leave in one statement.
  bool fail(Error error) {
    error_ = std::move(error);
    return false;
  }

  std::vector<Token> tokens_;
  const PatternOptions& options_;
  const EncodingCallback& encode_;
  std::u32string segment_wildcard_;
  PartList parts_;
  std::u32string pending_fixed_value_;
  size_t index_ = 0;
  size_t next_numeric_name_ = 0;
  Error error_;
};

}  // namespace

Result<PartList> parse_pattern_string(const std::u32string& input, const PatternOptions& options,
                                      const EncodingCallback& encode) {
  auto tokens = tokenize(input, TokenizePolicy::Strict);
  if (!tokens) return tokens.error();
  return Parser(std::move(*tokens), options, encode).run();
}

}  // namespace zelvo::url::pattern
