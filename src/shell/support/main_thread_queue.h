#pragma once

// The one place where work is carried over to the thread that runs the event
// loop. A call made on that thread runs at once; a call from any other thread
// is queued, run on the main thread in the order sent, and the caller waits
// for its answer. Once the loop has ended the queue is closed: waiting callers
// and later calls get an error at once instead of waiting forever. It is also
// where objects of the main thread that another thread lets go of are
// destroyed (finalize).
//
// The queue knows no event loop. The backend gives it a wake-up: called, from
// any thread, when queued work waits and no drain is due yet, it arranges for
// drain() to run on the main thread soon (an idle source, a posted event).

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/result.h"

namespace zelvo::shell {

inline constexpr const char* kLoopEndedMessage = "the application's event loop has ended";

class MainThreadQueue {
 public:
  using WakeUp = std::function<void()>;

  // The calling thread becomes the main thread.
  explicit MainThreadQueue(WakeUp wake_up);
  // On the main thread, runs the finalizers that came after close(); on any
  // other they are dropped unrun: an object leaked at the end of the process
  // is better than one destroyed on the wrong thread.
  ~MainThreadQueue();
  MainThreadQueue(const MainThreadQueue&) = delete;
  MainThreadQueue& operator=(const MainThreadQueue&) = delete;

  bool is_current() const { return std::this_thread::get_id() == owner_; }

  // Runs `task` on the main thread and answers its result; `task` must return
  // a zelvo::Result. Waits when called from another thread.
  template <class F>
  auto call(F&& task) -> std::invoke_result_t<F&> {
    using R = std::invoke_result_t<F&>;
    if (is_current()) return task();

    struct Slot {
      std::mutex mutex;
      std::condition_variable done;
      std::optional<R> answer;
    };
    auto slot = std::make_shared<Slot>();
    auto finish = [slot](R answer) {
      std::lock_guard lock(slot->mutex);
      slot->answer.emplace(std::move(answer));
      slot->done.notify_all();
    };
    bool queued = enqueue([task = std::forward<F>(task), finish]() mutable { finish(task()); },
                          [finish]() { finish(R(make_error(kLoopEndedMessage))); });
    if (!queued) return R(make_error(kLoopEndedMessage));

    std::unique_lock lock(slot->mutex);
    slot->done.wait(lock, [&] { return slot->answer.has_value(); });
    return std::move(*slot->answer);
  }

  // Runs `task` on the main thread without waiting for it: at once on the
  // main thread, queued otherwise. Answers false when the loop has ended and
  // the task was dropped.
  bool post(std::function<void()> task);

  // Like post(), but always queued, even from the main thread: for work that
  // must not run inside the current callback.
  bool post_later(std::function<void()> task);

  // Runs `finalizer`, which destroys objects of the main thread, there: at
  // once on the main thread, queued from another one. Once the queue is
  // closed, a finalizer from another thread waits for finalize_leftovers().
  void finalize(std::function<void()> finalizer);

  // Runs the finalizers that came after close(). Main thread only.
  void finalize_leftovers();

  // Ends the queue: pending calls are answered with an error, later ones are
  // refused. Main thread only.
  void close();

  // Runs the queued tasks in the order sent, also those queued while it runs,
  // until none is left. Main thread only: the wake-up leads here.
  void drain();

 private:
  struct Task {
    std::function<void()> run;
    std::function<void()> cancel;
  };

  bool enqueue(std::function<void()> run, std::function<void()> cancel);

  WakeUp wake_up_;
  std::thread::id owner_;
  std::mutex mutex_;
  std::deque<Task> queue_;
  std::vector<std::function<void()>> leftover_finalizers_;
  bool drain_due_ = false;
  bool closed_ = false;
};

}  // namespace zelvo::shell
