#pragma once

// Opens URLs with the desktop's default handler for their scheme, through
// GIO's application registry (mimeapps.list and the desktop entries), without
// blocking the main loop, and at the pace that the launch limiter allows each
// window. Main thread only.

#include <memory>
#include <string>
#include <string_view>

#include "shell/desktop/launch_pace.h"
#include "shell/services.h"

namespace zelvo::shell::gtk {

class GioUrlOpener final : public shell::UrlOpener {
 public:
  GioUrlOpener();
  ~GioUrlOpener() override;
  GioUrlOpener(const GioUrlOpener&) = delete;
  GioUrlOpener& operator=(const GioUrlOpener&) = delete;

  // `done` runs once the handler process has been started (GIO does not wait
  // for the handler to finish), or with GIO's own error text, for example
  // "Operation not supported" when no application handles the scheme. A
  // launch beyond the source's pace is refused at once and nothing starts.
  void open(std::string url, std::string_view source, std::function<void(Status)> done) override;

 private:
  PerWindowRateLimit limiter_ = make_launch_limit();
  // Launches still under way hold it weakly: once the opener is gone their
  // answers are dropped.
  std::shared_ptr<int> alive_;
};

}  // namespace zelvo::shell::gtk
