// The page files as the build stored them: the interface of the generated asset data. Kept free
// of heavy includes, since the generated source is compiled again on every page change.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace ovra::context {

// One page file: Brotli-compressed bytes in read-only data.
struct EmbeddedAsset {
  std::string_view path;        // always begins with "/", e.g. "/assets/App-x1.js"
  std::string_view compressed;  // the Brotli stream
  std::size_t plain_size = 0;   // size of the file before compression
};

// The build's table, generated from the page build and sorted by path.
std::span<const EmbeddedAsset> built_in_assets();

}  // namespace ovra::context
