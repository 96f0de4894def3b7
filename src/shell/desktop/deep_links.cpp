/*
 * Filters URIs by scheme, then stores them as the launch's links or passes them to the listener.
 * The mutex guards the stored links and the listener; the scheme list does not change after
 * construction, so claimed() reads it without the lock.
 */
#include "shell/desktop/deep_links.h"

#include <algorithm>

#include "url/url.h"

namespace zelvo::shell {

DeepLinks::DeepLinks(std::vector<std::string> schemes) : schemes_(std::move(schemes)) {}

Result<std::optional<LinkList>> DeepLinks::current_links() {
  std::lock_guard lock(mutex_);
  return launch_links_;
}

void DeepLinks::on_open_urls(std::function<void(const LinkList& links)> listener) {
  std::lock_guard lock(mutex_);
  listener_ = std::move(listener);
}

LinkList DeepLinks::claimed(const std::vector<std::string>& uris) const {
  LinkList links;
  for (const auto& uri : uris) {
    auto parsed = url::URL::parse(uri);
    if (!parsed) continue;
    const std::string_view scheme = parsed->scheme();
    if (std::find(schemes_.begin(), schemes_.end(), scheme) != schemes_.end()) links.push_back(uri);
  }
  return links;
}

void DeepLinks::set_launch_links(const std::vector<std::string>& uris) {
  auto links = claimed(uris);
  std::lock_guard lock(mutex_);
  // An empty result clears the value, so current_links() answers nothing rather than an empty
  // list.
  if (links.empty())
    launch_links_.reset();
  else
    launch_links_ = std::move(links);
}

bool DeepLinks::deliver(const std::vector<std::string>& uris) {
  auto links = claimed(uris);
  if (links.empty()) return false;
  // The listener is copied under the lock but called without it: a listener that calls
  // current_links() would otherwise lock the same mutex twice.
  std::function<void(const LinkList&)> listener;
  {
    std::lock_guard lock(mutex_);
    listener = listener_;
  }
  if (!listener) return false;
  listener(links);
  return true;
}

}  // namespace zelvo::shell
