#include "shell/gtk/glib/bus_value_watch.h"

#include <algorithm>
#include <utility>

namespace zelvo::shell::gtk {
namespace {

constexpr int kReadTimeoutMs = 5000;

bool is_unknown_method(const GError* error) {
  if (!g_dbus_error_is_remote_error(error)) return false;
  GCharPtr name(g_dbus_error_get_remote_error(error));
  return g_strcmp0(name.get(), "org.freedesktop.DBus.Error.UnknownMethod") == 0 ||
         g_strcmp0(name.get(), "org.freedesktop.DBus.Error.UnknownInterface") == 0;
}

// Readers wrap the value in at most this many variants: a property `Get`
// in one, the settings portal's old `Read` in two.
constexpr int kMaxWrapping = 2;

// The reply's one value with the variants around it taken off, or null for a
// reply of another shape (a value wrapped deeper than any reader wraps it
// included).
VariantPtr single_value(GVariant* reply) {
  if (!g_variant_is_of_type(reply, G_VARIANT_TYPE_TUPLE) || g_variant_n_children(reply) != 1) return {};
  VariantPtr value(g_variant_get_child_value(reply, 0));
  for (int unwrapped = 0; g_variant_is_of_type(value.get(), G_VARIANT_TYPE_VARIANT); ++unwrapped) {
    if (unwrapped == kMaxWrapping) return {};
    value = VariantPtr(g_variant_get_variant(value.get()));
  }
  return value;
}

}  // namespace

BusValueWatch::BusValueWatch(GDBusConnection* bus, BusValueSource source, const std::vector<BusChangeSignal>& changes,
                             Callback on_value)
    : bus_(GObjectPtr<GDBusConnection>::ref(bus)),
      source_(std::move(source)),
      parameters_(VariantPtr::sink(std::exchange(source_.parameters, nullptr))),
      on_value_(std::move(on_value)) {
  if (!bus_ || source_.methods.empty()) return;
  for (const auto& change : changes) {
    BusSignalMatch match{.sender = source_.name.c_str(),
                         .interface = change.interface.c_str(),
                         .member = change.member.c_str(),
                         .path = source_.path.c_str(),
                         .arg0 = change.arg0.empty() ? nullptr : change.arg0.c_str()};
    subscriptions_.emplace_back(bus_.get(), match, [this](const char*, GVariant*) { read(); });
  }
  name_watch_ = BusNameWatch(
      bus_.get(), source_.name.c_str(),
      [this](const std::string&) {
        present_ = true;
        method_ = 0;
        read();
      },
      [this] {
        present_ = false;
        if (call_) g_cancellable_cancel(call_.get());
        spacing_.cancel();
        reading_ = false;
        read_again_ = false;
        deliver(nullptr);
      });
}

BusValueWatch::~BusValueWatch() {
  if (call_) g_cancellable_cancel(call_.get());
}

void BusValueWatch::read() {
  // A peer that knows none of the methods is not asked again until it
  // leaves and comes back.
  if (!present_ || method_ >= source_.methods.size()) return;
  if (reading_ || spacing_.pending()) {
    read_again_ = true;
    return;
  }
  const auto next = last_start_ + kReadSpacing;
  if (std::chrono::steady_clock::now() < next) {
    read_again_ = true;
    read_later();
    return;
  }
  start_call();
}

void BusValueWatch::read_later() {
  const auto wait = std::chrono::ceil<std::chrono::milliseconds>(last_start_ + kReadSpacing -
                                                                 std::chrono::steady_clock::now());
  spacing_.start(std::max(wait, std::chrono::milliseconds(0)), [this] {
    if (std::exchange(read_again_, false)) read();
  });
}

void BusValueWatch::start_call() {
  reading_ = true;
  last_start_ = std::chrono::steady_clock::now();
  call_ = GObjectPtr<GCancellable>(g_cancellable_new());
  g_dbus_connection_call(bus_.get(), source_.name.c_str(), source_.path.c_str(), source_.interface.c_str(),
                         source_.methods[method_].c_str(), parameters_.get(), nullptr,
                         G_DBUS_CALL_FLAGS_NO_AUTO_START, kReadTimeoutMs, call_.get(), &BusValueWatch::on_reply,
                         this);
}

void BusValueWatch::on_reply(GObject* bus, GAsyncResult* result, gpointer self) {
  GErrorPtr error;
  VariantPtr reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, error.out()));
  // A cancelled call belongs to a watch that moved on, or is gone: `self`
  // may no longer exist.
  if (!reply && g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED)) return;
  auto* watch = static_cast<BusValueWatch*>(self);
  watch->reading_ = false;
  if (!reply && is_unknown_method(error.get())) {
    if (++watch->method_ < watch->source_.methods.size()) {
      watch->start_call();
      return;
    }
    watch->read_again_ = false;
  }
  VariantPtr value = reply ? single_value(reply.get()) : VariantPtr();
  if (watch->read_again_) watch->read_later();
  watch->deliver(value.get());
}

void BusValueWatch::deliver(GVariant* value) {
  if (on_value_) on_value_(value);
}

}  // namespace zelvo::shell::gtk
