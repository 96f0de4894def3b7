/*
 * Turns the JSON text of a page's call into typed arguments or an error text. The constructor
 * parses once and keeps either the object or the reason it is unusable; that reason comes out with
 * the first key read. Each decode function builds a reader for its command, takes its keys in
 * order and returns the first error it meets.
 */
#include "core/command_arguments.h"

#include "core/command_names.h"

#include <limits>
#include <utility>

namespace zelvo {
namespace {

// Names the JSON type of a refused value the way a page author would.
std::string_view describe(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::null:
      return "null";
    case nlohmann::json::value_t::boolean:
      return "um booleano";
    case nlohmann::json::value_t::string:
      return "um texto";
    case nlohmann::json::value_t::array:
      return "uma lista";
    case nlohmann::json::value_t::object:
      return "um objeto";
    case nlohmann::json::value_t::binary:
      return "dados binários";
    case nlohmann::json::value_t::number_float:
      return "um número com fração ou expoente";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
      return "um inteiro";
    // The constructor filters out this parse-failure marker before it describes a value, so the
    // text below is only a fallback.
    case nlohmann::json::value_t::discarded:
      break;
  }
  return "um valor ilegível";
}

}  // namespace

CommandArguments::CommandArguments(std::string_view command, const shell::Arguments& arguments)
    : command_(command) {
  // With exceptions off, malformed text comes back as a discarded value, so bad page input becomes
  // an ordinary refusal.
  auto parsed = nlohmann::json::parse(arguments.text, nullptr, /*allow_exceptions=*/false);
  if (parsed.is_discarded()) {
    parse_problem_ = "os argumentos não são JSON válido";
  } else if (!parsed.is_object()) {
    parse_problem_ = "os argumentos são " + std::string(describe(parsed)) + ", não um objeto";
  } else {
    shape_ = Shape::Object;
    object_ = std::move(parsed);
  }
}

Error CommandArguments::invalid(std::string_view key, std::string_view problem) const {
  return make_error("argumento `" + std::string(key) + "` inválido para o comando `" + command_ + "`: " +
                    std::string(problem));
}

Result<const nlohmann::json*> CommandArguments::lookup(std::string_view key) const {
  switch (shape_) {
    case Shape::NotObject:
      return invalid(key, parse_problem_);
    case Shape::Object:
      break;
  }
  // A successful result may still hold a null pointer, so callers test the result first and the
  // pointer second. The pointer leads into object_ and is valid only while this reader lives.
  auto found = object_.find(key);
  return found == object_.end() ? static_cast<const nlohmann::json*>(nullptr) : &*found;
}

Result<std::optional<int64_t>> CommandArguments::optional_integer(std::string_view key) const {
  auto found = lookup(key);
  if (!found) return found.error();
  const nlohmann::json* value = *found;
  if (value == nullptr || value->is_null()) return std::optional<int64_t>{};

  constexpr auto kMax = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
  // The reader keeps every non-negative integer as unsigned and every
  // negative one that fits as signed; a wider integer becomes a float, which
  // is refused with the fractions and exponents.
  if (value->is_number_unsigned()) {
    const auto unsigned_value = value->get<uint64_t>();
    // The check must precede the cast: 9223372036854775808 fits the unsigned type but is one past
    // kMax, and would turn negative.
    if (unsigned_value > kMax) {
      return invalid(key, "esperava um inteiro de -9223372036854775808 a 9223372036854775807, veio " +
                              value->dump());
    }
    return std::optional<int64_t>{static_cast<int64_t>(unsigned_value)};
  }
  // The library counts unsigned values as integers too, so this test has to follow the unsigned
  // branch and its range check.
  if (value->is_number_integer()) return std::optional<int64_t>{value->get<int64_t>()};
  return invalid(key, "esperava um inteiro ou null, veio " + std::string(describe(*value)));
}

Result<std::string> CommandArguments::string(std::string_view key) const {
  auto found = lookup(key);
  if (!found) return found.error();
  const nlohmann::json* value = *found;
  // Only an absent key gets this message; a JSON null is a value, so it falls to the type check
  // below and is refused as "null".
  if (value == nullptr) {
    return make_error("falta o argumento obrigatório `" + std::string(key) + "` do comando `" + command_ + "`");
  }
  if (!value->is_string()) return invalid(key, "esperava um texto, veio " + std::string(describe(*value)));
  return value->get<std::string>();
}

Result<BadgeArguments> decode_badge_arguments(const shell::Arguments& arguments) {
  const CommandArguments reader(kSetBadgeCommand, arguments);
  auto count = reader.optional_integer("count");
  if (!count) return count.error();
  return BadgeArguments{*count};
}

Result<NotifyArguments> decode_notify_arguments(const shell::Arguments& arguments) {
  const CommandArguments reader(kNotifyCommand, arguments);
  auto title = reader.string("title");
  if (!title) return title.error();
  auto body = reader.string("body");
  if (!body) return body.error();
  return NotifyArguments{*std::move(title), *std::move(body)};
}

Result<OpenOutsideArguments> decode_open_outside_arguments(const shell::Arguments& arguments) {
  const CommandArguments reader(kOpenOutsideCommand, arguments);
  auto url = reader.string("url");
  if (!url) return url.error();
  return OpenOutsideArguments{*std::move(url)};
}

}  // namespace zelvo
