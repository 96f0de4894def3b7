/*
 * Builds one anchored expression from the parts of a pattern, compiles it and matches input
 * against it. The generator writes fixed text and wildcards itself and sends a part that carries
 * its own expression through the translator, which reads it once from left to right, rewrites it
 * for the library grammar and stops at the first construct it refuses. The generated source has
 * the form that compile takes, and the compiled object then answers match and matches. Failures
 * before matching travel as error results; an exception during matching means that the input does
 * not match.
 */
#include "url/pattern/regex.h"

#include <regex>

#include "url/pattern/pattern_string.h"

namespace zelvo::url::pattern {

// Code points are cast one by one to wchar_t, so with a 16-bit wchar_t those above U+FFFF would be
// cut and match the wrong text.
static_assert(sizeof(wchar_t) == sizeof(char32_t), "patterns are matched as wide strings of code points");

namespace {

// The engine option that keeps matching bounded. libstdc++ offers a
// breadth-first executor (its `__polynomial` option): its work grows with input
// length times expression size, and it finds every match the depth-first one
// finds. libc++ has only the depth-first executor, which counts its steps and
// gives up (regex_error with error_complexity, taken as no match) after
// _LIBCPP_REGEX_COMPLEXITY_FACTOR (4096) steps per input code point, so an
// expression that would backtrack catastrophically ends in time linear in the
// input (a lookahead runs a nested attempt with a count of its own). A library
// with neither bound is refused here rather than left open.
#if defined(__GLIBCXX__)
constexpr std::regex_constants::syntax_option_type kBoundedEngine = std::regex_constants::__polynomial;
#elif defined(_LIBCPP_REGEX_COMPLEXITY_FACTOR)
constexpr std::regex_constants::syntax_option_type kBoundedEngine{};
#else
#error "this standard library's std::regex has no bound on backtracking; see kBoundedEngine"
#endif

// Bounds on what a pattern's own regular expressions may ask of the engine:
// the expanded size limits compile time, memory and the depth of the
// executor's recursion over empty transitions; the nesting limits the
// recursion of the expression compiler.
constexpr size_t kMaxExpandedWeight = 4000;
constexpr size_t kMaxRepeatCount = 1000;
// Groups and character classes are counted separately against this limit, so a class inside 24
// open groups may itself still nest 24 deep.
constexpr int kMaxNesting = 24;

// Serves two ways: literal() escapes these characters outside a class, and code_point_escape()
// accepts a backslash before one of them as the character itself.
constexpr std::u32string_view kSyntaxCharacters = U"^$\\.*+?()[]{}|/";

bool is_hex(char32_t c) {
  return (c >= U'0' && c <= U'9') || (c >= U'a' && c <= U'f') || (c >= U'A' && c <= U'F');
}

// Expects a character that is_hex accepted. The tests rely on digits, capitals and small letters
// following in that order: 'A' is above '9' and below 'a', so it reaches the last line and gives
// 10.
int hex_value(char32_t c) {
  if (c <= U'9') return static_cast<int>(c - U'0');
  if (c >= U'a') return static_cast<int>(c - U'a' + 10);
  return static_cast<int>(c - U'A' + 10);
}

// One code point written so the library grammar reads it literally.
std::wstring literal(char32_t c, bool in_class) {
  std::wstring out;
  // Inside a class '[' is escaped so that it cannot open a form such as "[:alpha:]", and '-' so
  // that operands joined into one body do not form a range by accident.
  const std::u32string_view specials = in_class ? std::u32string_view(U"\\]^-[") : kSyntaxCharacters;
  // "\x" takes exactly two digits, so a digit after the null stays a separate character.
  if (c == 0) return L"\\x00";
  if (specials.find(c) != std::u32string_view::npos) out.push_back(L'\\');
  out.push_back(static_cast<wchar_t>(c));
  return out;
}

// Works once per object, since run() moves the output away. The methods share the read position,
// the output and the weights; those that answer bool return false after storing the reason in
// error_, and the false passes up to run(). The source is held as a view and must outlive the
// translator.
class RegexpTranslator {
 public:
  explicit RegexpTranslator(std::u32string_view source) : in_(source) {}

