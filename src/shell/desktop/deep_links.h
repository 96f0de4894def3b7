#pragma once

// The deep-link service as every backend runs it: the links of the launch
// that started the process are kept for current_links(); links that later
// launches forward to this process go to the listener. Only links whose scheme
// the application claims are ever delivered. The backend feeds it from the
// system's open requests (GApplication's `open` on GTK). Main thread only,
// except current_links().

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "shell/services.h"

namespace zelvo::shell {

class DeepLinks final : public DeepLinkService {
 public:
  explicit DeepLinks(std::vector<std::string> schemes);

  Result<std::optional<LinkList>> current_links() override;
  void on_open_urls(std::function<void(const LinkList& links)> listener) override;

  // The links of the launch that started this process.
  void set_launch_links(const std::vector<std::string>& uris);
  // Links forwarded by a later launch; answers whether any was delivered.
  bool deliver(const std::vector<std::string>& uris);

  // The URIs among `uris` whose scheme is claimed, in their order. Schemes
  // compare as the URL parser gives them (lower case), so "ZELVO:" counts.
  LinkList claimed(const std::vector<std::string>& uris) const;

 private:
  std::vector<std::string> schemes_;
  mutable std::mutex mutex_;
  std::optional<LinkList> launch_links_;
  std::function<void(const LinkList&)> listener_;
};

}  // namespace zelvo::shell
