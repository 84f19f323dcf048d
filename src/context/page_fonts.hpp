// The pages' Latin fonts as fonts of the system. A web font is decoded again by every page that
// loads it, and the web process's glyph caches keep each closed page's copy alive, so every card
// opened and closed left its fonts behind. Fonts that fontconfig finds are decoded once per
// process and shared: the style sheet names these by local() ahead of their files.
#pragma once

#include <filesystem>

#include "base/result.hpp"
#include "context/embedded_assets.hpp"

namespace ovra::context {

// Writes the Latin fonts among `assets` into `folder` (removing fonts of earlier builds there) and,
// beside them, a fontconfig file that reads `system_config` and adds the folder; returns that
// file, for FONTCONFIG_FILE.
Result<std::filesystem::path> write_shared_fonts(const EmbeddedAssetTable& assets, const std::filesystem::path& folder,
                                                 const std::filesystem::path& system_config);

}  // namespace ovra::context