  Result<std::wstring> run() {
    weights_.push_back(0);
    while (pos_ < in_.size()) {
      if (!step()) return error_;
    }
    // step() refuses a ")" too many as soon as it meets it, so what can remain here is a group
    // that was opened and not closed.
    if (weights_.size() != 1) return make_error("unbalanced parentheses in regular expression");
    return std::move(out_);
  }

 private:
  bool step() {
    const char32_t c = in_[pos_++];
    switch (c) {
      case U'\\': {
        std::wstring atom;
        if (!escape_outside_class(atom)) return false;
        out_ += atom;
        return add_atom(1);
      }
      case U'[': {
        std::wstring atom;
        if (!character_class(atom, 1)) return false;
        out_ += atom;
        return add_atom(1);
      }
      case U'(':
        return open_group();
      case U')': {
        // The bottom entry belongs to the top level and must stay, because add_atom() below writes
        // to whatever entry is last.
        if (weights_.size() <= 1) return fail("unbalanced parentheses in regular expression");
        const size_t inner = weights_.back();
        weights_.pop_back();
        out_ += L')';
        // The closed group becomes one atom of its parent and costs its content plus one: "(ab)"
        // weighs 3, and a following "{3}" repeats that 3.
        return add_atom(inner + 1);
      }
      case U'{':
        return brace_quantifier();
      // The readers of quantifiers and classes consume their own closing bracket, so one that
      // turns up here has no opening partner.
      case U'}':
      case U']':
        return fail("lone bracket in regular expression");
      case U'*':
      case U'+':
      case U'?':
      case U'.':
      case U'^':
      case U'$':
      case U'|':
        out_.push_back(static_cast<wchar_t>(c));
        if (c == U'.') return add_atom(1);
        // Clearing the atom makes a brace right after one of these fail, as in "a*{2}" or "|{2}".
        // These characters add no weight; a counted repeat is what multiplies it.
        last_atom_ = 0;
        return true;
      default:
        out_ += literal(c, false);
        return add_atom(1);
    }
  }

  bool open_group() {
    // The top level holds one entry too, so size 24 means 23 open groups: a 24th may still open
    // and a 25th is refused.
    if (static_cast<int>(weights_.size()) > kMaxNesting) return fail("regular expression nests too deeply");
    if (pos_ < in_.size() && in_[pos_] == U'?') {
      const std::u32string_view rest = in_.substr(pos_ + 1);
      if (rest.starts_with(U":") || rest.starts_with(U"=") || rest.starts_with(U"!")) {
        out_ += L"(?";
        out_.push_back(static_cast<wchar_t>(rest[0]));
        pos_ += 2;
      } else if (rest.starts_with(U"<=") || rest.starts_with(U"<!")) {
        // Must be tested before the plain "<", or "(?<=a>" would be taken for a group with the
        // name "=a".
        return fail("lookbehind is not supported in regular expressions");
      } else if (rest.starts_with(U"<")) {
        // A named group keeps its place in the numbering as a plain group.
        size_t end = pos_ + 2;
        while (end < in_.size() && in_[end] != U'>') ++end;
        if (end >= in_.size() || end == pos_ + 2) return fail("invalid group name in regular expression");
        pos_ = end + 1;
        out_ += L'(';
      } else {
        // Inline modifiers such as "(?i:" end up here, as does a source that stops right after
        // "(?".
        return fail("unsupported group in regular expression");
      }
    } else {
      out_ += L'(';
    }
    // Content is counted in a new entry until the ")" folds it into the parent. With no atom yet,
    // a brace directly after the opening has nothing to repeat.
    weights_.push_back(0);
    last_atom_ = 0;
    return true;
  }

