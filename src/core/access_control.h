#pragma once

// Who may call which command: the application's permission set, the shell's
// permissions for its page commands, the access lists that grant them, and
// the resolved table that the shell consults on every call.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/command_names.h"
#include "base/result.h"
#include "shell/app.h"
#include "url/url.h"
#include "url/pattern/url_pattern.h"

namespace zelvo {

// One permission: the command that it allows or the one that it denies.
struct Permission {
  std::string_view name;
  std::string_view command;
  enum class Effect { Allow, Deny } effect;
};

// The permission set of the application's own three commands.
inline constexpr Permission kAppPermissions[] = {
    {"allow-notify", kNotifyCommand, Permission::Effect::Allow},
    {"allow-open-outside", kOpenOutsideCommand, Permission::Effect::Allow},
    {"allow-set-badge", kSetBadgeCommand, Permission::Effect::Allow},
    {"deny-notify", kNotifyCommand, Permission::Effect::Deny},
    {"deny-open-outside", kOpenOutsideCommand, Permission::Effect::Deny},
    {"deny-set-badge", kSetBadgeCommand, Permission::Effect::Deny},
};

// The shell's permissions for the page commands that the application grants.
inline constexpr Permission kShellPermissions[] = {
    {"shell:allow-print", shell::kPrintCommand, Permission::Effect::Allow},
    {"shell:allow-start-dragging", shell::kStartDraggingCommand, Permission::Effect::Allow},
    {"shell:allow-toggle-maximize", shell::kToggleMaximizeCommand, Permission::Effect::Allow},
    {"shell:deny-print", shell::kPrintCommand, Permission::Effect::Deny},
    {"shell:deny-start-dragging", shell::kStartDraggingCommand, Permission::Effect::Deny},
    {"shell:deny-toggle-maximize", shell::kToggleMaximizeCommand, Permission::Effect::Deny},
};

// An access list as the data files write it, with the origin placeholders
// ("{panel_origin}", "{backoffice_origin}") already filled in.
struct AccessList {
  std::string identifier;
  std::vector<std::string> windows;      // window-label patterns
  std::vector<std::string> remote_urls;  // URL Pattern constructor strings
  bool local_pages = false;
  std::vector<std::string> permissions;
};

// One entry of the resolved table. It admits a call from a window whose label
// matches `window` and from a page that `remote` matches, or from one of the
// application's own pages when `remote` is empty.
struct AccessEntry {
  std::string window;                   // a glob over window labels
  std::optional<url::URLPattern> remote;  // nothing: local pages
  std::string remote_text;              // the pattern as written, for reading the table
};

// Command name to the entries that admit calls of it. The table holds no
// denials and no scopes: a command that some list denies is left out.
struct AccessTable {
  std::map<std::string, std::vector<AccessEntry>, std::less<>> commands;

  size_t entry_count() const;
};

// Reads one access-list data file, filling the origin placeholders with the
// serialized origins.
Result<AccessList> parse_access_list(std::string_view json, const url::Origin& panel_origin,
                                     const url::Origin& backoffice_origin);

// Resolves the lists into the table: every granted command gets one local
// entry (when the list covers local pages) and one entry per remote pattern,
// for every window of the list.
Result<AccessTable> resolve_access_table(const std::vector<AccessList>& lists);

// The table of the two embedded access lists for the given origins.
Result<AccessTable> build_access_table(const url::Origin& panel_origin, const url::Origin& backoffice_origin);

// The access check: does one entry for `command` match the window label and
// the page?
bool is_call_allowed(const AccessTable& table, std::string_view command, std::string_view window_label,
                     const url::URL& page);

// The check as the shell takes it. The table is shared read-only.
shell::AccessPolicy make_access_policy(AccessTable table);

// The policy of the embedded access lists for the given origins.
Result<shell::AccessPolicy> make_access_policy(const url::Origin& panel_origin,
                                               const url::Origin& backoffice_origin);

}  // namespace zelvo
