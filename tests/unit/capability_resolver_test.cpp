// The build-time resolver refuses faulty manifests and capabilities; run against small fixtures.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>

#include "capability_test_paths.hpp"

namespace {

namespace fs = std::filesystem;

class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "ovra-resolver-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

void write(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << text;
}

struct Run {
  int status;
  std::string output;
};

std::string quoted(const std::string& text) { return "'" + text + "'"; }

// Owns a popen'd pipe; close() hands back the exit status.
class Pipe {
 public:
  explicit Pipe(const std::string& command) : file_(::popen(command.c_str(), "r")) {}
  ~Pipe() {
    if (file_ != nullptr) ::pclose(file_);
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  FILE* get() const { return file_; }
  int close() { return ::pclose(std::exchange(file_, nullptr)); }

 private:
  FILE* file_;
};

// Runs the resolver on permissions/, capability.json and hosts.json under `dir`.
Run resolve(const fs::path& dir) {
  const std::string command =
      quoted(std::string(ovra::test::capability::node)) + " " + quoted(std::string(ovra::test::capability::resolver)) +
      " --permissions " + quoted((dir / "permissions").string()) + " --capability " +
      quoted((dir / "capability.json").string()) + " --hosts " + quoted((dir / "hosts.json").string()) + " --out " +
      quoted((dir / "out.cpp").string()) + " 2>&1";
  Pipe pipe(command);
  Run run{-1, {}};
  if (pipe.get() == nullptr) return run;
  std::array<char, 512> chunk{};
  while (std::fgets(chunk.data(), chunk.size(), pipe.get()) != nullptr) run.output += chunk.data();
  run.status = pipe.close();
  return run;
}

const std::string valid_manifest = R"({"key": "demo", "commands": ["ping", "pong"], "default": ["allow-ping"],
  "sets": [{"identifier": "both", "permissions": ["allow-ping", "allow-pong"]}]})";
const std::string valid_capability = R"({"identifier": "t", "windows": ["main"],
  "permissions": ["demo:default", {"identifier": "demo:both", "allow": [{"url": "${api}/*"}]}]})";
const std::string hosts = R"({"api": "http://127.0.0.1:4010"})";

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
  ASSERT_EQ(run.status, 0) << run.output;
  std::ifstream in(dir.path() / "out.cpp");
  const std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(source.find(R"({false, "plugin:demo|ping", "main", "", 0})"), std::string::npos) << source;
  EXPECT_NE(source.find(R"({false, "plugin:demo|ping", "main", "", 1})"), std::string::npos) << source;
  EXPECT_NE(source.find(R"(http://127.0.0.1:4010/*)"), std::string::npos) << source;
}

TEST(CapabilityResolver, FaultsFailTheBuild) {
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
    TempDir dir;
    for (const auto& [file, text] : c.manifests) write(dir.path() / "permissions" / file, text);
    write(dir.path() / "capability.json", c.capability);
    write(dir.path() / "hosts.json", hosts);
    const auto run = resolve(dir.path());
    EXPECT_NE(run.status, 0) << run.output;
    EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
    EXPECT_FALSE(fs::exists(dir.path() / "out.cpp"));
  }
}

}  // namespace