  bool brace_quantifier() {
    size_t p = pos_;
    // Reads digits from p and answers false if there are none. The value stops at one above the
    // repeat limit, so a number of any length cannot overflow and still fails the limit check
    // below.
    auto number = [&](size_t& value) {
      const size_t start = p;
      value = 0;
      while (p < in_.size() && in_[p] >= U'0' && in_[p] <= U'9') {
        value = std::min<size_t>(value * 10 + (in_[p] - U'0'), kMaxRepeatCount + 1);
        ++p;
      }
      return p > start;
    };
    size_t low = 0;
    size_t high = 0;
    if (!number(low)) return fail("lone brace in regular expression");
    high = low;
    bool open_ended = false;
    if (p < in_.size() && in_[p] == U',') {
      ++p;
      if (!number(high)) {
        open_ended = true;
        // "{5,}" is weighed like "{5,6}". The extra one also counts against the repeat limit, so
        // "{999,}" passes and "{1000,}" does not.
        high = low + 1;
      }
    }
    if (p >= in_.size() || in_[p] != U'}') return fail("lone brace in regular expression");
    if (!open_ended && high < low) return fail("numbers out of order in quantifier");
    if (low > kMaxRepeatCount || high > kMaxRepeatCount) return fail("quantifier count is too large");
    if (last_atom_ == 0) return fail("nothing to repeat in regular expression");
    // Copied as written, with both braces; pos_ - 1 is the "{" that step() has already consumed.
    out_ += std::wstring(in_.begin() + static_cast<std::ptrdiff_t>(pos_ - 1),
                         in_.begin() + static_cast<std::ptrdiff_t>(p + 1));
    pos_ = p + 1;
    // The first copy was counted when the atom was added, so only the further ones are added here:
    // an atom of weight 4 under "{2,3}" adds 4 * 2 = 8 and totals 12. "{0}" adds nothing, and the
    // test for zero keeps high - 1 from wrapping.
    const size_t expansion = last_atom_ * (high > 0 ? high - 1 : 0);
    weights_.back() += expansion;
    // A second brace right after this one is refused, while a "?" may follow as the lazy mark.
    last_atom_ = 0;
    return check_weight();
  }

  bool add_atom(size_t weight) {
    weights_.back() += weight;
    last_atom_ = weight;
    return check_weight();
  }

  // Sums over the open groups as well, so the limit is hit while a group is still being read and
  // not just when it closes. It also keeps last_atom_ at 4000 or less, which bounds the product in
  // brace_quantifier().
  bool check_weight() {
    size_t total = 0;
    for (size_t w : weights_) total += w;
    if (total > kMaxExpandedWeight) return fail("regular expression is too complex");
    return true;
  }

  // Reads an escape after "\" that stands for one code point into `cp`, or
  // answers false. Shared by both contexts.
  bool code_point_escape(char32_t e, char32_t& cp) {
    switch (e) {
      case U'f': cp = U'\f'; return true;
      case U'n': cp = U'\n'; return true;
      case U'r': cp = U'\r'; return true;
      case U't': cp = U'\t'; return true;
      case U'v': cp = U'\v'; return true;
      case U'0':
        // "\0" stands for the null character; with a digit after it, it would look like an octal
        // escape, which is refused.
        if (pos_ < in_.size() && in_[pos_] >= U'0' && in_[pos_] <= U'9') return fail("invalid escape");
        cp = 0;
        return true;
      case U'c':
        if (pos_ < in_.size() && ((in_[pos_] >= U'a' && in_[pos_] <= U'z') || (in_[pos_] >= U'A' && in_[pos_] <= U'Z'))) {
          // Both cases of a letter give the same control code: 'J' is 74 and 'j' is 106, and each
          // leaves 10, the line feed.
          cp = in_[pos_++] % 32;
          return true;
        }
        return fail("invalid control escape");
      case U'x':
        if (pos_ + 1 < in_.size() && is_hex(in_[pos_]) && is_hex(in_[pos_ + 1])) {
          cp = static_cast<char32_t>(hex_value(in_[pos_]) * 16 + hex_value(in_[pos_ + 1]));
          pos_ += 2;
          return true;
        }
        return fail("invalid hexadecimal escape");
      case U'u':
        return unicode_escape(cp);
      default:
        if (kSyntaxCharacters.find(e) != std::u32string_view::npos) {
          cp = e;
          return true;
        }
        return fail("invalid escape in regular expression");
    }
  }

