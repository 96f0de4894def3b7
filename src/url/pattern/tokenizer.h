#pragma once

// The tokenizer of URL pattern strings: it splits a pattern into names,
// regular-expression groups, braces, modifiers and plain characters.

#include <cstddef>
#include <string>
#include <vector>

#include "base/result.h"

namespace zelvo::url::pattern {

enum class TokenType {
  Open,           // "{"
  Close,          // "}"
  Regexp,         // "(" ... ")", value without the parentheses
  Name,           // ":" name, value without the colon
  Char,           // any other code point
  EscapedChar,    // "\" and the code point it escapes, value without the backslash
  OtherModifier,  // "?" or "+"
  Asterisk,       // "*"
  End,
  InvalidChar,    // a fault tolerated by the lenient policy
};

struct Token {
  TokenType type = TokenType::InvalidChar;
  size_t index = 0;  // code point offset of the token in the input
  std::u32string value;
};

// Strict tokenizing fails on the first fault; lenient tokenizing turns each
// fault into an InvalidChar token, which the constructor string parser needs.
enum class TokenizePolicy { Strict, Lenient };

Result<std::vector<Token>> tokenize(const std::u32string& input, TokenizePolicy policy);

}  // namespace zelvo::url::pattern
