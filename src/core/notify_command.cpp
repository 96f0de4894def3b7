#include "core/notify_command.h"

#include <utility>

namespace zelvo {
namespace {

// Length of the well-formed UTF-8 sequence that starts at `at`, or 1 for a
// byte that does not start one (stray continuation byte, overlong form,
// surrogate, value past U+10FFFF, or a sequence cut short).
size_t sequence_length(std::string_view text, size_t at) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return 1;

  size_t length = 0;
  unsigned char low = 0x80;  // bounds of the second byte, per lead byte
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 1;
  }
  if (at + length > text.size()) return 1;
  if (byte(at + 1) < low || byte(at + 1) > high) return 1;
  for (size_t i = 2; i < length; ++i) {
    if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) return 1;
  }
  return length;
}

}  // namespace

std::string first_code_points(std::string_view text, size_t limit) {
  size_t end = 0;
  for (size_t units = 0; units < limit && end < text.size(); ++units) {
    end += sequence_length(text, end);
  }
  return std::string(text.substr(0, end));
}

shell::Notification notification_for(std::string_view title, std::string_view body) {
  return shell::Notification{first_code_points(title, kNotificationTitleLimit),
                             first_code_points(body, kNotificationBodyLimit)};
}

void notify(shell::NotificationService& service, std::string_view title, std::string_view body,
            std::function<void(Status)> done) {
  service.show(notification_for(title, body), std::move(done));
}

}  // namespace zelvo