  // Moves pos_ past the digits on success and leaves it unchanged on failure, though value may
  // then hold a partial result.
  bool read_hex4(char32_t& value) {
    if (pos_ + 4 > in_.size()) return false;
    value = 0;
    for (size_t i = 0; i < 4; ++i) {
      if (!is_hex(in_[pos_ + i])) return false;
      value = value * 16 + static_cast<char32_t>(hex_value(in_[pos_ + i]));
    }
    pos_ += 4;
    return true;
  }

  bool unicode_escape(char32_t& cp) {
    if (pos_ < in_.size() && in_[pos_] == U'{') {
      size_t p = pos_ + 1;
      char32_t value = 0;
      while (p < in_.size() && is_hex(in_[p])) {
        value = value * 16 + static_cast<char32_t>(hex_value(in_[p]));
        // Checked after each digit, so the value cannot overflow however many digits follow, and
        // leading zeros do no harm.
        if (value > 0x10FFFF) return fail("invalid unicode escape");
        ++p;
      }
      if (p == pos_ + 1 || p >= in_.size() || in_[p] != U'}') return fail("invalid unicode escape");
      pos_ = p + 1;
      cp = value;
      return true;
    }
    char32_t high = 0;
    if (!read_hex4(high)) return fail("invalid unicode escape");
    cp = high;
    if (high >= 0xD800 && high <= 0xDBFF && pos_ + 1 < in_.size() && in_[pos_] == U'\\' && in_[pos_ + 1] == U'u') {
      const size_t saved = pos_;
      pos_ += 2;
      char32_t low = 0;
      if (read_hex4(low) && low >= 0xDC00 && low <= 0xDFFF) {
        cp = 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00);
      } else {
        pos_ = saved;
      }
    }
    return true;
  }

  bool escape_outside_class(std::wstring& atom) {
    if (pos_ >= in_.size()) return fail("regular expression ends with a backslash");
    const char32_t e = in_[pos_++];
    switch (e) {
      // The library grammar has these escapes too, so they pass through unchanged. "\b" is a word
      // boundary here but a backspace in class_atom().
      case U'd': case U'D': case U'w': case U'W': case U's': case U'S': case U'b': case U'B':
        atom = L"\\";
        atom.push_back(static_cast<wchar_t>(e));
        return true;
      case U'k':
        return fail("backreferences are not supported in regular expressions");
      case U'p': case U'P':
        return fail("property escapes are not supported in regular expressions");
      default:
        break;
    }
    if (e >= U'1' && e <= U'9') return fail("backreferences are not supported in regular expressions");
    char32_t cp = 0;
    if (!code_point_escape(e, cp)) return false;
    atom = literal(cp, false);
    return true;
  }

  // One operand of a character class: either a piece that can stand inside
  // "[...]" (simple) or a complete one-code-point expression.
  struct Operand {
    // Simple texts can be joined into one bracket expression; others can be combined just by
    // alternation or lookahead.
    bool simple = true;
    std::wstring text;
  };

  // Reads a class atom that denotes a single code point or a class escape.
  // `cp` is set, and `escape_class` left empty, for a single code point.
  bool class_atom(char32_t& cp, std::wstring& escape_class) {
    // Reads without a bounds check, so the caller must make sure that a character is left.
    const char32_t c = in_[pos_++];
    if (c == U'\\') {
      if (pos_ >= in_.size()) return fail("unterminated character class");
      const char32_t e = in_[pos_++];
      switch (e) {
        case U'd': case U'D': case U'w': case U'W': case U's': case U'S':
          escape_class = L"\\";
          escape_class.push_back(static_cast<wchar_t>(e));
          return true;
        case U'b': cp = 0x08; return true;
        case U'-': cp = e; return true;
        case U'p': case U'P': case U'q':
          return fail("property escapes are not supported in regular expressions");
        default:
          break;
      }
      // These may be escaped inside a class but not outside one, so they are handled before
      // code_point_escape(), which would refuse them.
      if (std::u32string_view(U"&!#%,:;<=>@`~").find(e) != std::u32string_view::npos) {
        cp = e;
        return true;
      }
      return code_point_escape(e, cp);
    }
    // Escaped forms were dealt with above. Ranges and "--" are recognised by character_class(), so
    // a "-" that gets this far stands alone.
    if (std::u32string_view(U"(){}/|-").find(c) != std::u32string_view::npos) {
      return fail("character must be escaped in a character class");
    }
    cp = c;
    return true;
  }

