#pragma once

#include <webkit2/webkit2.h>

namespace ovra::shell {

// WebKitGTK 2.50 holds a page's microphone request until the page is visible and focused, and the
// main page, which records voice questions, is usually hidden in the tray: the request then waits
// for good without failing. Our pages ask for the microphone only while a listening card is open
// (and in the wizard), so they are let through hidden. Delete when WebKit drops the feature.
void let_hidden_pages_open_the_microphone(WebKitSettings* settings);

// WebKitGTK (2.50 of Debian 12 and 2.54 of Debian 13 alike) draws without compositing (no DMA-BUF
// renderer, as under Xvfb or with WEBKIT_DISABLE_DMABUF_RENDERER=1) into a backing store that blends
// every update over the last one instead of replacing it: on a transparent view a card that shrinks
// or moves leaves its earlier frames behind, and translucent parts keep a ghost of what they showed
// before. Only a new backing store, which WebKit makes when the view's size changes, starts clean.
// So once the page's layout has changed and settled, the view is made one pixel shorter and, when
// the web process has drawn that, given its size back. Does nothing where WebKit composites.
// With `trace`, each renewal is said on stderr as "Frames renewed: <page title>".
void renew_transparent_frames_after_changes(WebKitUserContentManager* content, WebKitWebView* view, bool trace);

// Whether WebKit draws a view from a backing store of its own (no DMA-BUF renderer), as above.
bool draws_into_blending_backing_store(WebKitSettings* settings);

// Allocates the view one pixel shorter than it is, which makes WebKit build a new backing store
// once it gets its size back; false, and nothing done, for a view under two pixels high.
bool allocate_one_pixel_short(GtkWidget* view);

// WebKitGTK 2.54 (Debian 13) loses every MessageChannel that a page opened before the network
// process ended: such a channel delivers nothing more, without an error. 2.50 (Debian 12) keeps
// them working but loses a message posted around the end, until the web process has connected to
// a new network process. React schedules its renders over one, so a page whose network process was
// killed runs its scripts but may never render again. React takes setImmediate over its own channel
// when there is one: the pages get one whose jobs wait in the page and whose channel the host opens
// again once the web process has a new network process.
void schedule_page_jobs_over_a_reopenable_channel(WebKitUserContentManager* content);
void reopen_page_job_channel(WebKitWebView* view);

}  // namespace ovra::shell
