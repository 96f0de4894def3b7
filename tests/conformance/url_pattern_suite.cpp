// Runs the web-platform-tests URL Pattern vectors the way the browser
// harness does: construct the pattern, compare its component strings with
// the expected ones (filling in the ones an entry leaves out), then compare
// test() and exec() with the expected match.

#include <array>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "conformance/suites.h"
#include "url/url.h"
#include "url/pattern/url_pattern.h"

namespace zelvo::conformance {
namespace {

using nlohmann::json;
using url::URLPattern;
using url::URLPatternInit;
using url::URLPatternInput;
using url::URLPatternOptions;

constexpr std::array<std::string_view, 8> kComponents = {"protocol", "username", "password", "hostname",
                                                         "port",     "pathname", "search",   "hash"};

// The data holds strings with lone UTF-16 surrogates, which a scalar value
// string (and a JSON reader producing UTF-8) cannot carry; the browser turns
// each into U+FFFD on the way in, and so does this.
std::string replace_lone_surrogate_escapes(const std::string& text) {
  // Looks at the first two hex digits alone, since they decide the range: D8 to DB begins a high
  // surrogate, DC to DF a low one. The length test lets callers pass an index at or past the end,
  // as the look-ahead at `i + 6` may do.
  auto surrogate_at = [&](size_t i, char first_low, char first_high) {
    if (i + 6 > text.size() || text[i] != '\\' || (text[i + 1] != 'u' && text[i + 1] != 'U')) return false;
    const char d = static_cast<char>(std::toupper(static_cast<unsigned char>(text[i + 2])));
    const char n = static_cast<char>(std::toupper(static_cast<unsigned char>(text[i + 3])));
    return d == 'D' && n >= first_low && n <= first_high;
  };
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // An escaped backslash is copied as a pair. Otherwise its second half would join a following
    // `uD800` that is plain text and be taken for a surrogate escape.
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '\\') {
      out += "\\\\";
      ++i;
      continue;
    }
    if (surrogate_at(i, '8', 'B')) {
      if (surrogate_at(i + 6, 'C', 'F')) {
        out.append(text, i, 12);
        i += 11;
      } else {
        out += "\\uFFFD";
        i += 5;
      }
      continue;
    }
    if (surrogate_at(i, 'C', 'F')) {
      out += "\\uFFFD";
      i += 5;
      continue;
    }
    out.push_back(text[i]);
  }
  return out;
}

// The pointer leads into `init`, so it must not outlive it. An unknown key answers null, which
// `to_input` skips.
std::optional<std::string>* init_slot(URLPatternInit& init, std::string_view component) {
  if (component == "protocol") return &init.protocol;
  if (component == "username") return &init.username;
  if (component == "password") return &init.password;
  if (component == "hostname") return &init.hostname;
  if (component == "port") return &init.port;
  if (component == "pathname") return &init.pathname;
  if (component == "search") return &init.search;
  if (component == "hash") return &init.hash;
  if (component == "baseURL") return &init.base_url;
  return nullptr;
}

// A string stays a string and anything else is read as a dictionary, so the two forms remain
// different alternatives of the variant. Fields that are not strings leave their slot unset, which
// is not the same as setting it to an empty string.
URLPatternInput to_input(const json& value) {
  if (value.is_string()) return value.get<std::string>();
  URLPatternInit init;
  for (const auto& [key, field] : value.items()) {
    if (auto* slot = init_slot(init, key); slot && field.is_string()) *slot = field.get<std::string>();
  }
  return init;
}

// Any name not listed falls through to the hash, so callers must pass one of the eight component
// names; `result_component` has the same rule.
const std::string& pattern_component(const URLPattern& pattern, std::string_view component) {
  if (component == "protocol") return pattern.protocol();
  if (component == "username") return pattern.username();
  if (component == "password") return pattern.password();
  if (component == "hostname") return pattern.hostname();
  if (component == "port") return pattern.port();
  if (component == "pathname") return pattern.pathname();
  if (component == "search") return pattern.search();
  return pattern.hash();
}

const url::URLPatternComponentResult& result_component(const url::URLPatternResult& result,
                                                       std::string_view component) {
  if (component == "protocol") return result.protocol;
  if (component == "username") return result.username;
  if (component == "password") return result.password;
  if (component == "hostname") return result.hostname;
  if (component == "port") return result.port;
  if (component == "pathname") return result.pathname;
  if (component == "search") return result.search;
  return result.hash;
}

// Gives the text a pattern component inherits from a base URL. An absent query or fragment counts
// as empty. Username and password reach the final empty string, but `run_entry` does not ask for
// them, since they are not inherited.
std::string url_component(const url::URL& base, std::string_view component) {
  if (component == "protocol") return std::string(base.scheme());
  if (component == "hostname") return std::string(base.hostname());
  if (component == "port") return base.port();
  if (component == "pathname") return base.pathname();
  if (component == "search") return std::string(base.query().value_or(""));
  if (component == "hash") return std::string(base.fragment().value_or(""));
  return {};
}

