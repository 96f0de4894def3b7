/*
 * Pairs requests with the calls behind them through one queue in arrival order, which called fills
 * and which take, settled and expiry empty.
 */
#include "shell/window/media_callers.h"

#include <algorithm>
#include <utility>

namespace zelvo::shell {

namespace {

// Screen calls and camera or microphone requests never match each other, while a call for both
// camera and microphone covers a request for either one.
bool covers(MediaDevices call, MediaDevices request) {
  if (request.screen) return call.screen;
  return !call.screen && (call.camera || !request.camera) && (call.microphone || !request.microphone);
}

}  // namespace

void MediaCallers::called(std::string id, url::Origin origin, MediaDevices devices, Clock::time_point now) {
  expire(now);
  if (calls_.size() == kMaxWaiting) calls_.pop_front();
  calls_.push_back(Call{std::move(id), std::move(origin), devices, now});
}

void MediaCallers::settled(std::string_view id) {
  auto call = std::find_if(calls_.begin(), calls_.end(), [id](const Call& c) { return c.id == id; });
  if (call != calls_.end()) calls_.erase(call);
}

std::optional<url::Origin> MediaCallers::take(MediaDevices devices, Clock::time_point now) {
  expire(now);
  auto call = std::find_if(calls_.begin(), calls_.end(), [devices](const Call& c) { return covers(c.devices, devices); });
  if (call == calls_.end()) return std::nullopt;
  // Moved out first, because erasing the call destroys its origin.
  url::Origin origin = std::move(call->origin);
  calls_.erase(call);
  return origin;
}

// Calls are queued oldest first, so the loop stops at the first one young enough; one exactly
// kLifetime old stays.
void MediaCallers::expire(Clock::time_point now) {
  while (!calls_.empty() && now - calls_.front().at > kLifetime) calls_.pop_front();
}

}  // namespace zelvo::shell
