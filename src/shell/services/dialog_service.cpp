#include "shell/services/dialog_service.hpp"

#include <gtk/gtk.h>

#include "base/callback_guard.hpp"
#include "shell/gobject_ptr.hpp"
#include "shell/signal_connection.hpp"
#include "shell/webkit_window.hpp"

namespace ovra::shell {
namespace {

// The button pressed, by the names the page API answers with.
struct Buttons {
  GtkButtonsType type = GTK_BUTTONS_OK;
  std::string ok = "Ok";  // the text answered for the affirmative button
  std::string cancel = "Cancel";
  std::string ok_label, cancel_label;  // custom labels, shown instead of the stock ones
};

Buttons buttons_of(const Json& args) {
  Buttons buttons;
  const std::string kind =
      args.contains("buttons") && args["buttons"].is_string() ? args["buttons"].get<std::string>() : "";
  if (kind == "OkCancel") {
    buttons.type = GTK_BUTTONS_OK_CANCEL;
  } else if (kind == "YesNo") {
    buttons.type = GTK_BUTTONS_YES_NO;
    buttons.ok = "Yes";
    buttons.cancel = "No";
  }
  buttons.ok_label = args.value("okButtonLabel", "");
  buttons.cancel_label = args.value("cancelButtonLabel", "");
  if (!buttons.cancel_label.empty() && buttons.type == GTK_BUTTONS_OK) buttons.type = GTK_BUTTONS_OK_CANCEL;
  return buttons;
}

GtkMessageType message_type_of(const Json& args) {
  const std::string kind = args.value("kind", "info");
  if (kind == "warning") return GTK_MESSAGE_WARNING;
  if (kind == "error") return GTK_MESSAGE_ERROR;
  return GTK_MESSAGE_INFO;
}

struct PendingMessage {
  Responder responder;
  Buttons buttons;
};

void on_message_response(GtkDialog* dialog, gint response, PendingMessage* pending) {
  guard_callback("answering a message dialog", [&] {
    const bool yes = response == GTK_RESPONSE_OK || response == GTK_RESPONSE_YES;
    pending->responder.resolve(yes ? pending->buttons.ok : pending->buttons.cancel);
  });
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

void show_message(GtkWindow* parent, const Json& args, Responder responder) {
  const std::string message = args.value("message", "");
  const std::string title = args.value("title", "");
  Buttons buttons = buttons_of(args);
  GtkWidget* dialog = gtk_message_dialog_new(parent, GTK_DIALOG_DESTROY_WITH_PARENT, message_type_of(args),
                                             buttons.type, "%s", message.c_str());
  if (!title.empty()) gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
  const auto relabel = [&](int response, const std::string& label) {
    if (label.empty()) return;
    if (GtkWidget* button = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), response)) {
      gtk_button_set_label(GTK_BUTTON(button), label.c_str());
    }
  };
  const bool yes_no = buttons.type == GTK_BUTTONS_YES_NO;
  relabel(yes_no ? GTK_RESPONSE_YES : GTK_RESPONSE_OK, buttons.ok_label);
  relabel(yes_no ? GTK_RESPONSE_NO : GTK_RESPONSE_CANCEL, buttons.cancel_label);
  connect_owned<&on_message_response>(
      GTK_DIALOG(dialog), "response",
      std::make_unique<PendingMessage>(PendingMessage{std::move(responder), std::move(buttons)}));
  gtk_widget_show(dialog);
}

struct PendingFiles {
  Responder responder;
  bool multiple = false;
  GtkFileChooserNative* dialog = nullptr;  // the reference taken at creation, dropped on response
};

Json chosen(GtkFileChooser* chooser, bool multiple) {
  GSList* files = gtk_file_chooser_get_filenames(chooser);
  Json paths = Json::array();
  for (GSList* item = files; item; item = item->next) paths.push_back(static_cast<const char*>(item->data));
  g_slist_free_full(files, g_free);
  if (multiple) return paths;
  return paths.empty() ? Json(nullptr) : paths.front();
}

void on_files_response(GtkNativeDialog* dialog, gint response, PendingFiles* pending) {
  guard_callback("answering a file dialog", [&] {
    pending->responder.resolve(response == GTK_RESPONSE_ACCEPT ? chosen(GTK_FILE_CHOOSER(dialog), pending->multiple)
                                                               : Json(nullptr));
  });
  // Frees the dialog and, with its signal connections, this record.
  g_object_unref(pending->dialog);
}

void add_filters(GtkFileChooser* chooser, const Json& filters) {
  if (!filters.is_array()) return;
  for (const auto& entry : filters) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, entry.value("name", "").c_str());
    for (const auto& ext : entry.value("extensions", Json::array())) {
      if (ext.is_string()) gtk_file_filter_add_pattern(filter, ("*." + ext.get<std::string>()).c_str());
    }
    gtk_file_chooser_add_filter(chooser, filter);  // takes the floating reference
  }
}

void show_chooser(GtkWindow* parent, const Json& options, bool save, Responder responder) {
  const bool directory = !save && options.value("directory", false);
  const GtkFileChooserAction action = save        ? GTK_FILE_CHOOSER_ACTION_SAVE
                                      : directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                                  : GTK_FILE_CHOOSER_ACTION_OPEN;
  const std::string title = options.value("title", "");
  GtkFileChooserNative* dialog =
      gtk_file_chooser_native_new(title.empty() ? nullptr : title.c_str(), parent, action, nullptr, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  const bool multiple = !save && options.value("multiple", false);
  gtk_file_chooser_set_select_multiple(chooser, multiple);
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  add_filters(chooser, options.value("filters", Json::array()));
  const std::string start = options.value("defaultPath", "");
  if (!start.empty()) {
    if (save && !g_file_test(start.c_str(), G_FILE_TEST_IS_DIR)) {
      GCharPtr folder(g_path_get_dirname(start.c_str()));
      GCharPtr name(g_path_get_basename(start.c_str()));
      if (g_path_is_absolute(start.c_str())) gtk_file_chooser_set_current_folder(chooser, folder.get());
      gtk_file_chooser_set_current_name(chooser, name.get());
    } else {
      gtk_file_chooser_set_current_folder(chooser, start.c_str());
    }
  }
  connect_owned<&on_files_response>(
      GTK_NATIVE_DIALOG(dialog), "response",
      std::make_unique<PendingFiles>(PendingFiles{std::move(responder), multiple, dialog}));
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

}  // namespace

void DialogService::declare(ModuleCommands& commands) {
  const auto parent_of = [](AppHandle& app, const CommandCall& call) -> GtkWindow* {
    auto* window = dynamic_cast<WebKitWindow*>(app.window(call.window_label));
    return window ? window->gtk_window() : nullptr;
  };
  const auto options_of = [](const CommandCall& call) {
    const Json& args = call.args();
    return args.contains("options") && args["options"].is_object() ? args["options"] : args;
  };
  commands
      .on("message",
          [=](AppHandle& app, CommandCall& call) { show_message(parent_of(app, call), call.args(), call.responder); })
      .on("open",
          [=](AppHandle& app, CommandCall& call) {
            show_chooser(parent_of(app, call), options_of(call), false, call.responder);
          })
      .on("save", [=](AppHandle& app, CommandCall& call) {
        show_chooser(parent_of(app, call), options_of(call), true, call.responder);
      });
}

std::unique_ptr<Service> make_dialog_service() { return std::make_unique<DialogService>(); }

}  // namespace ovra::shell
