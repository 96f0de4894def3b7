#pragma once

// One pending answer to a page's command call. It answers exactly once: the
// first resolve or reject wins, and if nobody answers before the last owner
// lets go, the call is rejected then. Answers may come from any thread; they
// reach the page on the main thread.

#include <webkit2/webkit2.h>

#include <memory>
#include <string>

#include "shell/gtk/gobject_ptr.h"
#include "shell/gtk/main_thread.h"

namespace zelvo::shell::gtk {

struct ScriptMessageReplyUnref {
  void operator()(WebKitScriptMessageReply* reply) const { webkit_script_message_reply_unref(reply); }
};
using ScriptMessageReplyPtr = std::unique_ptr<WebKitScriptMessageReply, ScriptMessageReplyUnref>;

class ScriptReply {
 public:
  ScriptReply(std::shared_ptr<MainThread> main_thread, JSCContext* context, WebKitScriptMessageReply* reply,
              std::string command);
  ~ScriptReply();
  ScriptReply(const ScriptReply&) = delete;
  ScriptReply& operator=(const ScriptReply&) = delete;

  // Fulfils the page's promise with the JSON value.
  void resolve_json(std::string json);
  // Rejects it: a JSON string rejects with that string, any other JSON value
  // with its text.
  void reject_json(std::string json);
  // Rejects it with a plain text.
  void reject_text(std::string text);

  bool answered() const;

 private:
  struct Target {
    GObjectPtr<JSCContext> context;
    ScriptMessageReplyPtr reply;
  };
  // Takes the target out, so that a second answer finds nothing.
  std::unique_ptr<Target> take();
  void send(std::unique_ptr<Target> target, bool ok, std::string payload);

  std::shared_ptr<MainThread> main_thread_;
  std::string command_;
  mutable std::mutex mutex_;
  std::unique_ptr<Target> target_;
};

}  // namespace zelvo::shell::gtk
