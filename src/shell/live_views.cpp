#include "shell/live_views.hpp"

#include <cstdio>
#include <utility>

namespace ovra::shell {
namespace {

constexpr const char* token_key = "ovra-live-view";

}  // namespace

void LiveViews::Count::changed(int by) {
  alive += by;
  std::fprintf(stderr, "Live web views: %d\n", alive);
}

void LiveViews::track(WebKitWebView* view) {
  // The object's data is released when the view is finalized, not when its widget is destroyed.
  struct Token {
    explicit Token(std::shared_ptr<Count> counted) : count(std::move(counted)) { count->changed(1); }
    Token(const Token&) = delete;
    Token& operator=(const Token&) = delete;
    ~Token() { count->changed(-1); }
    std::shared_ptr<Count> count;
  };
  auto token = std::make_unique<Token>(count_);
  g_object_set_data_full(G_OBJECT(view), token_key, token.release(),
                         [](gpointer data) { std::unique_ptr<Token>(static_cast<Token*>(data)); });
}

}  // namespace ovra::shell
