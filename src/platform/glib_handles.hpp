// Owners of GLib allocations: object references, strings, errors, byte buffers, variants, URIs and
// attached sources.
#pragma once

#include <glib-object.h>

#include "base/handle.hpp"

namespace ovra::platform {

// Takes an attached source off its context as well, so its callback never runs after its owner.
inline void destroy_source(GSource* source) {
  g_source_destroy(source);
  g_source_unref(source);
}

// Owns one reference of a GObject.
template <class T>
using GObjectPtr = Handle<T*, &g_object_unref>;

using GCharPtr = Handle<gchar*, &g_free>;
using GErrorPtr = Handle<GError*, &g_error_free>;
using GBytesPtr = Handle<GBytes*, &g_bytes_unref>;
using GUriPtr = Handle<GUri*, &g_uri_unref>;
using GVariantPtr = Handle<GVariant*, &g_variant_unref>;
using GSourcePtr = Handle<GSource*, &destroy_source>;

}  // namespace ovra::platform
