#include "shell/webkit_quirks.hpp"

#include <string_view>

namespace ovra::shell {

void let_hidden_pages_open_the_microphone(WebKitSettings* settings) {
  constexpr std::string_view focus_feature = "GetUserMediaRequiresFocus";
  WebKitFeatureList* features = webkit_settings_get_all_features();
  for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i) {
    WebKitFeature* feature = webkit_feature_list_get(features, i);
    if (webkit_feature_get_identifier(feature) == focus_feature) {
      webkit_settings_set_feature_enabled(settings, feature, FALSE);
    }
  }
  webkit_feature_list_unref(features);
}

}  // namespace ovra::shell
