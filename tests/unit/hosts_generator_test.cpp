// The hosts file of a build is checked before anything is generated from it: a faulty one, or a chat
// host that one of the two allowlists would miss, stops the build with one line naming the fault.
#include <gtest/gtest.h>

#include <string>

#include "capability_test_paths.hpp"
#include "node_script.hpp"

namespace {

using ovra::test::read;
using ovra::test::TempDir;
using ovra::test::write;

// Writes the text as it stands, so a case can also hand over something that is not JSON, then runs
// the script with both paths inside `dir`. The header, if there is one, lands beside the input,
// and the caller must keep `dir` for as long as it reads it.
ovra::test::Run generate(const TempDir& dir, const std::string& hosts) {
  write(dir.path() / "hosts.json", hosts);
  return ovra::test::run_script(
      ovra::test::capability::hosts_generator,
      {"--hosts", (dir.path() / "hosts.json").string(), "--out", (dir.path() / "hosts.hpp").string()});
}

// Four hosts cover the ways to be listed: chat and catalogue share connect-src, fonts is in two
// lists, and metrics is in none but still gets its constant. No host asks for img-src, yet its
// array is expected, with size 0.
TEST(HostsGenerator, WritesOriginsAndTheListsEachHostIsAdmittedTo) {
  TempDir dir;
  const auto run = generate(dir, R"({
    "chat": {"origin": "http://127.0.0.1:4010", "chat": true, "admit": ["connect-src", "http"]},
    "catalogue": {"origin": "https://catalogue.example", "admit": ["connect-src"]},
    "fonts": {"origin": "https://fonts.example:8443", "admit": ["font-src", "style-src"]},
    "metrics": {"origin": "https://metrics.example", "admit": []}
  })");
  // Stops here on failure, since the checks below need a header to read.
  ASSERT_EQ(run.status, 0) << run.output;
  const std::string header = read(dir.path() / "hosts.hpp");
  // Each text is looked for anywhere in the header, so the order of the declarations is free. The
  // order inside an array is not: chat comes before catalogue, as in the input.
  for (const char* line : {
           R"(inline constexpr std::string_view chat = "http://127.0.0.1:4010";)",
           R"(inline constexpr std::string_view metrics = "https://metrics.example";)",
           R"(std::array<std::string_view, 2> connect_src{"http://127.0.0.1:4010", "https://catalogue.example"};)",
           R"(std::array<std::string_view, 1> font_src{"https://fonts.example:8443"};)",
           R"(std::array<std::string_view, 0> img_src{};)",
           R"(std::array<std::string_view, 1> style_src{"https://fonts.example:8443"};)",
       }) {
    EXPECT_NE(header.find(line), std::string::npos) << line << "\n" << header;
  }
}

// Each input carries one fault, so the message can come from that rule alone. The case with
// "chat": "yes" names both connect-src and http for this reason: neither missing-list rule can
// answer in place of the type check.
TEST(HostsGenerator, RefusesAFaultyHostsFile) {
  const struct {
    const char* name;
    const char* hosts;
    const char* message;  // part of the one error line
  } cases[] = {
      {"chat host missing from the HTTP allowlist",
       R"({"chat": {"origin": "https://a.example", "chat": true, "admit": ["connect-src"]}})",
       R"(host "chat" is a chat host but is missing from the HTTP allowlist: add "http" to its "admit")"},
      {"chat host missing from connect-src",
       R"({"chat": {"origin": "https://a.example", "chat": true, "admit": ["http"]}})",
       R"(host "chat" is a chat host but is missing from the page policy's connect-src)"},
      {"the old form, a bare origin", R"({"api": "https://a.example"})",
       R"(host "api": expected {"origin": ..., "admit": [...]})"},
      {"no origin", R"({"api": {"admit": []}})", R"(host "api": "origin" is not an origin)"},
      {"origin with a path", R"({"api": {"origin": "https://a.example/v1", "admit": []}})",
       R"(host "api": "origin" is not an origin)"},
      {"origin with a quote", R"({"api": {"origin": "https://a.example\"", "admit": []}})",
       R"(host "api": "origin" is not an origin)"},
      {"no list", R"({"api": {"origin": "https://a.example"}})", R"(host "api": "admit" must be a list)"},
      {"unknown list", R"({"api": {"origin": "https://a.example", "admit": ["frame-src"]}})",
       R"(host "api": unknown allowlist "frame-src")"},
      {"list named twice", R"({"api": {"origin": "https://a.example", "admit": ["http", "http"]}})",
       R"(host "api": allowlist "http" named twice)"},
      {"chat flag not a boolean",
       R"({"api": {"origin": "https://a.example", "chat": "yes", "admit": ["connect-src", "http"]}})",
       R"(host "api": "chat" must be true or false)"},
      {"unknown field", R"({"api": {"origin": "https://a.example", "admit": [], "scope": "/*"}})",
       R"(host "api": unknown field "scope")"},
      {"key that is no C++ name", R"({"api-v2": {"origin": "https://a.example", "admit": []}})", "bad host key"},
      {"no host", "{}", "no host"},
      {"a list, not an object", "[]", "expected an object of hosts"},
      {"not JSON", R"({"api": )", "hosts.json: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new directory for each case, so a header found below could only come from this run.
    TempDir dir;
    const auto run = generate(dir, c.hosts);
    EXPECT_NE(run.status, 0) << run.output;
    EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
    // The first line break must also be the last character. Empty output would pass here, with
    // npos on both sides, but the message check above has then failed already.
    EXPECT_EQ(run.output.find('\n'), run.output.size() - 1) << "one line: " << run.output;
    // A refused input must leave no header behind that a later build step could pick up.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "hosts.hpp"));
  }
}

}  // namespace
