#pragma once

// Owning handles for what GLib hands out: each frees what it holds when it
// goes away, so product code never calls g_object_unref, g_variant_unref,
// g_bytes_unref, g_error_free or g_free by hand.
//
// One template serves every kind. Its traits say how a thing is released
// and, for reference-counted kinds, how another reference is taken; a handle
// can be copied only when its kind can be shared.

#include <glib-object.h>

#include <concepts>
#include <string>
#include <utility>

namespace zelvo::shell::gtk {

// Whether a pointer handed to a handle already carries a reference that the
// handle takes over, or the handle must take one of its own.
enum class RefMode { Adopt, AddRef };

template <class Traits, class T>
concept SharedKind = requires(T* thing) { Traits::ref(thing); };

template <class T, class Traits>
class Handle {
 public:
  Handle() = default;
  // Takes over the reference (or the allocation) the caller holds: the usual
  // case for *_new() and the functions whose result the caller owns.
  explicit Handle(T* thing, RefMode mode = RefMode::Adopt) : thing_(thing) {
    if (thing_ && mode == RefMode::AddRef) add_ref(thing_);
  }
  ~Handle() { reset(); }

  Handle(const Handle& other)
    requires SharedKind<Traits, T>
      : Handle(other.thing_, RefMode::AddRef) {}
  Handle& operator=(const Handle& other)
    requires SharedKind<Traits, T>
  {
    if (this != &other) Handle(other).swap(*this);
    return *this;
  }
  Handle(Handle&& other) noexcept : thing_(std::exchange(other.thing_, nullptr)) {}
  Handle& operator=(Handle&& other) noexcept {
    if (this != &other) Handle(std::move(other)).swap(*this);
    return *this;
  }

  // A handle that shares `thing` with its current owners.
  static Handle ref(T* thing)
    requires SharedKind<Traits, T>
  {
    return Handle(thing, RefMode::AddRef);
  }

  // Takes ownership of a floating reference (a new GtkWidget or a
  // g_variant_new() value, for example).
  static Handle sink(T* thing)
    requires requires(T* t) { Traits::sink(t); }
  {
    if (thing) Traits::sink(thing);
    return Handle(thing, RefMode::Adopt);
  }

  T* get() const { return thing_; }
  T* operator->() const { return thing_; }
  explicit operator bool() const { return thing_ != nullptr; }

  // Releases what is held and answers the slot for a new one, for functions
  // that hand their result out through a pointer (GError**, gchar**).
  T** out() {
    reset();
    return &thing_;
  }

  // Hands what is held to the caller, who must release it.
  T* release() { return std::exchange(thing_, nullptr); }

  void reset(T* thing = nullptr, RefMode mode = RefMode::Adopt) {
    if (thing && mode == RefMode::AddRef) add_ref(thing);
    T* old = std::exchange(thing_, thing);
    if (old) Traits::release(old);
  }

  void swap(Handle& other) noexcept { std::swap(thing_, other.thing_); }

  // Text handles: the string, or an empty one for null.
  std::string str() const
    requires std::same_as<T, gchar>
  {
    return thing_ ? std::string(thing_) : std::string();
  }

  // Error handles: the error's message, or an empty text for none.
  std::string message() const
    requires std::same_as<T, GError>
  {
    return thing_ && thing_->message ? std::string(thing_->message) : std::string();
  }

 private:
  static void add_ref(T* thing) {
    if constexpr (SharedKind<Traits, T>) Traits::ref(thing);
  }

  T* thing_ = nullptr;
};

namespace handle_traits {

template <class T>
struct GObject {
  static void ref(T* object) { g_object_ref(object); }
  static void sink(T* object) { g_object_ref_sink(object); }
  static void release(T* object) { g_object_unref(object); }
};

struct Variant {
  static void ref(GVariant* value) { g_variant_ref(value); }
  static void sink(GVariant* value) { g_variant_ref_sink(value); }
  static void release(GVariant* value) { g_variant_unref(value); }
};

struct Bytes {
  static void ref(GBytes* bytes) { g_bytes_ref(bytes); }
  static void release(GBytes* bytes) { g_bytes_unref(bytes); }
};

struct Error {
  static void release(GError* error) { g_error_free(error); }
};

struct Text {
  static void release(gchar* text) { g_free(text); }
};

struct TextList {
  static void release(gchar** list) { g_strfreev(list); }
};

struct TypeClass {
  static void ref(GTypeClass* type_class) { g_type_class_ref(G_TYPE_FROM_CLASS(type_class)); }
  static void release(GTypeClass* type_class) { g_type_class_unref(type_class); }
};

}  // namespace handle_traits

template <class T>
using GObjectPtr = Handle<T, handle_traits::GObject<T>>;
using VariantPtr = Handle<GVariant, handle_traits::Variant>;
using BytesPtr = Handle<GBytes, handle_traits::Bytes>;
// Pass `out()` where a GError** is expected.
using GErrorPtr = Handle<GError, handle_traits::Error>;
// A string allocated with g_malloc (g_strdup, g_file_get_path, ...).
using GCharPtr = Handle<gchar, handle_traits::Text>;
// A NULL-terminated array of such strings (g_strsplit, g_key_file_get_keys).
using GStrvPtr = Handle<gchar*, handle_traits::TextList>;
// A type's class, held so that it stays initialised (g_type_class_ref).
using TypeClassPtr = Handle<GTypeClass, handle_traits::TypeClass>;

}  // namespace zelvo::shell::gtk
