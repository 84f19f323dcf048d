// Typed GObject signal connections. The handler is named at compile time, and its first parameter
// must be the instance's own type and its last the data's: a handler written for another object
// or another owner does not compile (GLib itself takes any function and any pointer). The
// connection is undone when its owner goes, and is a no-op once the instance itself is gone.
#pragma once

#include <glib-object.h>

#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>

namespace ovra::shell {

namespace signal_detail {

template <class F>
struct HandlerParts;

template <class R, class Instance, class... Rest>
struct HandlerParts<R (*)(Instance*, Rest...)> {
  static_assert(sizeof...(Rest) > 0, "a signal handler takes its instance first and its data last");
  using instance = Instance;
  using data = std::tuple_element_t<sizeof...(Rest) - 1, std::tuple<Rest...>>;
};

// A weak reference needs a fixed address for its whole life.
struct WeakInstance {
  explicit WeakInstance(gpointer instance) { g_weak_ref_init(&ref, instance); }
  ~WeakInstance() { g_weak_ref_clear(&ref); }
  WeakInstance(const WeakInstance&) = delete;
  WeakInstance& operator=(const WeakInstance&) = delete;
  GWeakRef ref;
};

template <auto Handler, class Instance, class Data>
constexpr void check_handler() {
  using Parts = HandlerParts<decltype(Handler)>;
  static_assert(std::is_same_v<typename Parts::instance, Instance>,
                "the handler's first parameter is not the type of the instance it is connected to");
  static_assert(std::is_same_v<typename Parts::data, Data*>,
                "the handler's last parameter is not the type of the data it is given");
}

}  // namespace signal_detail

class SignalConnection {
 public:
  SignalConnection() = default;
  SignalConnection(SignalConnection&& other) noexcept
      : instance_(std::move(other.instance_)), id_(std::exchange(other.id_, 0)) {}
  SignalConnection& operator=(SignalConnection&& other) noexcept {
    if (this != &other) {
      disconnect();
      instance_ = std::move(other.instance_);
      id_ = std::exchange(other.id_, 0);
    }
    return *this;
  }
  ~SignalConnection() { disconnect(); }

  // `Handler(instance, <the signal's arguments>..., data)`. Same thread as the instance.
  template <auto Handler, class Instance, class Data>
  static SignalConnection connect(Instance* instance, const char* signal, Data* data) {
    signal_detail::check_handler<Handler, Instance, Data>();
    return SignalConnection(instance, g_signal_connect(instance, signal, G_CALLBACK(Handler), data));
  }

  explicit operator bool() const { return id_ != 0; }

  void disconnect() {
    if (id_ == 0) return;
    if (auto* alive = static_cast<GObject*>(g_weak_ref_get(&instance_->ref))) {
      if (g_signal_handler_is_connected(alive, id_)) g_signal_handler_disconnect(alive, id_);
      g_object_unref(alive);
    }
    instance_.reset();
    id_ = 0;
  }

 private:
  SignalConnection(gpointer instance, gulong id)
      : instance_(std::make_unique<signal_detail::WeakInstance>(instance)), id_(id) {}

  std::unique_ptr<signal_detail::WeakInstance> instance_;
  gulong id_ = 0;
};

// A connection for the instance's whole life that owns its data: the data is freed when the
// instance goes (or the handler is disconnected), never before.
template <auto Handler, class Instance, class Data>
void connect_owned(Instance* instance, const char* signal, std::unique_ptr<Data> data) {
  signal_detail::check_handler<Handler, Instance, Data>();
  g_signal_connect_data(
      instance, signal, G_CALLBACK(Handler), data.release(),
      [](gpointer owned, GClosure*) { std::unique_ptr<Data> drop(static_cast<Data*>(owned)); }, GConnectFlags{});
}

}  // namespace ovra::shell
