/*
 * Gives Handle the matching ref and unref calls for four WebKitGTK types. Because each trait has a
 * ref, these handles can be copied as well as moved, and a pointer that is only borrowed must be
 * wrapped with Handle::ref, since the plain constructor takes over a reference.
 */
#pragma once

// Owning handles for the engine's reference-counted boxed types, in the
// family of glib/handle.h.

#include <webkit2/webkit2.h>

#include "shell/gtk/glib/handle.h"

namespace zelvo::shell::gtk {
namespace handle_traits {

struct UserScript {
  static void ref(WebKitUserScript* script) { webkit_user_script_ref(script); }
  static void release(WebKitUserScript* script) { webkit_user_script_unref(script); }
};

// A signal handler is lent its reply object, so answering after the handler returns takes a
// reference of one's own.
struct ScriptMessageReply {
  static void ref(WebKitScriptMessageReply* reply) { webkit_script_message_reply_ref(reply); }
  static void release(WebKitScriptMessageReply* reply) { webkit_script_message_reply_unref(reply); }
};

// webkit_feature_list_get lends its result, so a feature taken from a list needs Handle::ref.
struct Feature {
  static void ref(WebKitFeature* feature) { webkit_feature_ref(feature); }
  static void release(WebKitFeature* feature) { webkit_feature_unref(feature); }
};

struct FeatureList {
  static void ref(WebKitFeatureList* list) { webkit_feature_list_ref(list); }
  static void release(WebKitFeatureList* list) { webkit_feature_list_unref(list); }
};

}  // namespace handle_traits

using UserScriptPtr = Handle<WebKitUserScript, handle_traits::UserScript>;
using ScriptMessageReplyPtr = Handle<WebKitScriptMessageReply, handle_traits::ScriptMessageReply>;
using FeaturePtr = Handle<WebKitFeature, handle_traits::Feature>;
using FeatureListPtr = Handle<WebKitFeatureList, handle_traits::FeatureList>;

}  // namespace zelvo::shell::gtk