// An absent list arrives here as a JSON null and simply contains nothing.
bool contains(const json& list, std::string_view value) {
  if (!list.is_array()) return false;
  for (const auto& item : list) {
    if (item.is_string() && item.get<std::string>() == value) return true;
  }
  return false;
}

// The constructor's arguments: (input, baseURL?, options?) or (input, options).
struct ConstructorArguments {
  // Stands when the entry passes no arguments at all: the pattern is then built from an empty
  // dictionary.
  URLPatternInput input = URLPatternInit{};
  std::optional<std::string> base_url;
  URLPatternOptions options;
};

// Sorts the arguments by position and type. With two, a string in second place is the base URL and
// an object is the options; with three, the second is the base URL whatever its type, and the
// third is reached by the last branch.
ConstructorArguments constructor_arguments(const json& pattern) {
  ConstructorArguments arguments;
  for (size_t i = 0; i < pattern.size(); ++i) {
    const json& argument = pattern[i];
    if (i == 0) {
      arguments.input = to_input(argument);
    } else if (i == 1 && pattern.size() == 3) {
      // With three arguments the second is the base URL; the binding turns
      // an object into its string form, which no parser accepts.
      arguments.base_url = argument.is_string() ? argument.get<std::string>() : "[object Object]";
    } else if (i == 1 && argument.is_string()) {
      arguments.base_url = argument.get<std::string>();
    } else if (argument.is_object()) {
      arguments.options.ignore_case = argument.value("ignoreCase", false);
    }
  }
  return arguments;
}

// Answers the first difference from what the entry expects, or nothing.
std::optional<std::string> run_entry(json entry) {
  // `entry` is a copy that can be modified, so a missing "pattern" is inserted as null. Null has
  // size 0, and the code below then treats it as an empty argument list.
  const json& pattern_json = entry["pattern"];
  const ConstructorArguments arguments = constructor_arguments(pattern_json);
  auto created = URLPattern::create(arguments.input, arguments.base_url, arguments.options);
  // Either the string "error" or an object naming the components whose expected text cannot be
  // derived from the input. When absent, the empty object leaves every component to the derivation
  // below.
  const json expected_obj = entry.contains("expected_obj") ? entry["expected_obj"] : json::object();
  if (expected_obj.is_string() && expected_obj.get<std::string>() == "error") {
    if (created) return "construction succeeded, an error was expected";
    return std::nullopt;
  }
  if (!created) return "construction failed: " + created.error().message;
  const URLPattern& pattern = *created;
  const json& exactly_empty = entry.contains("exactly_empty_components") ? entry["exactly_empty_components"] : json();

  // The base URL that components may be inherited from; a `baseURL` inside the dictionary goes
  // before one passed as the second argument. If it does not parse, the value stays empty and the
  // wildcard applies instead.
  std::optional<url::URL> base_url;
  if (!pattern_json.empty() && pattern_json[0].is_object() && pattern_json[0].contains("baseURL")) {
    base_url = url::URL::parse(pattern_json[0]["baseURL"].get<std::string>());
  } else if (pattern_json.size() > 1 && pattern_json[1].is_string()) {
    base_url = url::URL::parse(pattern_json[1].get<std::string>());
  }
  static const std::array<std::pair<std::string_view, std::vector<std::string_view>>, 8> kEarlier = {{
      {"protocol", {}},
      {"username", {}},
      {"password", {}},
      {"hostname", {"protocol"}},
      {"port", {"protocol", "hostname"}},
      {"pathname", {"protocol", "hostname", "port"}},
      {"search", {"protocol", "hostname", "port", "pathname"}},
      {"hash", {"protocol", "hostname", "port", "pathname", "search"}},
  }};
  // The first rule that applies wins, so the order matters: explicit expectation, listed as
  // exactly empty, the dictionary's own non-empty text, wildcard because an earlier component was
  // given, inherited from the base URL, and last the wildcard.
  for (const auto& [component, earlier] : kEarlier) {
    std::string expected;
    const std::string key(component);
    const bool dictionary = !pattern_json.empty() && pattern_json[0].is_object();
    if (expected_obj.is_object() && expected_obj.contains(key)) {
      expected = expected_obj[key].get<std::string>();
    } else if (contains(exactly_empty, component)) {
      expected = "";
    } else if (dictionary && pattern_json[0].contains(key) && pattern_json[0][key].is_string() &&
               !pattern_json[0][key].get<std::string>().empty()) {
      expected = pattern_json[0][key].get<std::string>();
    } else if (dictionary && [&, &earlier = earlier] {  // clang 14 captures no structured binding
                 for (std::string_view e : earlier) {
                   if (pattern_json[0].contains(std::string(e))) return true;
                 }
                 return false;
               }()) {
      expected = "*";
    } else if (base_url && component != "username" && component != "password") {
      expected = url_component(*base_url, component);
    } else {
      expected = "*";
    }
    const std::string& actual = pattern_component(pattern, component);
    if (actual != expected) {
      return "component " + key + " is \"" + actual + "\", expected \"" + expected + "\"";
    }
  }

  // An entry without inputs is matched against an empty dictionary, the default of `input` below.
  const json inputs = entry.contains("inputs") ? entry["inputs"] : json::array();
  URLPatternInput input = URLPatternInit{};
  std::optional<std::string> input_base;
  if (!inputs.empty()) input = to_input(inputs[0]);
  if (inputs.size() > 1 && inputs[1].is_string()) input_base = inputs[1].get<std::string>();

  // Left as null when the entry has no expectation, which then counts as "must not match", just
  // like an explicit null.
  const json expected_match = entry.contains("expected_match") ? entry["expected_match"] : json();
  auto tested = pattern.test(input, input_base);
  auto executed = pattern.exec(input, input_base);
  // Both calls have to refuse the input; a single success already fails the entry.
  if (expected_match.is_string() && expected_match.get<std::string>() == "error") {
    if (tested || executed) return "test()/exec() succeeded, an error was expected";
    return std::nullopt;
  }
  if (!tested || !executed) return "test()/exec() failed: " + (tested ? executed.error() : tested.error()).message;
  const bool should_match = expected_match.is_object();
  if (*tested != should_match) return std::string("test() answered ") + (*tested ? "true" : "false");
  if (executed->has_value() != should_match) return "exec() disagrees with the expected match";
  if (!should_match) return std::nullopt;

  // The first dereference unwraps the call's outcome, the second the optional match. Both hold a
  // value here, because the checks above returned in the other cases.
  const url::URLPatternResult& result = **executed;
  // Where the entry does not list the inputs of the result, they must equal the ones passed in.
  // The size check that follows also keeps the indexing in the loop within range.
  const json expected_inputs = expected_match.contains("inputs") ? expected_match["inputs"] : inputs;
  if (result.inputs.size() != expected_inputs.size()) return "exec() result has the wrong number of inputs";
  for (size_t i = 0; i < result.inputs.size(); ++i) {
    const URLPatternInput expected_input = to_input(expected_inputs[i]);
    if (result.inputs[i] != expected_input) return "exec() result.inputs[" + std::to_string(i) + "] differs";
  }
  for (std::string_view component : kComponents) {
    const std::string key(component);
    json expected_component;
    if (expected_match.contains(key)) {
      expected_component = expected_match[key];
    } else {
      // Default for a component the entry does not mention: it matched the empty text. A wildcard
      // then still records group "0" with an empty string, whereas an exactly empty component has
      // no wildcard and so no groups.
      expected_component = {{"input", ""}, {"groups", json::object()}};
      if (!contains(exactly_empty, component)) expected_component["groups"]["0"] = "";
    }
    const auto& actual = result_component(result, component);
    if (actual.input != expected_component["input"].get<std::string>()) {
      return "exec() " + key + ".input is \"" + actual.input + "\"";
    }
    const json& expected_groups = expected_component["groups"];
    // The sizes are compared first because the loop goes through the actual groups alone and would
    // not notice an expected group that is absent from them.
    if (actual.groups.size() != expected_groups.size()) return "exec() " + key + " has the wrong groups";
    for (const auto& [name, value] : actual.groups) {
      if (!expected_groups.contains(name)) return "exec() " + key + " has an unexpected group " + name;
      const json& expected_value = expected_groups[name];
      // A JSON null stands for a group that took no part in the match. It requires a missing
      // value; an empty string does not satisfy it.
      const bool same = expected_value.is_null() ? !value.has_value()
                                                 : (value && *value == expected_value.get<std::string>());
      if (!same) return "exec() " + key + " group " + name + " is \"" + value.value_or("undefined") + "\"";
    }
  }
  return std::nullopt;
}

}  // namespace

