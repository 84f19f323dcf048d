// The libsoup session behind the pages' HTTP requests.
#pragma once

#include <gio/gio.h>
#include <libsoup/soup.h>

#include "shell/gobject_ptr.hpp"

namespace ovra::shell {

// System proxy settings (GIO's default resolver) and, with no `tls_database`, the system CA
// store through glib-networking; only tests pass a database of their own. No I/O timeout: a
// model may think for minutes before its first byte, and the page aborts when it gives up.
// Bound to the calling thread's main context.
GObjectPtr<SoupSession> make_http_session(GTlsDatabase* tls_database = nullptr);

}  // namespace ovra::shell
