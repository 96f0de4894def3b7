#pragma once

// Owning handles for GLib-allocated things: a GObject reference, a GError and
// a g_malloc'd string. Each frees what it holds when it goes away, so product
// code never calls g_object_unref, g_error_free or g_free by hand.

#include <glib-object.h>

#include <string>
#include <utility>

namespace zelvo::shell::gtk {

// Whether a pointer handed to GObjectPtr already carries a reference that the
// handle takes over, or the handle must take one of its own.
enum class RefMode { Adopt, AddRef };

template <class T>
class GObjectPtr {
 public:
  GObjectPtr() = default;
  // Takes over the reference the caller holds (the usual case for *_new()).
  explicit GObjectPtr(T* object, RefMode mode = RefMode::Adopt) : object_(object) {
    if (object_ && mode == RefMode::AddRef) g_object_ref(object_);
  }
  ~GObjectPtr() { reset(); }

  GObjectPtr(const GObjectPtr& other) : GObjectPtr(other.object_, RefMode::AddRef) {}
  GObjectPtr& operator=(const GObjectPtr& other) {
    if (this != &other) GObjectPtr(other).swap(*this);
    return *this;
  }
  GObjectPtr(GObjectPtr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  GObjectPtr& operator=(GObjectPtr&& other) noexcept {
    if (this != &other) GObjectPtr(std::move(other)).swap(*this);
    return *this;
  }

  // A handle that shares `object` with its current owners.
  static GObjectPtr ref(T* object) { return GObjectPtr(object, RefMode::AddRef); }

  // Takes ownership of a floating reference (a new GtkWidget, for example).
  static GObjectPtr sink(T* object) {
    if (object) g_object_ref_sink(object);
    return GObjectPtr(object, RefMode::Adopt);
  }

  T* get() const { return object_; }
  T* operator->() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }

  // Hands the reference to the caller, who must release it.
  T* release() { return std::exchange(object_, nullptr); }

  void reset(T* object = nullptr, RefMode mode = RefMode::Adopt) {
    if (object && mode == RefMode::AddRef) g_object_ref(object);
    T* old = std::exchange(object_, object);
    if (old) g_object_unref(old);
  }

  void swap(GObjectPtr& other) noexcept { std::swap(object_, other.object_); }

 private:
  T* object_ = nullptr;
};

// Owns a GError. Pass `out()` where a GError** is expected.
class GErrorPtr {
 public:
  GErrorPtr() = default;
  explicit GErrorPtr(GError* error) : error_(error) {}
  ~GErrorPtr() { reset(); }
  GErrorPtr(const GErrorPtr&) = delete;
  GErrorPtr& operator=(const GErrorPtr&) = delete;
  GErrorPtr(GErrorPtr&& other) noexcept : error_(std::exchange(other.error_, nullptr)) {}
  GErrorPtr& operator=(GErrorPtr&& other) noexcept {
    if (this != &other) {
      reset();
      error_ = std::exchange(other.error_, nullptr);
    }
    return *this;
  }

  // Clears any error held so far and answers the slot for a new one.
  GError** out() {
    reset();
    return &error_;
  }

  GError* get() const { return error_; }
  GError* operator->() const { return error_; }
  explicit operator bool() const { return error_ != nullptr; }
  std::string message() const { return error_ && error_->message ? error_->message : std::string(); }

  void reset() {
    if (error_) g_error_free(std::exchange(error_, nullptr));
  }

 private:
  GError* error_ = nullptr;
};

// Owns a string allocated with g_malloc (g_strdup, g_file_get_path, ...).
class GCharPtr {
 public:
  GCharPtr() = default;
  explicit GCharPtr(gchar* text) : text_(text) {}
  ~GCharPtr() { g_free(text_); }
  GCharPtr(const GCharPtr&) = delete;
  GCharPtr& operator=(const GCharPtr&) = delete;
  GCharPtr(GCharPtr&& other) noexcept : text_(std::exchange(other.text_, nullptr)) {}
  GCharPtr& operator=(GCharPtr&& other) noexcept {
    if (this != &other) {
      g_free(text_);
      text_ = std::exchange(other.text_, nullptr);
    }
    return *this;
  }

  // Frees any string held so far and answers the slot for a new one.
  gchar** out() {
    g_free(std::exchange(text_, nullptr));
    return &text_;
  }

  gchar* get() const { return text_; }
  explicit operator bool() const { return text_ != nullptr; }
  std::string str() const { return text_ ? std::string(text_) : std::string(); }
  gchar* release() { return std::exchange(text_, nullptr); }

 private:
  gchar* text_ = nullptr;
};

}  // namespace zelvo::shell::gtk
