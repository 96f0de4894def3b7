/*
 * Splits a whole-URL pattern into component strings with a state machine over leniently produced
 * tokens. The parser scans forward until a delimiter shows which component it is in, and often
 * rewinds to the component's start to read it again in the right state. Leaving a state stores the
 * source text between the component's start and the current token. Tokens inside "{...}" groups
 * are passed over, so delimiters there do not split the string. The one failure raised while
 * splitting comes from compiling the protocol, which is needed to tell whether an authority
 * follows.
 */
#include "url/pattern/constructor_parser.h"

#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "url/pattern/canonicalize.h"
#include "url/pattern/code_points.h"
#include "url/pattern/component.h"
#include "url/pattern/tokenizer.h"

namespace zelvo::url::pattern {
namespace {

// Init means that no protocol has been found yet, and Authority that it is still open whether
// credentials or a hostname come next. Neither has a result field of its own.
enum class State { Init, Protocol, Authority, Username, Password, Hostname, Port, Pathname, Search, Hash, Done };

bool is_one_of(State state, std::initializer_list<State> states) {
  for (State s : states) {
    if (s == state) return true;
  }
  return false;
}

class ConstructorStringParser {
 public:
  ConstructorStringParser(std::u32string input, std::vector<Token> tokens)
      : input_(std::move(input)), tokens_(std::move(tokens)) {}

  Result<URLPatternInit> run() {
    while (token_index_ < tokens_.size()) {
      token_increment_ = 1;
      if (tokens_[token_index_].type == TokenType::End) {
        if (state_ == State::Init) {
          // The whole string was read without a protocol suffix, so it is a relative pattern. It
          // is read again from the start as a hash, a search or, failing those, a pathname.
          rewind();
          if (is_hash_prefix()) change_state(State::Hash, 1);
          else if (is_search_prefix()) change_state(State::Search, 1);
          else change_state(State::Pathname, 0);
          token_index_ += token_increment_;
          continue;
        }
        if (state_ == State::Authority) {
          rewind_and_set_state(State::Hostname);
          token_index_ += token_increment_;
          continue;
        }
        // Stores the last component; the move to Done fills in no defaults.
        change_state(State::Done, 0);
        break;
      }
      if (is_group_open()) {
        ++group_depth_;
        token_index_ += token_increment_;
        continue;
      }
      if (group_depth_ > 0) {
        if (is_group_close()) {
          // The closing token itself goes on to handle_state(), where its type keeps it from
          // counting as a delimiter.
          --group_depth_;
        } else {
          token_index_ += token_increment_;
          continue;
        }
      }
      if (!handle_state()) return error_;
      token_index_ += token_increment_;
    }
    // A hostname written without a port means the empty port, not an arbitrary one.
    if (result_.hostname && !result_.port) result_.port = "";
    return std::move(result_);
  }