  static std::wstring simple_class(const std::wstring& body, bool negate) {
    // An empty class matches nothing, written as a lookahead that always fails, and its negation
    // matches any one code point, line breaks included.
    if (body.empty()) return negate ? L"[\\s\\S]" : L"(?!)";
    return (negate ? L"[^" : L"[") + body + L"]";
  }

  static std::wstring as_atom(const Operand& operand) {
    return operand.simple ? simple_class(operand.text, false) : operand.text;
  }

  // The lookahead tests the next code point and "[\s\S]" then consumes it, so the result takes
  // exactly one code point, as a class must.
  static std::wstring negated(const std::wstring& atom) { return L"(?:(?!" + atom + L")[\\s\\S])"; }

  // Called with pos_ just after the "[" and leaves it after the matching "]". Operands are
  // collected first and put together at the end, because the operation is known only once an
  // operator has been seen.
  bool character_class(std::wstring& result, int depth) {
    if (depth > kMaxNesting) return fail("character classes nest too deeply");
    enum class Operation { Union, Subtraction, Intersection } operation = Operation::Union;
    const bool negate = pos_ < in_.size() && in_[pos_] == U'^';
    if (negate) ++pos_;
    std::vector<Operand> operands;
    for (;;) {
      if (pos_ >= in_.size()) return fail("unterminated character class");
      const std::u32string_view rest = in_.substr(pos_);
      if (rest[0] == U']') {
        ++pos_;
        break;
      }
      // Comes before class_atom(), which would refuse the "-" and take "&" as a literal. A single
      // "&" is still an ordinary member.
      if (rest.starts_with(U"--") || rest.starts_with(U"&&")) {
        const Operation wanted = rest[0] == U'-' ? Operation::Subtraction : Operation::Intersection;
        // The first operator needs exactly one operand before it, so "[ab--c]" is refused, and
        // later operators must be the same one, so "[a--b&&c]" is refused too.
        if (operands.empty() || (operation != Operation::Union && operation != wanted) ||
            (operation == Operation::Union && operands.size() != 1)) {
          return fail("invalid set operation in character class");
        }
        operation = wanted;
        pos_ += 2;
        continue;
      }
      if (rest[0] == U'[') {
        ++pos_;
        Operand nested{false, {}};
        if (!character_class(nested.text, depth + 1)) return false;
        operands.push_back(std::move(nested));
        continue;
      }
      char32_t low = 0;
      std::wstring escape_class;
      if (!class_atom(low, escape_class)) return false;
      if (!escape_class.empty()) {
        operands.push_back(Operand{true, escape_class});
        continue;
      }
      // A second "-" means subtraction: "a-z" is read as a range, while "a--z" leaves "a" as an
      // operand for the operator. The test also ensures that class_atom() has a character to read.
      if (pos_ + 1 < in_.size() && in_[pos_] == U'-' && in_[pos_ + 1] != U'-') {
        ++pos_;
        char32_t high = 0;
        std::wstring high_class;
        if (!class_atom(high, high_class)) return false;
        if (!high_class.empty() || high < low) return fail("invalid range in character class");
        operands.push_back(Operand{true, literal(low, true) + L"-" + literal(high, true)});
        continue;
      }
      operands.push_back(Operand{true, literal(low, true)});
    }

    if (operation == Operation::Union) {
      std::wstring simple_body;
      std::vector<std::wstring> complex_atoms;
      for (const Operand& operand : operands) {
        if (operand.simple) simple_body += operand.text;
        else complex_atoms.push_back(operand.text);
      }
      if (complex_atoms.empty()) {
        result = simple_class(simple_body, negate);
        return true;
      }
      std::wstring alternation = L"(?:";
      bool first = true;
      // Simple members share one bracket and the others become branches: "[a[b]]" gives
      // "(?:[a]|[b])". Without simple members the branch is left out, as an empty body would turn
      // into one that cannot match.
      if (!simple_body.empty()) {
        alternation += simple_class(simple_body, false);
        first = false;
      }
      for (const std::wstring& atom : complex_atoms) {
        if (!first) alternation += L'|';
        alternation += atom;
        first = false;
      }
      alternation += L')';
      result = negate ? negated(alternation) : alternation;
      return true;
    }
    if (operands.size() < 2) return fail("invalid set operation in character class");
    // A--B--C is "not B, not C, then A"; A&&B&&C is "B, C, then A", with
    // lookaheads testing the code point that A then consumes.
    std::wstring combined = L"(?:";
    // For "[[a-z]--a]" operand 0 is "[a-z]" and operand 1 is "a", which gives "(?:(?![a])[a-z])".
    for (size_t i = 1; i < operands.size(); ++i) {
      combined += (operation == Operation::Subtraction ? L"(?!" : L"(?=") + as_atom(operands[i]) + L")";
    }
    combined += as_atom(operands[0]) + L")";
    result = negate ? negated(combined) : combined;
    return true;
  }

