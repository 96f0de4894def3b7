/*
 * Compiles the eight parts of a URL pattern and matches URLs against them. URLPattern::create
 * brings a pattern string or a dictionary to one URLPatternInit, fills the gaps with wildcards and
 * compiles one Component per part. exec cuts its input into eight strings and succeeds when all
 * eight components match, collecting their groups. The test overload for raw input goes through
 * exec, while the one for a parsed URL asks the components directly.
 */
#include "url/pattern/url_pattern.h"

#include "url/pattern/canonicalize.h"
#include "url/pattern/component.h"
#include "url/pattern/constructor_parser.h"
#include "url/pattern/init.h"

namespace zelvo::url {

using pattern::Component;
using pattern::PatternOptions;

// create fills this aggregate by position, so the member order matters. The type is complete only
// in this file, which is why the copy, move and destructor members are defined below and not in
// the header.
struct URLPattern::Components {
  Component protocol;
  Component username;
  Component password;
  Component hostname;
  Component port;
  Component pathname;
  Component search;
  Component hash;
};

namespace {

// A hostname pattern that starts with "[" (possibly escaped or grouped) is
// an IPv6 address, whose fixed text must not go through the host parser.
bool hostname_pattern_is_ipv6_address(std::string_view input) {
  // The size test guards the read of input[1]. "[::1]" and "{[::1]}" give true; "{a}" and a lone
  // "[" give false.
  if (input.size() < 2) return false;
  if (input[0] == '[') return true;
  return (input[0] == '{' || input[0] == '\\') && input[1] == '[';
}

// Moves a compiled value into its slot, or stores the failure in `error` and returns false. create
// chains these calls with ||, so evaluation stops at the first failure and that error is the one
// returned.
template <class T>
bool take(std::optional<T>& slot, Result<T> value, Error& error) {
  if (!value) {
    error = value.error();
    return false;
  }
  slot.emplace(std::move(*value));
  return true;
}

// The eight component strings of a URL input, as matching sees them.
struct ComponentInputs {
  // Filled by position in inputs_of and exec, so reordering the members would silently swap
  // strings of the same type.
  std::string protocol, username, password, hostname, port, pathname, search, hash;
};

ComponentInputs inputs_of(const URL& url) {
  return ComponentInputs{std::string(url.scheme()),
                         std::string(url.username()),
                         std::string(url.password()),
                         url.has_host() ? std::string(url.hostname()) : std::string(),
                         url.port(),
                         url.pathname(),
                         std::string(url.query().value_or("")),
                         std::string(url.fragment().value_or(""))};
}

}  // namespace

Result<URLPattern> URLPattern::create(const URLPatternInput& input, std::optional<std::string_view> base_url,
                                      URLPatternOptions options) {
  URLPatternInit init;
  if (const auto* text = std::get_if<std::string>(&input)) {
    auto parsed = pattern::parse_constructor_string(*text);
    if (!parsed) return parsed.error();
    init = std::move(*parsed);
    // A string that names no protocol can only be completed from a base URL, so having neither is
    // an error.
    if (!base_url && !init.protocol) {
      return make_error("a relative pattern needs a base URL");
    }
    // Has to follow the move into `init`, which would otherwise overwrite it.
    if (base_url) init.base_url = std::string(*base_url);
  } else {
    if (base_url) return make_error("a base URL cannot come with a pattern dictionary");
    init = std::get<URLPatternInit>(input);
  }

  // StartFrom::Nothing leaves components that were not supplied unset, so the loop below can tell
  // them from components given as an empty string.
  auto processed = pattern::process_init(init, pattern::InitType::Pattern, pattern::StartFrom::Nothing);
  if (!processed) return processed.error();
  URLPatternInit& p = *processed;
  for (auto* slot : {&p.protocol, &p.username, &p.password, &p.hostname, &p.port, &p.pathname, &p.search, &p.hash}) {
    // An explicit "" is kept and does not become a wildcard. After this loop all eight optionals
    // hold a value, which the dereferences below rely on.
    if (!*slot) *slot = "*";
  }
  if (pattern::is_special_scheme(*p.protocol) && *p.port == pattern::default_port(*p.protocol)) p.port = "";

  using pattern::encoding_callback;
  Error error;
  std::optional<Component> protocol, username, password, hostname, port, pathname, search, hash;
  const PatternOptions defaults = PatternOptions::defaults();
  if (!take(protocol, Component::compile(*p.protocol, encoding_callback(&pattern::canonicalize_protocol), defaults), error) ||
      !take(username, Component::compile(*p.username, encoding_callback(&pattern::canonicalize_username), defaults), error) ||
      !take(password, Component::compile(*p.password, encoding_callback(&pattern::canonicalize_password), defaults), error)) {
    return error;
  }
  auto hostname_canonicalizer = hostname_pattern_is_ipv6_address(*p.hostname) ? &pattern::canonicalize_ipv6_hostname
                                                                               : &pattern::canonicalize_hostname;
  if (!take(hostname, Component::compile(*p.hostname, encoding_callback(hostname_canonicalizer), PatternOptions::hostname()), error) ||
      !take(port, Component::compile(*p.port, encoding_callback([](std::string_view value) {
                                       return pattern::canonicalize_port(value);
                                     }),
                                     defaults),
            error)) {
    return error;
  }
  // Case folding reaches only pathname, search and hash; the five components compiled before them
  // ignore the caller's choice.
  const auto ignore_case = options.ignore_case ? pattern::IgnoreCase::Yes : pattern::IgnoreCase::No;
  PatternOptions compile_options = defaults;
  compile_options.ignore_case = ignore_case;
  // Needs the compiled protocol, so that component has to come first. It decides whether the
  // pathname is compiled as a path of segments or, as for "data", as one opaque string.
  if (pattern::protocol_component_matches_special_scheme(*protocol)) {
    PatternOptions path_options = PatternOptions::pathname();
    path_options.ignore_case = ignore_case;
    if (!take(pathname, Component::compile(*p.pathname, encoding_callback(&pattern::canonicalize_pathname), path_options), error)) {
      return error;
    }
  } else if (!take(pathname, Component::compile(*p.pathname, encoding_callback(&pattern::canonicalize_opaque_pathname), compile_options), error)) {
    return error;
  }
  if (!take(search, Component::compile(*p.search, encoding_callback(&pattern::canonicalize_search), compile_options), error) ||
      !take(hash, Component::compile(*p.hash, encoding_callback(&pattern::canonicalize_hash), compile_options), error)) {
    return error;
  }
  // Every optional is set by now, since a failed take has already returned. The moves follow the
  // member order of Components.
  return URLPattern(std::make_unique<Components>(Components{
      std::move(*protocol), std::move(*username), std::move(*password), std::move(*hostname), std::move(*port),
      std::move(*pathname), std::move(*search), std::move(*hash)}));
}

// Has three outcomes: an error for a base URL given with a dictionary, an empty optional when the
// input is invalid or does not match, and a filled result on a match.
Result<std::optional<URLPatternResult>> URLPattern::exec(const URLPatternInput& input,
                                                         std::optional<std::string_view> base_url) const {
  URLPatternResult result;
  result.inputs.push_back(input);
  ComponentInputs values;
  if (const auto* init = std::get_if<URLPatternInit>(&input)) {
    if (base_url) return make_error("a base URL cannot come with an input dictionary");
    // StartFrom::EmptyStrings gives each component a starting value, so the eight dereferences
    // below find one even for parts the dictionary omits.
    auto applied = pattern::process_init(*init, pattern::InitType::Url, pattern::StartFrom::EmptyStrings);
    if (!applied) return std::optional<URLPatternResult>();
    values = ComponentInputs{*applied->protocol, *applied->username, *applied->password, *applied->hostname,
                             *applied->port,     *applied->pathname, *applied->search,   *applied->hash};
  } else {
    const std::string& text = std::get<std::string>(input);
    std::optional<URL> url;
    if (base_url) {
      // The base is recorded as a second input, after the text pushed above.
      result.inputs.emplace_back(std::string(*base_url));
      auto base = URL::parse(*base_url);
      if (!base) return std::optional<URLPatternResult>();
      url = URL::parse(text, &*base);
    } else {
      url = URL::parse(text);
    }
    if (!url) return std::optional<URLPatternResult>();
    values = inputs_of(*url);
  }

  const Components& c = *components_;
  // Pairs each component with its input string and its result slot. The pointers refer to the
  // locals `values` and `result`, so `result` may only be moved out after the loop.
  const std::pair<const Component*, std::pair<const std::string*, URLPatternComponentResult*>> slots[] = {
      {&c.protocol, {&values.protocol, &result.protocol}}, {&c.username, {&values.username, &result.username}},
      {&c.password, {&values.password, &result.password}}, {&c.hostname, {&values.hostname, &result.hostname}},
      {&c.port, {&values.port, &result.port}},             {&c.pathname, {&values.pathname, &result.pathname}},
      {&c.search, {&values.search, &result.search}},       {&c.hash, {&values.hash, &result.hash}},
  };
  for (const auto& [component, target] : slots) {
    auto groups = component->match(*target.first);
    // One refusal ends the match, and the partly filled result is dropped with it.
    if (!groups) return std::optional<URLPatternResult>();
    target.second->input = *target.first;
    target.second->groups = std::move(*groups);
  }
  return std::optional<URLPatternResult>(std::move(result));
}

// Discards the groups that exec collects; an error passes through, and an invalid input is simply
// false.
Result<bool> URLPattern::test(const URLPatternInput& input, std::optional<std::string_view> base_url) const {
  auto result = exec(input, base_url);
  if (!result) return result.error();
  return result->has_value();
}

// Gives no groups and builds no ComponentInputs. All eight components must match, so the order of
// the checks changes the cost but not the answer.
bool URLPattern::test(const URL& url) const {
  const Components& c = *components_;
  // Cheap components first: the scheme and host decide most refusals.
  if (!c.protocol.matches(url.scheme())) return false;
  if (!c.hostname.matches(url.has_host() ? url.hostname() : std::string_view())) return false;
  if (!c.port.matches(url.port())) return false;
  if (!c.username.matches(url.username()) || !c.password.matches(url.password())) return false;
  return c.pathname.matches(url.pathname()) && c.search.matches(url.query().value_or("")) &&
         c.hash.matches(url.fragment().value_or(""));
}

// These getters return references into components_, so a reference must not be kept after the
// pattern is assigned to or destroyed.
const std::string& URLPattern::protocol() const { return components_->protocol.pattern_string(); }
const std::string& URLPattern::username() const { return components_->username.pattern_string(); }
const std::string& URLPattern::password() const { return components_->password.pattern_string(); }
const std::string& URLPattern::hostname() const { return components_->hostname.pattern_string(); }
const std::string& URLPattern::port() const { return components_->port.pattern_string(); }
const std::string& URLPattern::pathname() const { return components_->pathname.pattern_string(); }
const std::string& URLPattern::search() const { return components_->search.pattern_string(); }
const std::string& URLPattern::hash() const { return components_->hash.pattern_string(); }

bool URLPattern::has_regexp_groups() const {
  const Components& c = *components_;
  for (const Component* component :
       {&c.protocol, &c.username, &c.password, &c.hostname, &c.port, &c.pathname, &c.search, &c.hash}) {
    if (component->has_regexp_groups()) return true;
  }
  return false;
}

URLPattern::URLPattern(std::unique_ptr<Components> components) : components_(std::move(components)) {}
// Copies the compiled components, so two patterns never share them. The source must still own its
// components: a moved-from pattern holds a null pointer and can only be assigned to or destroyed.
URLPattern::URLPattern(const URLPattern& other) : components_(std::make_unique<Components>(*other.components_)) {}
URLPattern::URLPattern(URLPattern&&) noexcept = default;
URLPattern& URLPattern::operator=(const URLPattern& other) {
  // The new copy is complete before the old components are released, so a throwing copy leaves
  // this pattern as it was.
  if (this != &other) components_ = std::make_unique<Components>(*other.components_);
  return *this;
}
URLPattern& URLPattern::operator=(URLPattern&&) noexcept = default;
URLPattern::~URLPattern() = default;

}  // namespace zelvo::url