// A file that cannot be opened answers nothing, while one that opens but does not parse answers a
// tally with one failure, so the parser's message reaches the verbose output.
std::optional<Tally> run_url_pattern_suite(const std::filesystem::path& folder) {
  std::ifstream file(folder / "urlpatterntestdata.json", std::ios::binary);
  if (!file) return std::nullopt;
  std::stringstream buffer;
  buffer << file.rdbuf();
  json data;
  try {
    data = json::parse(replace_lone_surrogate_escapes(buffer.str()));
  } catch (const json::exception& error) {
    Tally tally;
    tally.failed = 1;
    tally.failures.push_back(std::string("urlpatterntestdata.json does not parse: ") + error.what());
    return tally;
  }
  Tally tally;
  for (const json& entry : data) {
    // Items that are not objects are skipped and count neither as passed nor as failed.
    if (!entry.is_object()) continue;
    std::optional<std::string> failure;
    // Caught for each entry, so that a field of an unexpected type fails its own entry and the
    // remaining ones still run.
    try {
      failure = run_entry(entry);
    } catch (const json::exception& error) {
      failure = std::string("malformed entry: ") + error.what();
    }
    if (failure) {
      ++tally.failed;
      tally.failures.push_back("Pattern: " + entry["pattern"].dump() +
                               (entry.contains("inputs") ? " Inputs: " + entry["inputs"].dump() : std::string()) +
                               ": " + *failure);
    } else {
      ++tally.passed;
    }
  }
  return tally;
}

}  // namespace zelvo::conformance
