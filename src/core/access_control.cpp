/*
 * Turns JSON access lists into a table from command name to the window and page pairs that may
 * call it, and answers each call by looking the command up there. Text is parsed and its origin
 * placeholders filled first; resolving then checks permission names, compiles the URL patterns and
 * drops denied commands. Failures travel back as Result errors and yield no partial table. The
 * finished policy reads one shared table that stays constant, and whatever no entry matches is
 * refused.
 */
#include "core/access_control.h"

#include <memory>
#include <set>
#include <utility>

#include <nlohmann/json.hpp>

#include "resources.h"

namespace zelvo {
namespace {

constexpr std::string_view kPanelOriginPlaceholder = "{panel_origin}";
constexpr std::string_view kBackofficeOriginPlaceholder = "{backoffice_origin}";

std::string fill_origin_placeholders(std::string text, const url::Origin& panel, const url::Origin& backoffice) {
  const std::pair<std::string_view, std::string> fills[] = {
      {kPanelOriginPlaceholder, panel.serialize()},
      {kBackofficeOriginPlaceholder, backoffice.serialize()},
  };
  for (const auto& [placeholder, value] : fills) {
    // The search resumes after the inserted value, so a pass never rescans its own replacement and
    // must end.
    for (size_t at = text.find(placeholder); at != std::string::npos;
         at = text.find(placeholder, at + value.size())) {
      text.replace(at, placeholder.size(), value);
    }
  }
  return text;
}

// The result points into the constant permission arrays, so it and its string views stay valid for
// the whole run. An unknown name gives null.
const Permission* find_permission(std::string_view name) {
  for (const auto& permission : kAppPermissions) {
    if (permission.name == name) return &permission;
  }
  for (const auto& permission : kShellPermissions) {
    if (permission.name == name) return &permission;
  }
  return nullptr;
}

// Glob over window labels: "*" stands for any run of bytes, "?" for one byte.
bool glob_matches(std::string_view pattern, std::string_view text) {
  size_t p = 0;
  size_t t = 0;
  size_t star = std::string_view::npos;
  size_t star_text = 0;
  while (t < text.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
      ++p;
      ++t;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      star_text = t;
    } else if (star != std::string_view::npos) {
      // On a mismatch the latest star takes one more byte and matching restarts just after it.
      // With "a*c" and "abcc", the star first takes "b", the first "c" matches but text is left
      // over, so the star grows to "bc" and the last "c" completes the match.
      p = star + 1;
      t = ++star_text;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

// The application serves no pages of its own, so no URL is a local page.
bool is_local_page(const url::URL&) { return false; }

// A missing key and a value of the wrong type give the same error, while an empty array is
// accepted. The identifier serves only to name the list in the message.
Result<std::vector<std::string>> read_string_array(const nlohmann::json& object, const char* key,
                                                   std::string_view identifier) {
  auto found = object.find(key);
  if (found == object.end() || !found->is_array()) {
    return make_error("access list `" + std::string(identifier) + "`: `" + key + "` must be an array of texts");
  }
  std::vector<std::string> values;
  for (const auto& item : *found) {
    if (!item.is_string()) {
      return make_error("access list `" + std::string(identifier) + "`: `" + key + "` must hold texts only");
    }
    values.push_back(item.get<std::string>());
  }
  return values;
}

}  // namespace

// Counts entries, not commands: one command granted to two windows with three patterns adds six.
size_t AccessTable::entry_count() const {
  size_t count = 0;
  for (const auto& [command, entries] : commands) count += entries.size();
  return count;
}

Result<AccessList> parse_access_list(std::string_view json, const url::Origin& panel_origin,
                                     const url::Origin& backoffice_origin) {
  const auto document = nlohmann::json::parse(json, nullptr, /*allow_exceptions=*/false);
  if (document.is_discarded() || !document.is_object()) {
    return make_error("an access list is not a JSON object");
  }
  AccessList list;
  auto identifier = document.find("identifier");
  if (identifier == document.end() || !identifier->is_string() || identifier->get<std::string>().empty()) {
    return make_error("an access list has no identifier");
  }
  // Read before the other keys because their error messages quote it.
  list.identifier = identifier->get<std::string>();

  auto windows = read_string_array(document, "windows", list.identifier);
  if (!windows) return windows.error();
  list.windows = std::move(*windows);

  auto remote = document.find("remote");
  if (remote != document.end()) {
    if (!remote->is_object()) {
      return make_error("access list `" + list.identifier + "`: `remote` must be an object");
    }
    // `remote` may be left out, but once present it must hold a `urls` array. The texts are only
    // filled in here; whether they are valid patterns shows when the table is resolved.
    auto urls = read_string_array(*remote, "urls", list.identifier);
    if (!urls) return urls.error();
    for (auto& text : *urls) {
      list.remote_urls.push_back(fill_origin_placeholders(std::move(text), panel_origin, backoffice_origin));
    }
  }

  auto local = document.find("local");
  if (local != document.end()) {
    if (!local->is_boolean()) {
      return make_error("access list `" + list.identifier + "`: `local` must be true or false");
    }
    list.local_pages = local->get<bool>();
  }

  auto permissions = read_string_array(document, "permissions", list.identifier);
  if (!permissions) return permissions.error();
  list.permissions = std::move(*permissions);
  return list;
}

Result<AccessTable> resolve_access_table(const std::vector<AccessList>& lists) {
  // A denial anywhere takes the command out of the table altogether, so that
  // the table itself never has to express one.
  std::set<std::string_view> denied;
  // This pass must cover every list before any entry is made, since a later list may deny what an
  // earlier one allows. It also rejects unknown names, which is why the second pass uses the
  // lookup result without a null check.
  for (const auto& list : lists) {
    for (const auto& name : list.permissions) {
      const Permission* permission = find_permission(name);
      if (permission == nullptr) {
        return make_error("access list `" + list.identifier + "` names an unknown permission `" + name + "`");
      }
      if (permission->effect == Permission::Effect::Deny) denied.insert(permission->command);
    }
  }

  AccessTable table;
  for (const auto& list : lists) {
    std::vector<url::URLPattern> patterns;
    for (const auto& text : list.remote_urls) {
      // Compiled once per list and copied into its entries. One invalid pattern fails the whole
      // table, even if its list grants nothing.
      auto pattern = url::URLPattern::create(text);
      if (!pattern) {
        return make_error("access list `" + list.identifier + "`: the URL pattern `" + text +
                          "` is not valid: " + pattern.error().message);
      }
      patterns.push_back(*std::move(pattern));
    }
    for (const auto& name : list.permissions) {
      const Permission* permission = find_permission(name);
      if (permission->effect != Permission::Effect::Allow || denied.contains(permission->command)) continue;
      auto& entries = table.commands[std::string(permission->command)];
      // Two windows, one pattern and local pages give four entries per allowed command. A list
      // without windows adds none, so it admits no call.
      for (const auto& window : list.windows) {
        if (list.local_pages) entries.push_back(AccessEntry{window, std::nullopt, {}});
        for (size_t i = 0; i < patterns.size(); ++i) {
          // The index pairs each pattern with its source text; both vectors line up because a
          // pattern that fails to compile has already ended the function.
          entries.push_back(AccessEntry{window, patterns[i], list.remote_urls[i]});
        }
      }
    }
  }
  return table;
}

Result<AccessTable> build_access_table(const url::Origin& panel_origin, const url::Origin& backoffice_origin) {
  std::vector<AccessList> lists;
  for (std::string_view json : {resources::panel_capability, resources::backoffice_capability}) {
    auto list = parse_access_list(json, panel_origin, backoffice_origin);
    if (!list) return list.error();
    lists.push_back(*std::move(list));
  }
  return resolve_access_table(lists);
}

bool is_call_allowed(const AccessTable& table, std::string_view command, std::string_view window_label,
                     const url::URL& page) {
  // The map's transparent comparison finds a string view without building a string. Denied and
  // never granted commands are both absent, so both are refused here.
  auto found = table.commands.find(command);
  if (found == table.commands.end()) return false;
  for (const auto& entry : found->second) {
    if (!glob_matches(entry.window, window_label)) continue;
    // An entry without a pattern falls to the local-page test, which is false for every URL, so
    // such entries currently admit nothing.
    const bool location_matches = entry.remote ? entry.remote->test(page) : is_local_page(page);
    if (location_matches) return true;
  }
  return false;
}

shell::AccessPolicy make_access_policy(AccessTable table) {
  // Copies of the returned callable share this one table, which lives until the last of them is
  // gone.
  auto shared = std::make_shared<const AccessTable>(std::move(table));
  return [shared](std::string_view command, std::string_view window_label, const url::URL& page) {
    return is_call_allowed(*shared, command, window_label, page);
  };
}

Result<shell::AccessPolicy> make_access_policy(const url::Origin& panel_origin,
                                               const url::Origin& backoffice_origin) {
  auto table = build_access_table(panel_origin, backoffice_origin);
  if (!table) return table.error();
  return make_access_policy(*std::move(table));
}

}  // namespace zelvo
