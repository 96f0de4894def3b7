// The GLib handle family without a display or a bus: who holds a reference
// after copies, moves and resets, what text and error handles give, that
// main-loop sources go with their owners, and that bus subscriptions and
// object registrations end with theirs (over a peer-to-peer connection).

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/gtk/glib/bus_object_registration.h"
#include "shell/gtk/glib/bus_signal_subscription.h"
#include "shell/gtk/glib/handle.h"
#include "shell/gtk/glib/source.h"

namespace zelvo::shell::gtk {
namespace {

using namespace std::chrono_literals;

// Spins the default main context for `time`, or until `done` holds.
void spin(std::chrono::milliseconds time, const std::function<bool()>& done = [] { return false; }) {
  // `done` is checked before each pass, so a condition that already holds returns without touching
  // the loop; the default one never holds, which makes the call a plain wait of `time`.
  const auto deadline = std::chrono::steady_clock::now() + time;
  while (!done() && std::chrono::steady_clock::now() < deadline) {
    // Iterates without blocking: a blocking pass with no source ready could sleep past the
    // deadline. The 1 ms sleep keeps an idle wait from using a whole core.
    if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(1000);
  }
}

// Counts GLib's criticals and warnings while it lives: a handle that removes
// a source twice, or unrefs what it does not hold, shows up here.
class GLibComplaints {
 public:
  GLibComplaints() {
    for (const char* domain : kDomains) {
      ids_.push_back(g_log_set_handler(domain, GLogLevelFlags(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING), &fail,
                                       nullptr));
    }
  }
  ~GLibComplaints() {
    // GLib removes a handler by domain and id together, so ids_[i] must stay paired with
    // kDomains[i]; the constructor fills ids_ in that order.
    for (size_t i = 0; i < ids_.size(); ++i) g_log_remove_handler(kDomains[i], ids_[i]);
  }
  // A copy would remove the same handler ids a second time.
  GLibComplaints(const GLibComplaints&) = delete;
  GLibComplaints& operator=(const GLibComplaints&) = delete;

