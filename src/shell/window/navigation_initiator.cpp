#include "shell/window/navigation_initiator.h"

#include "url/url.h"

namespace zelvo::shell {

Initiator navigation_initiator(NavigationOrigin origin, std::optional<std::string_view> referrer,
                               std::string_view page_url) {
  // Entries of the window's history were admitted when they were first
  // loaded; the shell's own loads are the application's.
  if (origin != NavigationOrigin::Document) return Initiator::Page;
  if (!referrer || referrer->empty()) return Initiator::OtherDocument;
  auto from = url::URL::parse(*referrer);
  auto page = url::URL::parse(page_url);
  if (!from || !page) return Initiator::OtherDocument;
  // Opaque origins (a data: or sandboxed document) are never the same as
  // anything, so such a page counts as another document too.
  return from->origin().is_same_origin(page->origin()) ? Initiator::Page : Initiator::OtherDocument;
}

}  // namespace zelvo::shell