  // Returns false so that a caller can store the error and stop in a single statement.
  bool fail(const char* message) {
    error_ = make_error(message);
    return false;
  }

  std::u32string_view in_;
  size_t pos_ = 0;
  std::wstring out_;
  std::vector<size_t> weights_;  // expanded size per open group
  size_t last_atom_ = 0;         // weight of the atom a quantifier would repeat
  Error error_;
};

std::wstring to_wide(std::u32string_view text) { return std::wstring(text.begin(), text.end()); }

std::wstring escaped(std::u32string_view text) { return to_wide(escape_regexp_string(text)); }

// The views point at string literals and stay valid. None gives an empty view, so callers can
// append the result without a test.
std::wstring_view modifier_string(PartModifier modifier) {
  switch (modifier) {
    case PartModifier::ZeroOrMore: return L"*";
    case PartModifier::Optional: return L"?";
    case PartModifier::OneOrMore: return L"+";
    case PartModifier::None: break;
  }
  return L"";
}

}  // namespace

Result<std::wstring> translate_regexp(std::u32string_view source) { return RegexpTranslator(source).run(); }

// Anchors the parts between "^" and "$". A part that is not fixed text adds its name and writes
// one capturing group around its value, in the order of the part list. The first expression that
// cannot be translated ends the whole generation with its error.
Result<GeneratedRegexp> generate_regular_expression_and_name_list(const PartList& parts,
                                                                  const PatternOptions& options) {
  GeneratedRegexp generated;
  std::wstring& result = generated.source;
  result = L"^";
  // The segment wildcard of a component without a delimiter is "[^]+?",
  // which the library grammar spells as a class of everything.
  const std::wstring segment_wildcard = options.delimiter_code_point.empty()
                                            ? std::wstring(L"[\\s\\S]+?")
                                            : to_wide(segment_wildcard_regexp(options));
  for (const Part& part : parts) {
    if (part.type == PartType::FixedText) {
      if (part.modifier == PartModifier::None) {
        result += escaped(part.value);
      } else {
        // The group makes the modifier apply to the whole text: "ab" with Optional becomes
        // "(?:ab)?", where "ab?" would drop just the "b".
        result += L"(?:" + escaped(part.value) + L")";
        result += modifier_string(part.modifier);
      }
      continue;
    }
    generated.names.push_back(part.name);
    std::wstring regexp_value;
    if (part.type == PartType::SegmentWildcard) {
      regexp_value = segment_wildcard;
    } else if (part.type == PartType::FullWildcard) {
      regexp_value = to_wide(kFullWildcardRegexp);
    } else {
      auto translated = translate_regexp(part.value);
      if (!translated) return translated.error();
      regexp_value = std::move(*translated);
    }
    const std::wstring_view modifier = modifier_string(part.modifier);
    const bool repeated = part.modifier == PartModifier::ZeroOrMore || part.modifier == PartModifier::OneOrMore;
    if (part.prefix.empty() && part.suffix.empty()) {
      // An optional group whose expression can match nothing is left
      // unmatched (undefined) rather than matched empty, because an
      // iteration that consumes nothing does not count; only the full
      // wildcard among the generated expressions can match nothing.
      if (part.modifier == PartModifier::Optional && part.type == PartType::FullWildcard) {
        result += L"(.+)?";
        continue;
      }
      if (!repeated) {
        result += L"(" + regexp_value + L")";
        result += modifier;
      } else {
        // The repetition sits inside the capture, since a repeated group keeps its last round
        // only: "((?:\d)+)" captures "12" from "12", where "(\d)+" would capture "2".
        result += L"((?:" + regexp_value + L")";
        result += modifier;
        result += L")";
      }
      continue;
    }
    if (!repeated) {
      // Prefix and suffix stay outside the capture but inside the part that the modifier covers:
      // prefix "-" and "\d" with Optional give "(?:-(\d))?", so the dash is present or absent
      // together with the digit.
      result += L"(?:" + escaped(part.prefix) + L"(" + regexp_value + L")" + escaped(part.suffix) + L")";
      result += modifier;
      continue;
    }
    // Between two rounds stand the suffix of one and the prefix of the next, and both belong to
    // the capture; the first prefix and the last suffix do not. With prefix "-", no suffix and
    // "\d", the input "-1-2" captures "1-2".
    result += L"(?:" + escaped(part.prefix) + L"((?:" + regexp_value + L")(?:" + escaped(part.suffix) +
              escaped(part.prefix) + L"(?:" + regexp_value + L"))*)" + escaped(part.suffix) + L")";
    // The text above already demands one round and allows more, so OneOrMore needs nothing further
    // and ZeroOrMore makes the whole optional.
    if (part.modifier == PartModifier::ZeroOrMore) result += L"?";
  }
  result += L"$";
  return generated;
}

