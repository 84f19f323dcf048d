// One running instance per user: later launches hand their folder and arguments over to it.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/result.hpp"

namespace ovra::desktop {

// Only launches by the same user are heard.
bool peer_is_heard(uid_t peer_uid);

class SingleInstance {
 public:
  // Called on the main thread with the second launch's arguments and working folder.
  using Callback = std::function<void(std::vector<std::string> args, std::string cwd)>;

  // Becomes the running instance: holds "<identifier>-sim.lock" and listens on
  // "<identifier>-sic.sock" in the runtime folder, on the default main context. When another
  // instance holds the lock, it is handed this launch and the result is empty: the caller
  // ends with exit code 0. Call on the main thread.
  static Result<std::optional<SingleInstance>> acquire(Callback on_second_instance);

  // The folder of the lock and the socket (created when missing): the runtime folder, or a
  // private folder inside it when the runtime folder is shared or another user's files hold
  // the names (said on stderr).
  static Result<std::filesystem::path> folder();

  SingleInstance(SingleInstance&&) noexcept;
  SingleInstance& operator=(SingleInstance&&) noexcept;
  // Stops listening, removes the socket file and releases the lock.
  ~SingleInstance();

 private:
  struct State;
  explicit SingleInstance(std::unique_ptr<State> state);

  std::unique_ptr<State> state_;
};

}  // namespace ovra::desktop