 private:
  static constexpr const char* kDomains[] = {"GLib", "GLib-GObject", "GLib-GIO"};
  static void fail(const gchar* domain, GLogLevelFlags, const gchar* message, gpointer) {
    // Non-fatal, so the running case goes on and its own checks still report which step it
    // reached.
    ADD_FAILURE() << domain << ": " << message;
  }
  std::vector<guint> ids_;
};

struct NodeInfoTraits {
  static void release(GDBusNodeInfo* node) { g_dbus_node_info_unref(node); }
};
using NodeInfoPtr = Handle<GDBusNodeInfo, NodeInfoTraits>;

using ObjectPtr = GObjectPtr<GObject>;

TEST(GLibHandles, AnObjectLivesExactlyAsLongAsItsHandles) {
  struct Case {
    const char* name;
    // Acts on the handle that holds the new object's only reference and
    // answers the handles that hold it afterwards.
    std::function<std::vector<ObjectPtr>(ObjectPtr)> act;
    // 0 means the object is already gone when act returns, so the test must not read its count
    // through the raw pointer.
    guint references;  // while those handles live
  };
  const std::vector<Case> cases = {
      {"adopted", [](ObjectPtr p) { return std::vector<ObjectPtr>{std::move(p)}; }, 1},
      {"copied", [](ObjectPtr p) { return std::vector<ObjectPtr>{p, p}; }, 2},
      {"shared with ref()", [](ObjectPtr p) { return std::vector<ObjectPtr>{ObjectPtr::ref(p.get())}; }, 1},
      {"copy-assigned over a handle of another object",
       [](ObjectPtr p) {
         // `other` starts with an object of its own, which the assignment has to let go before
         // sharing p's. Two handles on the watched object remain, hence 2.
         ObjectPtr other(G_OBJECT(g_object_new(G_TYPE_OBJECT, nullptr)));
         other = p;
         return std::vector<ObjectPtr>{p, other};
       },
       2},
      {"moved twice",
       [](ObjectPtr p) {
         ObjectPtr q = std::move(p);
         ObjectPtr r;
         r = std::move(q);
         // The two moved-from handles go into the vector as well: a count of 1 with three handles
         // shows that they hold nothing.
         return std::vector<ObjectPtr>{std::move(r), std::move(p), std::move(q)};
       },
       1},
      {"assigned to itself",
       [](ObjectPtr p) {
         ObjectPtr& same = p;
         // Dropping the old reference before taking the new one would finalize the object here,
         // since this handle holds the only one.
         p = same;
         return std::vector<ObjectPtr>{std::move(p)};
       },
       1},
      {"released and adopted again", [](ObjectPtr p) { return std::vector<ObjectPtr>{ObjectPtr(p.release())}; }, 1},
      {"reset", [](ObjectPtr p) {
         // Drops the only reference, so the object ends inside act and an empty handle is
         // returned.
         p.reset();
         return std::vector<ObjectPtr>{std::move(p)};
       },
       0},
  };
  for (const auto& c : cases) {
    GLibComplaints complaints;
    GObject* object = G_OBJECT(g_object_new(G_TYPE_OBJECT, nullptr));
    int finalized = 0;
    // A weak reference adds nothing to the count; its callback runs when the object is disposed.
    // The counter lives outside the object, so it can still be read once the object is gone.
    g_object_weak_ref(object, [](gpointer count, GObject*) { ++*static_cast<int*>(count); }, &finalized);
    std::vector<ObjectPtr> holders = c.act(ObjectPtr(object));
    if (c.references > 0) {
      EXPECT_EQ(finalized, 0) << c.name;
      // By now the handle passed to act and the temporaries made while building the vector are
      // gone, so the count is exactly what the returned handles hold.
      EXPECT_EQ(g_atomic_int_get(&object->ref_count), c.references) << c.name;
    }
    holders.clear();
    // Exactly 1 in every case: in the reset case the callback ran before the clear, and clearing
    // the empty handle must not add to it.
    EXPECT_EQ(finalized, 1) << c.name;
  }
}

TEST(GLibHandles, SinkTakesTheFloatingReference) {
  GLibComplaints complaints;
  // An initially unowned object starts with a count of 1 that is floating, meaning that nobody
  // owns it yet.
  GObject* unowned = G_OBJECT(g_object_new(G_TYPE_INITIALLY_UNOWNED, nullptr));
  ASSERT_TRUE(g_object_is_floating(unowned));
  ObjectPtr object = ObjectPtr::sink(unowned);
  EXPECT_FALSE(g_object_is_floating(object.get()));
  // Sinking turns the floating reference into an owned one and leaves the count at 1. A handle
  // that added a reference of its own would show 2 and leak the object.
  EXPECT_EQ(g_atomic_int_get(&object->ref_count), 1u);

  VariantPtr value = VariantPtr::sink(g_variant_new_string("x"));
  EXPECT_FALSE(g_variant_is_floating(value.get()));
}

// GVariant has no public reference count to read, so these cases count finalizations through the
// data's destroy notify instead.
TEST(GLibHandles, AVariantIsFreedWithItsLastHandle) {
  struct Case {
    const char* name;
    std::function<std::vector<VariantPtr>(VariantPtr)> act;
  };
  const std::vector<Case> cases = {
      {"adopted", [](VariantPtr v) { return std::vector<VariantPtr>{std::move(v)}; }},
      {"copied", [](VariantPtr v) { return std::vector<VariantPtr>{v, v, v}; }},
      {"moved", [](VariantPtr v) {
         VariantPtr w = std::move(v);
         return std::vector<VariantPtr>{std::move(w), std::move(v)};
       }},
      {"shared with ref()", [](VariantPtr v) { return std::vector<VariantPtr>{VariantPtr::ref(v.get())}; }},
  };
  // Static, because the variant may use these bytes in place until its notify runs. sizeof
  // includes the closing zero that a bytestring ends with: 16 bytes for 15 characters.
  static const char kData[] = "a value's bytes";
  for (const auto& c : cases) {
    GLibComplaints complaints;
    int freed = 0;
    // The data's notify runs when the variant is finalized.
    GVariant* value = g_variant_ref_sink(g_variant_new_from_data(
        G_VARIANT_TYPE_BYTESTRING, kData, sizeof kData, TRUE, [](gpointer count) { ++*static_cast<int*>(count); },
        &freed));
    // The variant's floating reference was sunk above, so the handle adopts one that is already
    // owned.
    std::vector<VariantPtr> holders = c.act(VariantPtr(value));
    EXPECT_EQ(freed, 0) << c.name;
    holders.clear();
    EXPECT_EQ(freed, 1) << c.name;
  }
}

TEST(GLibHandles, TextAndErrorHandlesGiveTheirText) {
  GLibComplaints complaints;
  EXPECT_EQ(GCharPtr(g_strdup("relatório")).str(), "relatório");
  EXPECT_EQ(GCharPtr().str(), "");

  GErrorPtr error;
  EXPECT_EQ(error.message(), "");
  // GLib wants the error slot to be null before it writes, which holds here as the handle is still
  // empty.
  g_set_error_literal(error.out(), G_IO_ERROR, G_IO_ERROR_FAILED, "falhou");
  EXPECT_EQ(error.message(), "falhou");
  // out() frees the error held, so a handle serves call after call.
  GError** slot = error.out();
  EXPECT_EQ(*slot, nullptr);
  EXPECT_EQ(error.message(), "");
  // Writes through the pointer taken earlier: the slot is the handle's own storage, so the new
  // error is owned by `error` at once.
  g_set_error_literal(slot, G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "de novo");
  EXPECT_TRUE(g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_NOT_FOUND));

