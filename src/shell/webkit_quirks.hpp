#pragma once

#include <webkit2/webkit2.h>

namespace ovra::shell {

// WebKitGTK 2.50 holds a page's microphone request until the page is visible and focused, and the
// main page, which records voice questions, is usually hidden in the tray: the request then waits
// for good without failing. Our pages ask for the microphone only while a listening card is open
// (and in the wizard), so they are let through hidden. Delete when WebKit drops the feature.
void let_hidden_pages_open_the_microphone(WebKitSettings* settings);

}  // namespace ovra::shell
