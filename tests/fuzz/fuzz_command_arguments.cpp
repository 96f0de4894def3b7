// libFuzzer target for the decoding of a command's arguments, from the
// arguments line of a call through to the values each command takes. For any
// bytes nothing may crash; a value is
// taken exactly when the arguments are a JSON object holding it in the type
// the command asks for, and then unchanged; and a refusal names the command
// without echoing the page's arguments back.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "core/command_arguments.h"
#include "core/command_names.h"
#include "shell/invoke/invoke_request.h"

using namespace zelvo;
using Json = nlohmann::json;

namespace {

// A refusal holds the command, the key and a short description; only an
// out-of-range integer is quoted, and that has at most 20 digits.
constexpr size_t kLongestRefusal = 256;

[[noreturn]] void fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "%s\n%s\n", what, detail.c_str());
  std::abort();
}

template <typename T>
void check_refusal(const Result<T>& result, std::string_view command) {
  if (result.ok()) return;
  const std::string& message = result.error().message;
  if (message.find("`" + std::string(command) + "`") == std::string::npos)
    fail("refusal does not name its command", message);
  if (message.size() > kLongestRefusal) fail("refusal too long", message);
}

// The key's string in `object`, or nothing where the command must refuse it.
std::optional<std::string> string_of(const Json& object, const char* key) {
  if (!object.is_object()) return std::nullopt;
  auto found = object.find(key);
  if (found == object.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  const auto arguments = shell::decode_invoke_arguments(line);
  if (!arguments) return 0;

  const auto badge = decode_badge_arguments(*arguments);
  const auto notify = decode_notify_arguments(*arguments);
  const auto open_outside = decode_open_outside_arguments(*arguments);
  check_refusal(badge, kSetBadgeCommand);
  check_refusal(notify, kNotifyCommand);
  check_refusal(open_outside, kOpenOutsideCommand);

  const auto* json = &*arguments;

  const Json object = Json::parse(json->text, nullptr, /*allow_exceptions=*/false);

  // set_badge: an absent or null count, or an integer that fits 64 signed bits.
  std::optional<std::optional<int64_t>> count;
  if (object.is_object()) {
    auto found = object.find("count");
    if (found == object.end() || found->is_null()) {
      count.emplace();
    } else if (found->is_number_unsigned()) {
      if (found->get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
        count.emplace(static_cast<int64_t>(found->get<uint64_t>()));
    } else if (found->is_number_integer()) {
      count.emplace(found->get<int64_t>());
    }
  }
  if (badge.ok() != count.has_value() || (badge.ok() && badge->count != *count))
    fail("set_badge decoded other than its count", json->text);

  const auto title = string_of(object, "title");
  const auto body = string_of(object, "body");
  const bool notify_expected = title && body;
  if (notify.ok() != notify_expected || (notify.ok() && (notify->title != *title || notify->body != *body)))
    fail("notify decoded other than its title and body", json->text);

  const auto url = string_of(object, "url");
  if (open_outside.ok() != url.has_value() || (open_outside.ok() && open_outside->url != *url))
    fail("open_outside decoded other than its url", json->text);
  return 0;
}
