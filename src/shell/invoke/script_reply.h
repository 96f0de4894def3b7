#pragma once

// One pending answer to a page's command call. It answers exactly once: the
// first resolve or reject wins, and if nobody answers before the last owner
// lets go, the call is rejected then. Answers may come from any thread; the
// backend's delivery carries the one answer to the page on its main thread.

#include <functional>
#include <mutex>
#include <string>
#include <string_view>

namespace zelvo::shell {

class ScriptReply {
 public:
  // Hands the answer to the page: `ok` with a JSON value that fulfils its
  // promise, or not `ok` with the text it rejects with. Runs at most once, on
  // the thread that answered.
  using Deliver = std::function<void(bool ok, std::string payload)>;

  // `command` names the call in the rejection of a call nobody answered.
  ScriptReply(std::string command, Deliver deliver);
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
  // Takes the delivery out, so that a second answer finds nothing.
  Deliver take();

  std::string command_;
  mutable std::mutex mutex_;
  Deliver deliver_;
};

// The text a call is rejected with when it ends without an answer.
std::string unanswered_message(std::string_view command);

}  // namespace zelvo::shell
