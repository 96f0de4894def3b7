/*
 * Splits a pattern string into tokens in one pass and closes the list with an End token. index_
 * marks where the current token starts, next_index_ lies just past the code point last read, and
 * code_point_ holds that code point. Adding a token moves index_ forward, which is what drives the
 * main loop. Malformed input stops a strict run with an error, while another policy records an
 * InvalidChar token and goes on.
 */
#include "url/pattern/tokenizer.h"

#include "url/pattern/code_points.h"

namespace zelvo::url::pattern {
namespace {

// Serves one run, which moves the tokens out. The input is held by reference and must outlive the
// object.
class Tokenizer {
 public:
  Tokenizer(const std::u32string& input, TokenizePolicy policy) : input_(input), policy_(policy) {}

  Result<std::vector<Token>> run() {
    while (index_ < input_.size()) {
      seek_and_get_next_code_point(index_);
      if (code_point_ == U'*') {
        add_token_with_default_position_and_length(TokenType::Asterisk);
      } else if (code_point_ == U'+' || code_point_ == U'?') {
        add_token_with_default_position_and_length(TokenType::OtherModifier);
      } else if (code_point_ == U'\\') {
        // A backslash at the very end has nothing to escape. If the policy lets it pass, it
        // becomes an InvalidChar token of length one.
        if (index_ == input_.size() - 1) {
          if (!tokenizing_error(next_index_, index_)) return error_;
          continue;
        }
        const size_t escaped_index = next_index_;
        get_next_code_point();
        // The value leaves out the backslash, but the token's index still points at it: "\*" at
        // offset 0 gives the value "*", and scanning goes on at 2.
        add_token_with_default_length(TokenType::EscapedChar, next_index_, escaped_index);
      } else if (code_point_ == U'{') {
        add_token_with_default_position_and_length(TokenType::Open);
      } else if (code_point_ == U'}') {
        add_token_with_default_position_and_length(TokenType::Close);
      } else if (code_point_ == U':') {
        if (!tokenize_name()) return error_;
      } else if (code_point_ == U'(') {
        if (!tokenize_regexp()) return error_;
      } else {
        add_token_with_default_position_and_length(TokenType::Char);
      }
    }
    // index_ equals the input size here, so the value is empty. Empty input still yields this one
    // token.
    add_token_with_default_length(TokenType::End, index_, index_);
    return std::move(tokens_);
  }

 private:
  // Answers false when tokenizing must stop with error_.
  bool tokenize_name() {
    size_t name_position = next_index_;
    const size_t name_start = name_position;
    while (name_position < input_.size()) {
      seek_and_get_next_code_point(name_position);
      // The code point that ends the name has been read but not consumed; run() seeks again from
      // index_, so it starts the next token.
      if (!is_valid_name_code_point(code_point_, name_position == name_start)) break;
      name_position = next_index_;
    }
    // Without a name, just the ":" is marked invalid and scanning resumes right after it.
    if (name_position <= name_start) return tokenizing_error(name_start, index_);
    add_token_with_default_length(TokenType::Name, name_position, name_start);
    return true;
  }

  // Reads up to the matching ")". On an error that the policy tolerates, just the "(" becomes an
  // InvalidChar token, and the text after it is tokenized afresh.
  bool tokenize_regexp() {
    size_t depth = 1;
    size_t regexp_position = next_index_;
    const size_t regexp_start = regexp_position;
    while (regexp_position < input_.size()) {
      seek_and_get_next_code_point(regexp_position);
      if (code_point_ > 0x7F) return tokenizing_error(regexp_start, index_);
      if (regexp_position == regexp_start && code_point_ == U'?') {
        return tokenizing_error(regexp_start, index_);
      }
      if (code_point_ == U'\\') {
        if (regexp_position == input_.size() - 1) return tokenizing_error(regexp_start, index_);
        // The escaped character is skipped together with its backslash, so "\)" does not close the
        // group and "\(" does not open one.
        get_next_code_point();
        if (code_point_ > 0x7F) return tokenizing_error(regexp_start, index_);
        regexp_position = next_index_;
        continue;
      }
      if (code_point_ == U')') {
        --depth;
        if (depth == 0) {
          regexp_position = next_index_;
          break;
        }
      } else if (code_point_ == U'(') {
        ++depth;
        if (regexp_position == input_.size() - 1) return tokenizing_error(regexp_start, index_);
        const size_t temporary_position = next_index_;
        get_next_code_point();
        // Only non-capturing constructs may nest: a capturing group would
        // shift the numbering of the pattern's own groups.
        if (code_point_ != U'?') return tokenizing_error(regexp_start, index_);
        // Undoes the look ahead, so that the "?" is read again in the normal course of the loop.
        next_index_ = temporary_position;
      }
      regexp_position = next_index_;
    }
    if (depth != 0) return tokenizing_error(regexp_start, index_);
    // The position lies past the closing ")", which is not part of the value: for "(\d+)" at
    // offset 0 it is 5 - 1 - 1 = 3.
    const size_t regexp_length = regexp_position - regexp_start - 1;
    if (regexp_length == 0) return tokenizing_error(regexp_start, index_);
    add_token(TokenType::Regexp, regexp_position, regexp_start, regexp_length);
    return true;
  }

  // Has no bounds check; the callers make sure that a code point is left.
  void get_next_code_point() { code_point_ = input_[next_index_++]; }

  void seek_and_get_next_code_point(size_t index) {
    next_index_ = index;
    get_next_code_point();
  }

  // Stores index_ as the token's start before moving it, so the order of these two statements
  // matters.
  void add_token(TokenType type, size_t next_position, size_t value_position, size_t value_length) {
    tokens_.push_back(Token{type, index_, input_.substr(value_position, value_length)});
    index_ = next_position;
  }

  void add_token_with_default_length(TokenType type, size_t next_position, size_t value_position) {
    add_token(type, next_position, value_position, next_position - value_position);
  }

  void add_token_with_default_position_and_length(TokenType type) {
    add_token_with_default_length(type, next_index_, index_);
  }

  // Answers true when scanning may go on, so callers can return the result directly.
  bool tokenizing_error(size_t next_position, size_t value_position) {
    if (policy_ == TokenizePolicy::Strict) {
      error_ = make_error("invalid pattern at offset " + std::to_string(value_position));
      return false;
    }
    add_token_with_default_length(TokenType::InvalidChar, next_position, value_position);
    return true;
  }

  const std::u32string& input_;
  TokenizePolicy policy_;
  std::vector<Token> tokens_;
  size_t index_ = 0;
  size_t next_index_ = 0;
  char32_t code_point_ = 0;
  Error error_;
};

}  // namespace

Result<std::vector<Token>> tokenize(const std::u32string& input, TokenizePolicy policy) {
  return Tokenizer(input, policy).run();
}

}  // namespace zelvo::url::pattern
