#pragma once

// Where a URL that a page navigates to, or asks a new window for, belongs.

#include <array>
#include <cstdint>
#include <string_view>

#include "core/origins.h"
#include "url/url.h"

namespace zelvo {

enum class TargetClass : uint8_t {
  Stay,        // handled where it was requested
  BackOffice,  // belongs in the back-office window
  Panel,       // belongs in the panel window
  Outside,     // handed to the desktop's default handler
  Refuse,      // dropped
};

enum class RequestingWindow : uint8_t { Panel, BackOffice };
enum class RequestKind : uint8_t { Navigation, NewWindow };

// Sites whose pages may open as popup windows from the panel (their log-in
// and sharing dialogues need the opener), in the order they are tested.
inline constexpr std::array<std::string_view, 2> kPopupHosts = {"facebook.com", "instagram.com"};

// True for a popup host itself and for any of its subdomains: the host equals
// it, or ends in "." followed by it.
bool is_popup_host(std::string_view host);

TargetClass classify(const url::URL& target, RequestingWindow window, RequestKind kind, const Origins& origins);

std::string_view to_string(TargetClass target_class);

}  // namespace zelvo