  GStrvPtr parts(g_strsplit("a,b,c", ",", -1));
  // g_strv_length counts up to the closing null; the limit of -1 lets the split go on to the end,
  // giving "a", "b" and "c".
  ASSERT_EQ(g_strv_length(parts.get()), 3u);
  EXPECT_STREQ(parts.get()[2], "c");
}

// Each case starts a source, may drop its owner at once, and lets the loop run before checking the
// count against its bounds. The owner then goes, and the count must stand still. shared_ptr<void>
// remembers how to destroy the real type, so one table can hold SourceId and both timers.
TEST(GLibHandles, ASourceRunsOnlyWhileItsOwnerLives) {
  struct Case {
    const char* name;
    // Starts a source that counts its runs and answers its owner.
    std::function<std::shared_ptr<void>(int& runs)> start;
    bool drop_at_once;  // the owner goes before the loop runs
    // The bounds tell the kinds apart: 0 to 0 must never run, 1 to 1 exactly once, and 2 to 1000
    // repeats, with the top left loose because the timing varies.
    int min_runs;
    int max_runs;
  };
  // The plus sign turns the lambda into the plain function pointer that g_timeout_add takes. Since
  // it always asks to continue, a source using it ends only when it is removed.
  auto count_and_continue = +[](gpointer runs) -> gboolean {
    ++*static_cast<int*>(runs);
    return G_SOURCE_CONTINUE;
  };
  const std::vector<Case> cases = {
      {"a source id",
       [&](int& runs) { return std::make_shared<SourceId>(g_timeout_add(5, count_and_continue, &runs)); }, true, 0, 0},
      {"a source id, kept",
       [&](int& runs) { return std::make_shared<SourceId>(g_timeout_add(5, count_and_continue, &runs)); }, false, 2,
       1000},
      {"a source id moved into another owner",
       [&](int& runs) {
         // `first` is destroyed when this function returns, so the source keeps running only if
         // the move left `first` without the id.
         SourceId first(g_timeout_add(5, count_and_continue, &runs));
         auto second = std::make_shared<SourceId>();
         *second = std::move(first);
         return second;
       },
       false, 2, 1000},
      {"a one-shot timer",
       [](int& runs) {
         auto timer = std::make_shared<OneShotTimer>();
         timer->start(5ms, [&runs] { ++runs; });
         return timer;
       },
       true, 0, 0},
      {"a one-shot timer, kept: it fires once and is no longer pending",
       [](int& runs) {
         auto timer = std::make_shared<OneShotTimer>();
         // Adds 100 if the timer still counts as pending inside its own task, which breaks the
         // limit of 1. The pointer is raw because a shared one held by the task would keep the
         // timer alive.
         timer->start(5ms, [&runs, timer = timer.get()] { runs += timer->pending() ? 100 : 1; });
         return timer;
       },
       false, 1, 1},
      {"a one-shot timer started again: only the second task runs",
       [](int& runs) {
         auto timer = std::make_shared<OneShotTimer>();
         // Should this replaced task run as well, its 100 would push the total past the limit of
         // 1.
         timer->start(5ms, [&runs] { runs += 100; });
         timer->start(5ms, [&runs] { ++runs; });
         return timer;
       },
       false, 1, 1},
      {"a one-shot timer cancelled",
       [](int& runs) {
         auto timer = std::make_shared<OneShotTimer>();
         timer->start(5ms, [&runs] { ++runs; });
         // The loop does not turn between start and cancel, so the task cannot have run yet.
         timer->cancel();
         return timer;
       },
       false, 0, 0},
      {"a repeating timer",
       [](int& runs) {
         auto timer = std::make_shared<RepeatingTimer>();
         timer->start(5ms, [&runs] { ++runs; });
         return timer;
       },
       true, 0, 0},
      {"a repeating timer, kept",
       [](int& runs) {
         auto timer = std::make_shared<RepeatingTimer>();
         timer->start(5ms, [&runs] { ++runs; });
         return timer;
       },
       false, 2, 1000},
      {"a repeating timer stopped",
       [](int& runs) {
         auto timer = std::make_shared<RepeatingTimer>();
         timer->start(5ms, [&runs] { ++runs; });
         timer->stop();
         return timer;
       },
       false, 0, 0},
  };
  for (const auto& c : cases) {
    GLibComplaints complaints;
    int runs = 0;
    std::shared_ptr<void> owner = c.start(runs);
    if (c.drop_at_once) owner.reset();
    // Long enough for a few runs of a 5 ms timer, and as long as a loaded
    // machine needs to get there.
    spin(c.min_runs > 0 ? 5s : 60ms, [&] { return c.min_runs > 0 && runs >= c.min_runs; });
    // The wait above may end as soon as min_runs is reached. These 30 ms, several periods of a 5
    // ms timer, give a surplus run time to show, such as a one-shot firing twice.
    spin(30ms);
    EXPECT_GE(runs, c.min_runs) << c.name;
    EXPECT_LE(runs, c.max_runs) << c.name;
    // Does nothing where the owner was dropped at once; in the other cases this is the moment the
    // source has to go.
    owner.reset();
    const int runs_before = runs;
    spin(30ms);
    EXPECT_EQ(runs, runs_before) << c.name << ": ran after its owner went";
  }
}

// Two connections joined by a socket pair: each end's signals reach the
// other, with no bus daemon in between.
class PeerConnections : public ::testing::Test {
 protected:
  void SetUp() override {
    int ends[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    GCharPtr guid(g_dbus_generate_guid());
    // End 0 plays the authentication server and end 1 the client. The order matters, as the loop
    // below gives the guid to end 0 only.
    const GDBusConnectionFlags flags[2] = {
        GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_SERVER |
                             G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_ALLOW_ANONYMOUS),
        G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT};
    for (int i = 0; i < 2; ++i) {
      GErrorPtr error;
      GObjectPtr<GSocket> socket(g_socket_new_from_fd(ends[i], error.out()));
      // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs with a
      // missing end.
      ASSERT_TRUE(socket) << error.message();
      GObjectPtr<GSocketConnection> stream(g_socket_connection_factory_create_connection(socket.get()));
      // Both ends authenticate at once, so neither may wait for the other.
      g_dbus_connection_new(
          G_IO_STREAM(stream.get()), i == 0 ? guid.get() : nullptr, flags[i], nullptr, nullptr,
          +[](GObject*, GAsyncResult* result, gpointer slot) {
            // The finish call returns a new reference, which the handle adopts. On failure it
            // returns null, the end stays empty, and the check after the wait reports it.
            static_cast<ObjectPtr*>(slot)->reset(reinterpret_cast<GObject*>(g_dbus_connection_new_finish(result, nullptr)));
          },
          &ends_[i]);
    }
    spin(5s, [this] { return ends_[0] && ends_[1]; });
    ASSERT_TRUE(ends_[0] && ends_[1]) << "the peer connections did not come up";
  }

