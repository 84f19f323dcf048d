// The build-time resolver refuses faulty manifests and capabilities; run against small fixtures.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "capability_test_paths.hpp"
#include "node_script.hpp"

namespace {

namespace fs = std::filesystem;
using ovra::test::read;
using ovra::test::TempDir;
using ovra::test::write;

// Runs the resolver on permissions/, capability.json and hosts.json under `dir`.
ovra::test::Run resolve(const fs::path& dir) {
  // The permissions argument is a directory of manifests, while the other inputs are single files.
  // The output goes beside them, so a test finds all it needs under one directory.
  return ovra::test::run_script(
      ovra::test::capability::resolver,
      {"--permissions", (dir / "permissions").string(), "--capability", (dir / "capability.json").string(), "--hosts",
       (dir / "hosts.json").string(), "--out", (dir / "out.cpp").string()});
}

// No allow-ping or allow-pong is written out here: the resolver derives an allow- and a deny-
// permission from each command, which is why the default and the set can name them. The duplicate
// cases below rest on the same rule.
const std::string valid_manifest = R"({"key": "demo", "commands": ["ping", "pong"], "default": ["allow-ping"],
  "sets": [{"identifier": "both", "permissions": ["allow-ping", "allow-pong"]}]})";
// Grants ping twice, through demo:default without a scope and through demo:both with one. The
// scope uses both forms of a value: "${api}" is replaced by that host's origin, and "hosts" stands
// for the hosts that admit the named allowlist.
const std::string valid_capability = R"({"identifier": "t", "windows": ["main"],
  "permissions": ["demo:default", {"identifier": "demo:both", "allow": [{"url": "${api}/*"}, {"hosts": "http"}]}]})";
// The two hosts admit different allowlists, so "hosts": "http" must pick files, port 4011, and
// leave out api, port 4010, which the capability reaches by name.
const std::string hosts = R"({"api": {"origin": "http://127.0.0.1:4010", "admit": ["connect-src"]},
  "files": {"origin": "http://127.0.0.1:4011", "admit": ["http"]}})";

// One faulty input and the text its refusal must contain. The hosts are the same for each case, so
// the fault lies in the manifests or in the capability.
struct FaultCase {
  const char* name;
  std::map<std::string, std::string> manifests;  // file name → text
  std::string capability;
  const char* message;  // part of the one error line
};

TEST(CapabilityResolver, ValidFixtureResolves) {
  TempDir dir;
  write(dir.path() / "permissions/demo.json", valid_manifest);
  write(dir.path() / "capability.json", valid_capability);
  write(dir.path() / "hosts.json", hosts);
  const auto run = resolve(dir.path());
  // Stops here on failure, since the generated source is read next.
  ASSERT_EQ(run.status, 0) << run.output;
  const std::string source = read(dir.path() / "out.cpp");
  // Two rows for ping: the one ending in 0 comes from the unscoped demo:default, the one ending in
  // 1 from demo:both with its scope.
  EXPECT_NE(source.find(R"({false, "plugin:demo|ping", "main", "", 0})"), std::string::npos) << source;
  EXPECT_NE(source.find(R"({false, "plugin:demo|ping", "main", "", 1})"), std::string::npos) << source;
  // The scope is JSON inside a C++ string literal, so its quotes are escaped in the generated
  // source and the raw string here has to contain the backslashes.
  EXPECT_NE(source.find(R"([{\"url\":\"http://127.0.0.1:4010/*\"},{\"url\":\"http://127.0.0.1:4011/*\"}])"),
            std::string::npos)
      << source;
}

