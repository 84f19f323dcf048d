/*
 * Serves page files from the compressed table built into the program. A request path is decoded
 * and expanded into a few candidate entry paths; the first one in the table is decompressed in
 * full and returned with its content type. Since the last candidate is the index page, an unknown
 * path gets that page rather than an error. Lookup is a binary search, so the table must be sorted
 * by path.
 */
#include "context/embedded_assets.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace ovra::context {
namespace {

using DecoderPtr = std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)>;

// Returns -1 for a character that is not a hex digit, which the caller must test before combining
// digits.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Nothing for a malformed escape or an encoded NUL: such a path names no file.
std::optional<std::string> percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '%') {
      // Both digits must lie inside the text: "%4" at the end is refused here.
      if (i + 2 >= text.size()) return std::nullopt;
      const int high = hex_value(text[i + 1]);
      const int low = hex_value(text[i + 2]);
      if (high < 0 || low < 0) return std::nullopt;
      // "%41" gives 4 * 16 + 1 = 65, the letter "A". Decoding is done once, so "%2541" becomes
      // "%41" and stays so.
      c = static_cast<char>(high * 16 + low);
      i += 2;
    }
    if (c == '\0') return std::nullopt;
    out += c;
  }
  return out;
}

// The entry paths tried for a request path, in order; the last is always "/index.html".
std::vector<std::string> candidate_paths(std::string_view request_path) {
  // Drops one trailing slash, so "/docs/" is looked up like "/docs", and "/" becomes empty and
  // then the index page.
  if (request_path.ends_with('/')) request_path.remove_suffix(1);
  const auto decoded = percent_decode(request_path);
  if (!decoded) return {"/index.html"};
  std::string_view path = *decoded;
  if (path.starts_with('/')) path.remove_prefix(1);
  if (path.empty()) path = "index.html";
  const std::string key = "/" + std::string(path);
  // "/docs" tries "/docs", "/docs.html", "/docs/index.html" and then "/index.html", so an exact
  // file wins over a page of the same name.
  return {key, key + ".html", key + "/index.html", "/index.html"};
}

// Only the text is folded to lower case, and only for ASCII letters, so the suffix must be given
// in lower case.
bool ends_with_ignoring_case(std::string_view text, std::string_view suffix) {
  if (text.size() < suffix.size()) return false;
  return std::ranges::equal(text.substr(text.size() - suffix.size()), suffix,
                            [](char a, char b) { return (a >= 'A' && a <= 'Z' ? a - 'A' + 'a' : a) == b; });
}

}  // namespace

const EmbeddedAsset* EmbeddedAssetTable::find(std::string_view path) const {
  const auto it = std::ranges::lower_bound(entries_, path, {}, &EmbeddedAsset::path);
  // The lower bound is the first entry not less than the path, which may be a different file or
  // the end, hence both tests.
  return it != entries_.end() && it->path == path ? &*it : nullptr;
}

Result<Bytes> EmbeddedAssetTable::decompress(const EmbeddedAsset& entry) {
  DecoderPtr decoder(BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
  if (!decoder) return fail("Failed to decompress asset " + std::string(entry.path) + ": out of memory");

  // One byte of headroom tells a stream longer than the stored size from an exact one.
  Bytes out(entry.plain_size + 1);
  auto* next_in = reinterpret_cast<const std::uint8_t*>(entry.compressed.data());
  std::size_t available_in = entry.compressed.size();
  std::uint8_t* next_out = out.data();
  std::size_t available_out = out.size();
  const auto result =
      BrotliDecoderDecompressStream(decoder.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
  const std::size_t decoded = out.size() - available_out;
  // For a stored size of 100 the buffer holds 101 bytes. A stream of 101 decodes successfully but
  // fails the size test, and a longer one stops with the buffer full. Input left over after a
  // complete stream is refused as well.
  if (result != BROTLI_DECODER_RESULT_SUCCESS || available_in != 0 || decoded != entry.plain_size) {
    const std::string reason =
        result == BROTLI_DECODER_RESULT_ERROR              ? "corrupt stream"
        : result == BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT ? "truncated stream"
        : decoded != entry.plain_size || result != BROTLI_DECODER_RESULT_SUCCESS
            ? "decoded size differs from the stored " + std::to_string(entry.plain_size) + " bytes"
            : "bytes after the end of the stream";
    return fail("Failed to decompress asset " + std::string(entry.path) + ": " + reason);
  }
  // Drops the headroom byte, so the body has exactly the stored size.
  out.resize(entry.plain_size);
  return out;
}

Result<Asset> EmbeddedAssetTable::resolve(std::string_view request_path) const {
  for (const auto& candidate : candidate_paths(request_path)) {
    const EmbeddedAsset* entry = find(candidate);
    if (!entry) continue;
    auto body = decompress(*entry);
    // A damaged entry ends the search with its error; the later candidates are not tried in its
    // place.
    if (!body) return Error{body.error()};
    return Asset{std::string(entry->path), std::move(body).value(), content_type_for(entry->path),
                 ends_with_ignoring_case(entry->path, ".html")};
  }
  return fail("Asset table has no /index.html");
}

// The extension is compared without regard to case, and an unlisted one gets the generic binary
// type. The returned view refers to static text, so it stays valid after the call.
std::string_view content_type_for(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 11> types{{
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript"},
      {".css", "text/css"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".webp", "image/webp"},
      {".json", "application/json"},
      {".woff2", "font/woff2"},
      {".ico", "image/x-icon"},
      {".mp3", "audio/mpeg"},
      {".wav", "audio/wav"},
  }};
  for (const auto& [extension, type] : types) {
    if (ends_with_ignoring_case(path, extension)) return type;
  }
  return "application/octet-stream";
}

}  // namespace ovra::context