 private:
  bool handle_state() {
    switch (state_) {
      case State::Init:
        if (is_protocol_suffix()) rewind_and_set_state(State::Protocol);
        break;
      case State::Protocol:
        if (is_protocol_suffix()) {
          // Has to run before the state change, because it reads the protocol text from
          // component_start_ up to the ":".
          if (!compute_protocol_matches_special_scheme()) return false;
          State next_state = State::Pathname;
          size_t skip = 1;
          if (next_is_authority_slashes()) {
            next_state = State::Authority;
            // Skips "://" as a whole. Without the slashes only the ":" is skipped, and a special
            // scheme such as "https:example.com" still gets an authority while "data:foo" goes
            // straight to the pathname.
            skip = 3;
          } else if (protocol_matches_special_scheme_) {
            next_state = State::Authority;
          }
          change_state(next_state, skip);
        }
        break;
      case State::Authority:
        // An "@" proves that the text since the start of the authority held credentials, so it is
        // read again as a username. Any of the other delimiters proves that it was a hostname.
        if (is_identity_terminator()) rewind_and_set_state(State::Username);
        else if (is_pathname_start() || is_search_prefix() || is_hash_prefix()) rewind_and_set_state(State::Hostname);
        break;
      case State::Username:
        if (is_password_prefix()) change_state(State::Password, 1);
        else if (is_identity_terminator()) change_state(State::Hostname, 1);
        break;
      case State::Password:
        if (is_identity_terminator()) change_state(State::Hostname, 1);
        break;
      case State::Hostname:
        // Colons inside an IPv6 address such as "[::1]:80" are not port prefixes; only the one
        // after the "]" is seen at depth 0.
        if (is_ipv6_open()) ++hostname_ipv6_bracket_depth_;
        else if (is_ipv6_close()) --hostname_ipv6_bracket_depth_;
        else if (is_port_prefix() && hostname_ipv6_bracket_depth_ == 0) change_state(State::Port, 1);
        else if (is_pathname_start()) change_state(State::Pathname, 0);
        else if (is_search_prefix()) change_state(State::Search, 1);
        else if (is_hash_prefix()) change_state(State::Hash, 1);
        break;
      case State::Port:
        if (is_pathname_start()) change_state(State::Pathname, 0);
        else if (is_search_prefix()) change_state(State::Search, 1);
        else if (is_hash_prefix()) change_state(State::Hash, 1);
        break;
      case State::Pathname:
        if (is_search_prefix()) change_state(State::Search, 1);
        else if (is_hash_prefix()) change_state(State::Hash, 1);
        break;
      case State::Search:
        if (is_hash_prefix()) change_state(State::Hash, 1);
        break;
      case State::Hash:
      case State::Done:
        break;
    }
    return true;
  }

  // Returns null for Init, Authority and Done, which have no text to store.
  std::optional<std::string>* field(State state) {
    switch (state) {
      case State::Protocol: return &result_.protocol;
      case State::Username: return &result_.username;
      case State::Password: return &result_.password;
      case State::Hostname: return &result_.hostname;
      case State::Port: return &result_.port;
      case State::Pathname: return &result_.pathname;
      case State::Search: return &result_.search;
      case State::Hash: return &result_.hash;
      default: return nullptr;
    }
  }

  void change_state(State new_state, size_t skip) {
    // Has to come before token_index_ and component_start_ move, since the text is cut out between
    // them.
    if (auto* slot = field(state_)) *slot = make_component_string();
    if (state_ != State::Init && new_state != State::Done) {
      const bool from_before_host =
          is_one_of(state_, {State::Protocol, State::Authority, State::Username, State::Password});
      if (from_before_host && is_one_of(new_state, {State::Port, State::Pathname, State::Search, State::Hash}) &&
          !result_.hostname) {
        result_.hostname = "";
      }
      if ((from_before_host || is_one_of(state_, {State::Hostname, State::Port})) &&
          is_one_of(new_state, {State::Search, State::Hash}) && !result_.pathname) {
        result_.pathname = protocol_matches_special_scheme_ ? "/" : "";
      }
      if ((from_before_host || is_one_of(state_, {State::Hostname, State::Port, State::Pathname})) &&
          new_state == State::Hash && !result_.search) {
        result_.search = "";
      }
    }
    state_ = new_state;
    token_index_ += skip;
    component_start_ = token_index_;
    token_increment_ = 0;
  }

  void rewind() {
    token_index_ = component_start_;
    token_increment_ = 0;
  }

  void rewind_and_set_state(State state) {
    rewind();
    state_ = state;
  }

  // Lets the lookahead for "//" run past the end by giving the last token instead. The token list
  // must not be empty.
  const Token& safe_token(size_t index) const {
    if (index < tokens_.size()) return tokens_[index];
    return tokens_.back();
  }

