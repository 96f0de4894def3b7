/*
 * Keeps camera and microphone answers in entries keyed by the serialized origins of the asking
 * document and of the page, and words the question in Portuguese. recall and remember share one
 * lookup, so an answer is found only under the pair it was stored for.
 */
#include "shell/window/media_answers.h"

#include <initializer_list>
#include <type_traits>

namespace zelvo::shell {

namespace {

// One Blocked decides at once, whatever the others say. Camera Allowed with microphone Unknown
// gives Unknown, so a half-answered pair is not taken as granted.
MediaAnswer combine(std::initializer_list<MediaAnswer> answers) {
  bool all_allowed = true;
  for (MediaAnswer answer : answers) {
    if (answer == MediaAnswer::Blocked) return MediaAnswer::Blocked;
    all_allowed = all_allowed && answer == MediaAnswer::Allowed;
  }
  return all_allowed ? MediaAnswer::Allowed : MediaAnswer::Unknown;
}

}  // namespace

// Entries is deduced const from recall and mutable from remember, so the pointer returned has the
// matching constness. The null returns are cast because a deduced return type must agree in every
// return.
template <class Entries>
auto* MediaAnswers::find(Entries& entries, const url::Origin& requester, const url::Origin& page) {
  using Entry = std::remove_reference_t<decltype(*entries.begin())>;
  if (requester.is_opaque() || page.is_opaque()) return static_cast<Entry*>(nullptr);
  const std::string who = requester.serialize();
  const std::string where = page.serialize();
  for (auto& entry : entries) {
    if (entry.requester == who && entry.page == where) return &entry;
  }
  return static_cast<Entry*>(nullptr);
}

MediaAnswer MediaAnswers::recall(const url::Origin& requester, const url::Origin& page,
                                 MediaDevices devices) const {
  if (devices.screen || (!devices.camera && !devices.microphone)) return MediaAnswer::Unknown;
  const Entry* entry = find(entries_, requester, page);
  if (!entry) return MediaAnswer::Unknown;
  if (devices.camera && devices.microphone) return combine({entry->camera, entry->microphone});
  return devices.camera ? entry->camera : entry->microphone;
}

void MediaAnswers::remember(const url::Origin& requester, const url::Origin& page, MediaDevices devices,
                            bool allowed) {
  if (requester.is_opaque() || page.is_opaque() || (!devices.camera && !devices.microphone)) return;
  Entry* entry = find(entries_, requester, page);
  // The new entry starts with both devices Unknown, so an answer for the camera alone leaves the
  // microphone Unknown. The pointer is good only until the vector grows again.
  if (!entry) entry = &entries_.emplace_back(Entry{requester.serialize(), page.serialize()});
  const MediaAnswer answer = allowed ? MediaAnswer::Allowed : MediaAnswer::Blocked;
  if (devices.camera) entry->camera = answer;
  if (devices.microphone) entry->microphone = answer;
}

std::string media_question(const url::Origin& requester, MediaDevices devices) {
  std::string question = requester.serialize();
  if (devices.screen) return question + " quer compartilhar a tela";
  if (devices.camera && devices.microphone) return question + " quer usar a câmera e o microfone";
  if (devices.microphone) return question + " quer usar o microfone";
  return question + " quer usar a câmera";
}

}  // namespace zelvo::shell