TEST(CapabilityResolver, FaultsFailTheBuild) {
  // Several of the faulty manifests also lack the set demo:both that valid_capability grants.
  // Their own fault has to be reported before the grants are looked up, or the message would be a
  // different one.
  const FaultCase cases[] = {
      {"bad identifier",
       {{"demo.json", R"({"key": "demo", "commands": [], "default": [],
          "permissions": [{"identifier": "Allow_Ping", "allow": ["ping"]}]})"}},
       valid_capability,
       "bad identifier"},
      {"bad command",
       {{"demo.json", R"({"key": "demo", "commands": ["Ping"], "default": []})"}},
       valid_capability,
       "bad command"},
      {"bad manifest key",
       {{"demo.json", R"({"key": "Demo!", "commands": [], "default": []})"}},
       valid_capability,
       "bad manifest key"},
      {"duplicate identifier",
       {{"demo.json", R"({"key": "demo", "commands": ["ping"], "default": [],
          "permissions": [{"identifier": "allow-ping", "allow": ["ping"]}]})"}},
       valid_capability,
       "duplicate identifier \"allow-ping\""},
      {"set named like a permission",
       {{"demo.json", R"({"key": "demo", "commands": ["ping"], "default": [],
          "sets": [{"identifier": "deny-ping", "permissions": ["allow-ping"]}]})"}},
       valid_capability,
       "duplicate identifier \"deny-ping\""},
      {"duplicate manifest key",
       {{"a.json", valid_manifest}, {"b.json", valid_manifest}},
       valid_capability,
       "duplicate manifest key \"demo\""},
      {"cycle",
       {{"demo.json", R"({"key": "demo", "commands": ["ping"], "default": ["a"],
          "sets": [{"identifier": "a", "permissions": ["b"]}, {"identifier": "b", "permissions": ["allow-ping", "a"]}]})"}},
       valid_capability,
       "cycle among permission sets"},
      {"cycle through another manifest",
       {{"a.json", R"({"key": "one", "commands": [], "default": ["two:default"]})"},
        {"b.json", R"({"key": "two", "commands": [], "default": ["one:default"]})"}},
       R"({"identifier": "t", "windows": ["main"], "permissions": ["one:default"]})",
       "cycle among permission sets"},
      {"unknown member",
       {{"demo.json", R"({"key": "demo", "commands": ["ping"], "default": ["allow-pung"]})"}},
       valid_capability,
       "names nothing in manifest \"demo\""},
      {"unknown grant",
       {{"demo.json", valid_manifest}},
       R"({"identifier": "t", "windows": ["main"], "permissions": ["demo:allow-pang"]})",
       "names nothing"},
      {"unknown manifest",
       {{"demo.json", valid_manifest}},
       R"({"identifier": "t", "windows": ["main"], "permissions": ["other:default"]})",
       "names no manifest \"other\""},
      {"unknown host",
       {{"demo.json", valid_manifest}},
       R"({"identifier": "t", "windows": ["main"], "permissions": [{"identifier": "demo:both", "allow": [{"url": "${nowhere}/*"}]}]})",
       "unknown host \"nowhere\""},
      {"unknown allowlist",
       {{"demo.json", valid_manifest}},
       R"({"identifier": "t", "windows": ["main"], "permissions": [{"identifier": "demo:both", "allow": [{"hosts": "frame-src"}]}]})",
       "unknown allowlist \"frame-src\""},
      {"unknown field",
       {{"demo.json", R"({"key": "demo", "commands": [], "default": [], "extra": 1})"}},
       valid_capability,
       "unknown field \"extra\""},
      {"no window",
       {{"demo.json", valid_manifest}},
       R"({"identifier": "t", "windows": [], "permissions": ["demo:default"]})",
       "no window or webview label"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh directory for each case keeps the manifests of one case out of the next and ensures
    // that an out.cpp found below was written by this run.
    TempDir dir;
    for (const auto& [file, text] : c.manifests) write(dir.path() / "permissions" / file, text);
    write(dir.path() / "capability.json", c.capability);
    write(dir.path() / "hosts.json", hosts);
    const auto run = resolve(dir.path());
    EXPECT_NE(run.status, 0) << run.output;
    EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
    // A refusal must leave no source behind that a later build step could compile.
    EXPECT_FALSE(fs::exists(dir.path() / "out.cpp"));
  }
}

}  // namespace