  // Accepts only tokens that stand for a literal character, so a ":" that begins a named group, or
  // a "/" inside a regular expression token, is not taken for a delimiter.
  bool is_non_special_pattern_char(size_t index, char32_t value) const {
    const Token& token = safe_token(index);
    if (token.value.size() != 1 || token.value[0] != value) return false;
    return token.type == TokenType::Char || token.type == TokenType::EscapedChar ||
           token.type == TokenType::InvalidChar;
  }

  bool is_protocol_suffix() const { return is_non_special_pattern_char(token_index_, U':'); }
  bool next_is_authority_slashes() const {
    return is_non_special_pattern_char(token_index_ + 1, U'/') && is_non_special_pattern_char(token_index_ + 2, U'/');
  }
  bool is_identity_terminator() const { return is_non_special_pattern_char(token_index_, U'@'); }
  bool is_password_prefix() const { return is_non_special_pattern_char(token_index_, U':'); }
  bool is_port_prefix() const { return is_non_special_pattern_char(token_index_, U':'); }
  bool is_pathname_start() const { return is_non_special_pattern_char(token_index_, U'/'); }
  bool is_hash_prefix() const { return is_non_special_pattern_char(token_index_, U'#'); }
  bool is_ipv6_open() const { return is_non_special_pattern_char(token_index_, U'['); }
  bool is_ipv6_close() const { return is_non_special_pattern_char(token_index_, U']'); }
  bool is_group_open() const { return tokens_[token_index_].type == TokenType::Open; }
  bool is_group_close() const { return tokens_[token_index_].type == TokenType::Close; }

  // A "?" is the search prefix unless it is the modifier of what precedes it.
  bool is_search_prefix() const {
    if (is_non_special_pattern_char(token_index_, U'?')) return true;
    if (tokens_[token_index_].value != U"?") return false;
    // A "?" in first place has nothing to modify. After the plain "o" of "/foo?x" it starts the
    // search, but after the name in "/:id?" it makes the group optional.
    if (token_index_ == 0) return true;
    const TokenType previous = safe_token(token_index_ - 1).type;
    return !(previous == TokenType::Name || previous == TokenType::Regexp || previous == TokenType::Close ||
             previous == TokenType::Asterisk);
  }

  std::string make_component_string() const {
    // Token indexes are code point offsets into input_, so the result is the text as written, with
    // escapes and groups intact.
    const size_t end = safe_token(token_index_).index;
    const size_t start = safe_token(component_start_).index;
    if (end <= start) return std::string();
    return to_utf8(std::u32string_view(input_).substr(start, end - start));
  }

  bool compute_protocol_matches_special_scheme() {
    // Compiling checks the protocol pattern too; its error is kept in error_ for run() to return.
    auto component = Component::compile(make_component_string(), encoding_callback(&canonicalize_protocol),
                                        PatternOptions::defaults());
    if (!component) {
      error_ = component.error();
      return false;
    }
    protocol_matches_special_scheme_ = protocol_component_matches_special_scheme(*component);
    return true;
  }

  std::u32string input_;
  std::vector<Token> tokens_;
  // Fields left unset mean that the string said nothing about that component, which is distinct
  // from an empty one.
  URLPatternInit result_;
  // Index of the token where the current component begins; rewind() returns here.
  size_t component_start_ = 0;
  size_t token_index_ = 0;
  size_t token_increment_ = 1;
  size_t group_depth_ = 0;
  long hostname_ipv6_bracket_depth_ = 0;
  bool protocol_matches_special_scheme_ = false;
  State state_ = State::Init;
  Error error_;
};

}  // namespace

Result<URLPatternInit> parse_constructor_string(std::string_view input) {
  std::u32string code_points = to_code_points(input);
  // Lenient, because a URL holds characters that are not valid pattern syntax, such as the ":"
  // before a port; they come through as InvalidChar tokens.
  auto tokens = tokenize(code_points, TokenizePolicy::Lenient);
  if (!tokens) return tokens.error();
  return ConstructorStringParser(std::move(code_points), std::move(*tokens)).run();
}

}  // namespace zelvo::url::pattern
