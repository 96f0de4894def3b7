#pragma once

// What the user answered when a page asked for the camera, the microphone or
// the screen, kept for the run, and the question that they answer.
//
// An answer belongs to the origin of the document that asked inside pages of
// one site: what the user said to a frame of another site inside a panel page
// says nothing about that site elsewhere, nor about the panel itself. The
// camera and the microphone are remembered apart; the screen is asked for
// every time, as browsers do. Not thread-safe: the shell keeps one and uses
// it on its main thread.

#include <string>
#include <vector>

#include "shell/window.h"
#include "url/url.h"

namespace zelvo::shell {

enum class MediaAnswer { Unknown, Allowed, Blocked };

class MediaAnswers {
 public:
  // The answer that covers the request of `requester` inside a page of
  // `page`: Blocked when the user refused one of the devices it asks for,
  // Allowed when they granted every one, else Unknown (ask). A request that
  // includes the screen is always Unknown.
  MediaAnswer recall(const url::Origin& requester, const url::Origin& page, MediaDevices devices) const;

  // Keeps the user's answer for each camera or microphone device of
  // `devices`. Opaque origins are never kept.
  void remember(const url::Origin& requester, const url::Origin& page, MediaDevices devices, bool allowed);

 private:
  struct Entry {
    std::string requester;
    std::string page;
    MediaAnswer camera = MediaAnswer::Unknown;
    MediaAnswer microphone = MediaAnswer::Unknown;
  };
  // The entry of `requester` in pages of `page` in `entries`, or null.
  template <class Entries>
  static auto* find(Entries& entries, const url::Origin& requester, const url::Origin& page);

  // A handful at most: every entry took an answer of the user.
  std::vector<Entry> entries_;
};

// The question put to the user, in Portuguese: "<origin> quer usar a câmera".
std::string media_question(const url::Origin& requester, MediaDevices devices);

// The question's two answers.
inline constexpr const char* kMediaAllowLabel = "Permitir";
inline constexpr const char* kMediaBlockLabel = "Bloquear";

}  // namespace zelvo::shell
