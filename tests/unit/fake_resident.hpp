// Stand-ins for the tray and the global shortcuts in logic tests, and captured process output.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "desktop/tray.hpp"
#include "platform/global_shortcuts.hpp"
#include "platform/portal_shortcuts.hpp"
#include "shell/app_handle.hpp"
#include "shell/command.hpp"

namespace ovra::testing {

// Tests set unreadable or refuse_set to make the matching call fail. They can also change mark
// directly, as a click by the user would.
class FakeCheckItem final : public desktop::TrayCheckItem {
 public:
  explicit FakeCheckItem(bool checked) : mark(checked) {}
  Result<bool> checked() const override {
    if (unreadable) return fail("the mark cannot be read");
    return mark;
  }
  Result<void> set_checked(bool checked) override {
    // A refused change leaves mark as it was, so a test can tell the shown state from the
    // requested one.
    if (refuse_set) return fail("NotFound(\"autostart\")");
    mark = checked;
    return {};
  }
  bool mark;
  bool unreadable = false;
  bool refuse_set = false;
};

// Records the items in the order they were added and keeps the callbacks, so a test can play the
// user's part by calling them.
class FakeTray final : public desktop::Tray {
 public:
  struct Item {
    std::string id, text;
    std::shared_ptr<FakeCheckItem> check;  // null for a plain item
  };

  Result<void> add_item(std::string_view id, std::string_view text) override {
    items.push_back({std::string(id), std::string(text), nullptr});
    return {};
  }
  Result<std::shared_ptr<desktop::TrayCheckItem>> add_check_item(std::string_view id, std::string_view text,
                                                                 bool checked) override {
    // The refusal comes before anything is stored, so items stays unchanged.
    if (refuse_check_item) return fail("menu item could not be created");
    auto item = std::make_shared<FakeCheckItem>(checked);
    // The list and the caller share one object: a change made through either is seen by the other.
    items.push_back({std::string(id), std::string(text), item});
    return std::shared_ptr<desktop::TrayCheckItem>(item);
  }
  Result<void> show(desktop::TrayCallbacks given) override {
    callbacks = std::move(given);
    shown = true;
    return {};
  }

  std::vector<Item> items;
  desktop::TrayCallbacks callbacks;
  bool shown = false;
  bool refuse_check_item = false;
};

class FakeShortcuts final : public platform::GlobalShortcuts {
 public:
  struct Registration {
    platform::ParsedHotkey hotkey;
    Handler handler;
  };

  Result<void> register_shortcut(const platform::ParsedHotkey& hotkey, Handler handler) override {
    // Checked before the duplicate test, so with refuse set even a registered hotkey gets this
    // error. Both failures leave the list unchanged.
    if (refuse) return fail("FailedToRegister(\"" + hotkey.text + " is taken by another application\")");
    if (is_registered(hotkey)) return fail("AlreadyRegistered(\"" + hotkey.text + "\")");
    registered.push_back({hotkey, std::move(handler)});
    return {};
  }
  Result<void> unregister(const platform::ParsedHotkey& hotkey) override {
    for (auto it = registered.begin(); it != registered.end(); ++it) {
      if (it->hotkey == hotkey) {
        // Erasing invalidates the iterator, so the function returns at once instead of going on
        // with the loop.
        registered.erase(it);
        return {};
      }
    }
    return fail("NotRegistered(\"" + hotkey.text + "\")");
  }
  bool is_registered(const platform::ParsedHotkey& hotkey) const override {
    for (const auto& r : registered) {
      // Hotkeys are matched by the equality of ParsedHotkey; the text serves only for messages and
      // texts().
      if (r.hotkey == hotkey) return true;
    }
    return false;
  }

  std::vector<std::string> texts() const {
    std::vector<std::string> out;
    for (const auto& r : registered) out.push_back(r.hotkey.text);
    return out;
  }
  // The index counts in registration order and shifts when an earlier shortcut is unregistered:
  // after the first of two is removed, the second is at 0. An index out of range throws.
  void press(std::size_t index, platform::ShortcutState state = platform::ShortcutState::pressed) {
    registered.at(index).handler(state);
  }

  std::vector<Registration> registered;
  bool refuse = false;
};

// Runs a command body on a JSON argument object; the reply it gave, if any.
template <class Body>
std::optional<shell::ReplyValue> call_body(Body body, shell::AppHandle& app, std::string name, Json args) {
  // The responder shares ownership of this slot, so a body that keeps it and answers after the
  // return still writes to live memory. Such a late answer is not in the returned copy.
  auto reply = std::make_shared<std::optional<shell::ReplyValue>>();
  shell::CommandCall call;
  call.name = std::move(name);
  call.window_label = "main";
  // The text is taken before args is moved into the payload on the next line.
  call.json_text = args.dump();
  call.payload = std::move(args);
  call.responder = shell::Responder([reply](shell::ReplyValue value) { *reply = std::move(value); });
  body(app, call);
  return *reply;
}

// Turns each outcome into one string, so a test can compare a missing reply, an error or a JSON
// value in the same way.
inline std::string reply_text(const std::optional<shell::ReplyValue>& reply) {
  if (!reply) return "<no reply>";
  if (reply->kind == shell::ReplyValue::Kind::error) return "error: " + reply->error;
  return reply->json.dump();
}

// stdout and stderr of the code run between construction and finish().
class CapturedOutput {
 public:
  // GoogleTest allows one capture per stream at a time, so two of these objects must not be active
  // together.
  CapturedOutput() {
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
  }
  // Ends the capture if the test did not, for example after a failed ASSERT, so that later output
  // is printed again.
  ~CapturedOutput() {
    if (!done_) finish();
  }
  void finish() {
    // Text still in the stdio buffers must reach the capture before it is read.
    std::fflush(stdout);
    std::fflush(stderr);
    out = ::testing::internal::GetCapturedStdout();
    err = ::testing::internal::GetCapturedStderr();
    done_ = true;
  }
  std::string out, err;

 private:
  bool done_ = false;
};

}  // namespace ovra::testing