// Defined here so that the header need not include <regex>.
struct CompiledRegexp::Impl {
  std::wregex regex;
};

// Sets impl_, which match() and matches() use without a test, so an object must come from here
// before it is asked to match.
Result<CompiledRegexp> CompiledRegexp::compile(const std::wstring& source, IgnoreCase ignore_case) {
  auto flags = std::regex_constants::ECMAScript | kBoundedEngine;
  if (ignore_case == IgnoreCase::Yes) flags |= std::regex_constants::icase;
  try {
    CompiledRegexp compiled;
    compiled.impl_ = std::make_shared<const Impl>(Impl{std::wregex(source, flags)});
    return compiled;
  } catch (const std::regex_error& error) {
    // Must precede the general handler, as regex_error derives from std::exception. The other one
    // takes failures such as running out of memory.
    return make_error(std::string("invalid regular expression: ") + error.what());
  } catch (const std::exception& error) {
    return make_error(std::string("regular expression cannot be compiled: ") + error.what());
  }
}

std::optional<std::vector<std::optional<std::u32string>>> CompiledRegexp::match(std::u32string_view input) const {
  // The results hold iterators into this string, so it has to be a named object that lives until
  // the groups are copied out.
  const std::wstring subject(input.begin(), input.end());
  std::wsmatch results;
  try {
    if (!std::regex_match(subject, results, impl_->regex)) return std::nullopt;
  } catch (const std::exception&) {
    // Covers an engine that gives up on complexity: the caller sees no match and cannot tell it
    // from a plain mismatch.
    return std::nullopt;
  }
  std::vector<std::optional<std::u32string>> groups;
  // Entry 0 is the whole match and is not returned. The test keeps the subtraction from wrapping
  // at zero.
  groups.reserve(results.size() > 0 ? results.size() - 1 : 0);
  for (size_t i = 1; i < results.size(); ++i) {
    if (results[i].matched) {
      groups.emplace_back(std::u32string(results[i].first, results[i].second));
    } else {
      // A group that took no part in the match stays distinct from one that matched empty text.
      groups.emplace_back(std::nullopt);
    }
  }
  return groups;
}

// Gives the same verdict as match(), exceptions included, without collecting groups.
bool CompiledRegexp::matches(std::u32string_view input) const {
  const std::wstring subject(input.begin(), input.end());
  try {
    return std::regex_match(subject, impl_->regex);
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace zelvo::url::pattern
