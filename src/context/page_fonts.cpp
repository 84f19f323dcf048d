/*
 * Unpacks the embedded fonts that pass a path test into a folder and writes a fontconfig file
 * naming that folder. Font files come first, then stale ones are cleared, and the configuration is
 * written last, so its path is returned only once the fonts are in place. A failure to create the
 * folder, decompress a font or write a file ends the work with an error.
 */
#include "context/page_fonts.hpp"

#include <set>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/file_io.hpp"

namespace ovra::context {
namespace {

namespace fs = std::filesystem;

// The faces that web/src/styles/fonts.css names by local(): one file per family, so that the
// family's name finds exactly that file.
bool is_shared_font(std::string_view path) {
  return path.starts_with("/assets/") && path.ends_with(".woff2") &&
         path.find("-latin-wght-") != std::string_view::npos;
}

// Escapes text for use between tags, where a folder name holding "&" or "<" would otherwise break
// the XML; quotes stay as they are, so the result does not suit attribute values.
std::string xml_text(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// The system configuration is included ahead of the folder and may be absent: ignore_missing lets
// fontconfig carry on without it.
std::string fontconfig_file(const fs::path& folder, const fs::path& system_config) {
  return "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n<fontconfig>\n"
         "  <include ignore_missing=\"yes\">" +
         xml_text(system_config.string()) + "</include>\n  <dir>" + xml_text(folder.string()) +
         "</dir>\n</fontconfig>\n";
}

// Writes `contents` unless the file holds them already (a rewrite would make fontconfig scan the
// folder again).
Result<void> keep_file(const fs::path& path, std::string_view contents) {
  if (auto current = platform::read_file(path, true); current && *current == contents) return {};
  return platform::replace_file_atomically(path, contents, 0644);
}

}  // namespace

Result<fs::path> write_shared_fonts(const EmbeddedAssetTable& assets, const fs::path& folder,
                                    const fs::path& system_config) {
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) return fail("cannot create " + folder.string() + ": " + error.message());
  std::set<std::string> written;
  for (const auto& entry : assets.entries()) {
    if (!is_shared_font(entry.path)) continue;
    auto bytes = EmbeddedAssetTable::decompress(entry);
    if (!bytes) return fail(bytes.error());
    const std::string name = fs::path(entry.path).filename().string();
    auto kept = keep_file(folder / name, std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    if (!kept) return fail(kept.error());
    written.insert(name);
  }
  // Only ".woff2" files that this run did not handle are deleted, so fonts.conf stays; a file that
  // cannot be deleted does not fail the call.
  for (const auto& file : fs::directory_iterator(folder, error)) {
    const std::string name = file.path().filename().string();
    if (name.ends_with(".woff2") && !written.contains(name)) fs::remove(file.path(), error);
  }
  const fs::path config = folder / "fonts.conf";
  auto kept = keep_file(config, fontconfig_file(folder, system_config));
  if (!kept) return fail(kept.error());
  return config;
}

}  // namespace ovra::context
