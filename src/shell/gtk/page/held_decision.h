#pragma once

// A navigation decision the engine waits for while the shell finds out what
// to answer (asks the user, or the page). The engine takes a decision that
// is let go unanswered as "go ahead"; a held one that goes away unanswered
// is refused instead. Main thread only.

#include <webkit2/webkit2.h>

#include <utility>

#include "shell/gtk/glib/handle.h"

namespace zelvo::shell::gtk {

class HeldDecision {
 public:
  explicit HeldDecision(WebKitPolicyDecision* decision)
      : decision_(GObjectPtr<WebKitPolicyDecision>::ref(decision)) {}
  ~HeldDecision() { ignore(); }
  HeldDecision(HeldDecision&&) noexcept = default;
  HeldDecision& operator=(HeldDecision&& other) noexcept {
    if (this != &other) {
      ignore();
      decision_ = std::move(other.decision_);
    }
    return *this;
  }

  // Answers once; later answers do nothing.
  void use() {
    if (decision_) webkit_policy_decision_use(decision_.get());
    decision_.reset();
  }
  void ignore() {
    if (decision_) webkit_policy_decision_ignore(decision_.get());
    decision_.reset();
  }
  void answer(bool go_ahead) { go_ahead ? use() : ignore(); }

 private:
  GObjectPtr<WebKitPolicyDecision> decision_;
};

}  // namespace zelvo::shell::gtk
