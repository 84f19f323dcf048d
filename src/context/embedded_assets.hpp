// The page files built into the executable, and how a request path under the application
// origin finds one of them.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "base/json.hpp"
#include "base/result.hpp"
#include "context/embedded_asset_data.hpp"

namespace ovra::context {

// A page file ready to serve.
struct Asset {
  std::string path;  // the entry served, after the fallbacks
  Bytes body;
  std::string_view content_type;
  bool is_html = false;  // HTML responses carry the content-security policy
};

// Read-only view of a sorted asset table; safe to use from any thread at once.
class EmbeddedAssetTable {
 public:
  // `entries` must be sorted by path and outlive the table.
  explicit EmbeddedAssetTable(std::span<const EmbeddedAsset> entries) : entries_(entries) {}
  static EmbeddedAssetTable built_in() { return EmbeddedAssetTable(built_in_assets()); }

  // The entry whose path is exactly `path`, or nullptr.
  const EmbeddedAsset* find(std::string_view path) const;
  std::span<const EmbeddedAsset> entries() const { return entries_; }

  // The file's plain bytes; a stream that does not decode to exactly plain_size bytes is an error.
  static Result<Bytes> decompress(const EmbeddedAsset& entry);

  // The file served for the path of a request URI (no query or fragment): the exact entry, else
  // the path with ".html", with "/index.html", else "/index.html".
  Result<Asset> resolve(std::string_view request_path) const;

 private:
  std::span<const EmbeddedAsset> entries_;
};

// The content type for a file path, by its extension.
std::string_view content_type_for(std::string_view path);

}  // namespace ovra::context
