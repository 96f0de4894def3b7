/*
 * Finds which window sent a call by asking each candidate page and taking the first boolean true.
 * The pages answer asynchronously and in no fixed order, so the questions share one Search, which
 * counts the missing answers and makes sure found runs once. A failed script counts as a no, so
 * the search still ends.
 */
#include "shell/gtk/channel/invoke_sender.h"

#include <webkit2/webkit2.h>

#include <utility>

#include "shell/gtk/glib/handle.h"
#include "shell/gtk/channel/invoke_channel.h"
#include "shell/gtk/window/web_window.h"

namespace zelvo::shell::gtk {

namespace {

// One search: the candidates still to answer and whom to tell.
struct Search {
  std::function<void(std::shared_ptr<WebWindow>)> found;
  std::size_t unanswered = 0;
  bool done = false;
};

struct Question {
  std::shared_ptr<Search> search;
  // Weak, so that a pending question doesn't keep a closed window alive; a yes from such a window
  // counts as a no.
  std::weak_ptr<WebWindow> window;
};

void on_answer(GObject* view, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Question> question(static_cast<Question*>(data));
  auto& search = *question->search;
  // Counted before the done check and for failures too: with three candidates answering no, no,
  // no, the third brings this to 0 and reports null.
  --search.unanswered;
  GErrorPtr error;
  GObjectPtr<JSCValue> value(webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, error.out()));
  const bool claimed = value && jsc_value_is_boolean(value.get()) && jsc_value_to_boolean(value.get());
  if (search.done) return;
  auto window = question->window.lock();
  if (claimed && window) {
    search.done = true;
    search.found(std::move(window));
  } else if (search.unanswered == 0) {
    search.done = true;
    search.found(nullptr);
  }
}

}  // namespace

void find_invoke_sender(std::vector<std::shared_ptr<WebWindow>> candidates, const std::string& token,
                        std::function<void(std::shared_ptr<WebWindow>)> found) {
  // Both are dereferenced in the loop below, and the count of expected answers must include only
  // pages that are really asked.
  std::erase_if(candidates, [](const auto& window) { return !window || !window->web_view(); });
  if (candidates.size() <= 1) {
    found(candidates.empty() ? nullptr : candidates.front());
    return;
  }
  auto search = std::make_shared<Search>();
  search->found = std::move(found);
  search->unanswered = candidates.size();
  // The token is hexadecimal digits only (split_invoke_token checked it).
  const std::string question = "globalThis.zelvoShellClaim !== undefined && zelvoShellClaim('" + token + "')";
  for (const auto& window : candidates) {
    webkit_web_view_evaluate_javascript(window->web_view(), question.c_str(), -1, kShellScriptWorld, nullptr,
                                        nullptr, &on_answer, new Question{search, window});
  }
}

}  // namespace zelvo::shell::gtk
