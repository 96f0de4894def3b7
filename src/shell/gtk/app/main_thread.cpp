#include "shell/gtk/app/main_thread.h"

#include <glib.h>

namespace zelvo::shell::gtk {
namespace {

gboolean drain_once(gpointer data) {
  (*static_cast<std::shared_ptr<MainThread>*>(data))->drain();
  return G_SOURCE_REMOVE;
}

void release_main_thread(gpointer data) { delete static_cast<std::shared_ptr<MainThread>*>(data); }

}  // namespace

MainThread::MainThread() : MainThreadQueue([this] { schedule_drain(); }) {}

void MainThread::schedule_drain() {
  // The source holds the object until it has run; one that is not owned by a
  // shared_ptr is only pointed at.
  std::shared_ptr<MainThread> self = weak_from_this().lock();
  if (!self) self = std::shared_ptr<MainThread>(std::shared_ptr<MainThread>(), this);
  // Always attached to the default context, never run in place:
  // g_main_context_invoke would run it on the calling thread whenever no loop
  // owns the context. The source removes itself once it has run.
  g_idle_add_full(G_PRIORITY_DEFAULT, &drain_once, new std::shared_ptr<MainThread>(std::move(self)),
                  &release_main_thread);
}

}  // namespace zelvo::shell::gtk
