// Request paths looked up in a small asset table: no crash, and a path that resolves is served
// from an entry of the table with that entry's bytes.
#include <brotli/encode.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "context/embedded_assets.hpp"

namespace {

using ovra::context::EmbeddedAsset;

// Each body differs from the others, so bytes served from the wrong entry show up as a mismatch.
// The paths stand in ascending byte order, which the table built from them keeps.
constexpr std::array<std::pair<std::string_view, std::string_view>, 5> files{{
    {"/assets/app-1a2b.js", "export const app = 1;"},
    {"/assets/style.css", "body{}"},
    {"/docs/index.html", "<!doctype html><p>docs"},
    {"/index.html", "<!doctype html><p>main"},
    {"/settings.html", "<!doctype html><p>settings"},
}};

std::string compressed(std::string_view plain) {
  std::string out(BrotliEncoderMaxCompressedSize(plain.size()), '\0');
  // Goes in as the buffer's capacity and comes back as the number of bytes written, to which the
  // string is then cut.
  std::size_t size = out.size();
  if (!BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, plain.size(),
                             reinterpret_cast<const std::uint8_t*>(plain.data()), &size,
                             reinterpret_cast<std::uint8_t*>(out.data()))) {
    std::abort();
  }
  out.resize(size);
  return out;
}

struct Table {
  std::vector<std::string> streams;
  std::vector<EmbeddedAsset> entries;

  Table() {
    // Every stream is in place before the first entry is made: a later push_back could reallocate
    // the vector and move the strings under an entry that refers to them.
    for (const auto& [path, plain] : files) streams.push_back(compressed(plain));
    for (std::size_t i = 0; i < files.size(); ++i)
      entries.push_back({files[i].first, streams[i], files[i].second.size()});
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Built on the first input and kept, so later inputs skip the compression.
  static const Table table;
  const ovra::context::EmbeddedAssetTable assets(table.entries);
  const std::string_view path(reinterpret_cast<const char*>(data), size);
  (void)ovra::context::content_type_for(path);
  const auto asset = assets.resolve(path);
  if (!asset) return 0;
  // Looked up by the path the answer names, not the one asked for.
  const EmbeddedAsset* entry = assets.find(asset->path);
  if (!entry) std::abort();
  for (const auto& [file_path, plain] : files) {
    if (file_path == entry->path &&
        std::string_view(reinterpret_cast<const char*>(asset->body.data()), asset->body.size()) != plain) {
      std::abort();
    }
  }
  return 0;
}
