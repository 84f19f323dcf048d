// The show and hide commands of the four overlay windows. They are declared async, so they run on
// the worker pool; they also work when called on the main thread.
#pragma once

#include "shell/app_handle.hpp"
#include "shell/command.hpp"

namespace ovra::overlay {

// Reply null at once; the window is built afterwards by its window task.
void show_input_textarea(shell::AppHandle& app, shell::CommandCall& call);
void show_response_popup(shell::AppHandle& app, shell::CommandCall& call);
void show_listening_popup(shell::AppHandle& app, shell::CommandCall& call);
void show_loading_spinner(shell::AppHandle& app, shell::CommandCall& call);

// Reply null once the close request is on its way (no window is no failure).
void hide_input_textarea(shell::AppHandle& app, shell::CommandCall& call);
void hide_response_popup(shell::AppHandle& app, shell::CommandCall& call);   // then "response-popup-hidden"
void hide_listening_popup(shell::AppHandle& app, shell::CommandCall& call);  // releases Escape first
void hide_loading_spinner(shell::AppHandle& app, shell::CommandCall& call);

}  // namespace ovra::overlay
