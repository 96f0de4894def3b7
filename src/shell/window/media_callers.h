#pragma once

// The documents of a window that have just called for the camera, the
// microphone or the screen, as each one reports itself, waiting for the
// engine's request, which names no document.
//
// A call reported here is followed at once by the engine's own request for
// it, unless the engine refuses the call by itself (a frame that its page did
// not delegate the device to, constraints it cannot meet): such a call is
// settled, and forgotten, as soon as the page sees its answer. A request
// takes the earliest call still waiting that asked for at least its devices;
// a call waits a few seconds at most, and only a few wait at once.

#include <chrono>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "shell/window.h"
#include "url/url.h"

namespace zelvo::shell {

class MediaCallers {
 public:
  using Clock = std::chrono::steady_clock;

  static constexpr std::chrono::seconds kLifetime{10};
  static constexpr size_t kMaxWaiting = 16;

  // A document of `origin` called for `devices`; `id` names the call in its
  // settlement (the reporting document makes it unique).
  void called(std::string id, url::Origin origin, MediaDevices devices, Clock::time_point now);
  // The call named `id` has its answer: if no request took it, none will.
  void settled(std::string_view id);
  // The origin of the earliest call still waiting whose devices cover
  // `devices`, taken out of the list; nothing when no call matches.
  std::optional<url::Origin> take(MediaDevices devices, Clock::time_point now);

  size_t waiting() const { return calls_.size(); }

 private:
  struct Call {
    std::string id;
    url::Origin origin;
    MediaDevices devices;
    Clock::time_point at;
  };
  void expire(Clock::time_point now);

  std::deque<Call> calls_;
};

}  // namespace zelvo::shell