  // Borrowed: the fixture keeps the reference, so callers must not unref the result.
  GDBusConnection* end(int i) const { return G_DBUS_CONNECTION(ends_[i].get()); }

  // Sends from end 0, so listeners belong on end 1. The floating variant is consumed by the call.
  // ASSERT_TRUE leaves only this helper; the calling test carries on.
  void emit(const char* text) {
    ASSERT_TRUE(g_dbus_connection_emit_signal(end(0), nullptr, "/test", "test.Peer", "Said", g_variant_new("(s)", text),
                                              nullptr));
  }

  ObjectPtr ends_[2];
};

TEST_F(PeerConnections, ASignalSubscriptionDeliversUntilItIsReset) {
  GLibComplaints complaints;
  std::vector<std::string> kept_heard;
  std::vector<std::string> reset_heard;
  // The callback keeps a reference to the vector, so both vectors are declared ahead of the
  // subscriptions and outlive them.
  auto listener = [](std::vector<std::string>& heard) {
    return [&heard](const char* member, GVariant* parameters) {
      const gchar* text = nullptr;
      // The type is checked first, as g_variant_get complains when the format does not fit. "&s"
      // borrows the text from `parameters`, so it is copied into a string before the callback
      // returns.
      if (g_variant_is_of_type(parameters, G_VARIANT_TYPE("(s)"))) g_variant_get(parameters, "(&s)", &text);
      heard.push_back(std::string(member) + " " + (text ? text : "?"));
    };
  };
  const BusSignalMatch match = {.interface = "test.Peer", .member = "Said", .path = "/test"};
  BusSignalSubscription kept(end(1), match, listener(kept_heard));
  BusSignalSubscription reset(end(1), match, listener(reset_heard));
  BusSignalSubscription moved_away(end(1), match, listener(reset_heard));
  // reset_heard is shared by this subscription and `reset`. Two entries after one signal show that
  // the move neither lost the subscription nor doubled it.
  BusSignalSubscription moved_into = std::move(moved_away);

  emit("one");
  spin(5s, [&] { return kept_heard.size() == 1 && reset_heard.size() == 2; });
  EXPECT_EQ(kept_heard, std::vector<std::string>{"Said one"});
  EXPECT_EQ(reset_heard, (std::vector<std::string>{"Said one", "Said one"}));

  reset.reset();
  moved_into.reset();
  emit("two");
  // The kept subscription hearing "two" shows that the signal arrived.
  spin(5s, [&] { return kept_heard.size() == 2; });
  EXPECT_EQ(kept_heard, (std::vector<std::string>{"Said one", "Said two"}));
  // Leaves time for a late delivery to a reset subscription before the count is checked.
  spin(20ms);
  EXPECT_EQ(reset_heard.size(), 2u) << "a reset subscription still delivered";
}

TEST_F(PeerConnections, AnObjectRegistrationAnswersUntilItIsReset) {
  GLibComplaints complaints;
  NodeInfoPtr node(g_dbus_node_info_new_for_xml(
      R"(<node><interface name="test.Echo"><method name="Ping"><arg type="s" direction="out"/></method></interface></node>)",
      nullptr));
  ASSERT_TRUE(node);
  static const GDBusInterfaceVTable vtable = {
      +[](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*,
          GDBusMethodInvocation* invocation, gpointer) {
        // Ends the call and gives up the invocation, so it must not be used afterwards. D-Bus
        // replies are tuples, hence "(s)" for a single string.
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(s)", "pong"));
      },
      nullptr, nullptr, {}};
  BusObjectRegistration registration(
      end(1), g_dbus_connection_register_object(end(1), "/echo", node->interfaces[0], &vtable, nullptr, nullptr,
                                                nullptr));
  ASSERT_TRUE(registration);

  // Asynchronous: the registered object answers from this thread's loop.
  auto ping = [this]() -> std::string {
    // An optional, so that even an empty text counts as an answer and ends the wait.
    std::optional<std::string> answer;
    g_dbus_connection_call(
        end(0), nullptr, "/echo", "test.Echo", "Ping", nullptr, G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NONE, 5000,
        nullptr,
        +[](GObject* source, GAsyncResult* result, gpointer slot) {
          GErrorPtr error;
          VariantPtr reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, error.out()));
          const gchar* text = nullptr;
          // "&s" points into the reply, so the next line copies the text before `reply` is
          // released.
          if (reply) g_variant_get(reply.get(), "(&s)", &text);
          *static_cast<std::optional<std::string>*>(slot) = reply ? std::string(text) : error.message();
        },
        &answer);
    spin(5s, [&] { return answer.has_value(); });
    return answer.value_or("no answer");
  };
  EXPECT_EQ(ping(), "pong");
  registration.reset();
  EXPECT_FALSE(registration);
  // The connection itself is still up, so the call is answered with an error. ping() returns that
  // error's text, and GDBus puts the remote error name in it.
  EXPECT_NE(ping().find("UnknownMethod"), std::string::npos);
}

}  // namespace
}  // namespace zelvo::shell::gtk
