/*
 * Carries the documents' reports from the isolated world to a receiver. add_page_call_scripts
 * installs the scripts that post them; each PageCallReports registers one named handler, splits a
 * message into lines and leaves their meaning to its receiver.
 */
#include "shell/gtk/page/page_calls.h"

#include <utility>

#include "shell/gtk/glib/handle.h"
#include "shell/gtk/page/popup_marker.h"
#include "shell/gtk/page/user_scripts.h"
#include "shell_scripts.h"

namespace zelvo::shell::gtk {

void add_page_call_scripts(WebKitUserContentManager* content) {
  add_user_script(content, outside_popups(scripts::page_calls_relay_script), ScriptFrames::All, kPageCallsWorld);
  add_user_script(content, outside_popups(scripts::page_calls_script), ScriptFrames::All);
}

PageCallReports::PageCallReports(WebKitUserContentManager* content, const char* name, Receiver receive)
    : content_(content), name_(name), receive_(std::move(receive)) {
  webkit_user_content_manager_register_script_message_handler_with_reply(content, name, kPageCallsWorld);
  const std::string signal = "script-message-with-reply-received::" + name_;
  connection_ = SignalConnection(content, signal.c_str(), G_CALLBACK(&PageCallReports::on_message), this);
}

PageCallReports::~PageCallReports() {
  connection_.disconnect();
  webkit_user_content_manager_unregister_script_message_handler_in_world(content_, name_.c_str(), kPageCallsWorld);
}

gboolean PageCallReports::on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply*,
                                     gpointer self) {
  // TRUE on every path: a dropped message is claimed like a good one, and no reply is made.
  if (!jsc_value_is_string(message)) return TRUE;
  GCharPtr text(jsc_value_to_string(message));
  if (!text) return TRUE;
  const std::string_view report(text.get());
  if (report.size() > kMaxPageCallReport) return TRUE;
  std::vector<std::string_view> lines;
  // "settled\nx" breaks at 7 and goes on from 8, giving "settled" and "x". A newline at the end
  // adds an empty last line, which matters to receivers that check the number of lines.
  for (size_t start = 0;;) {
    const size_t end = report.find('\n', start);
    lines.push_back(report.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  // The views point into `text`, which is freed on return, so a receiver must copy what it keeps.
  static_cast<PageCallReports*>(self)->receive_(lines);
  return TRUE;
}

}  // namespace zelvo::shell::gtk
