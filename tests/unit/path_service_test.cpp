/*
 * Checks the path functions directly as text operations, then the service's commands through the
 * registry. The base directories depend on HOME and the XDG variables, so a fixture gives those
 * fixed values and afterwards restores what was there. The other tests need no such set-up. Errors
 * are mostly checked for being present, not for their wording.
 */
#include "shell/services/path_service.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

#include "build_settings.hpp"
#include "platform_service_calls.hpp"

namespace ovra::shell {
namespace {

using testing::ServiceReply;

TEST(PathService, LexicalOperations) {
  struct Case {
    const char* path;
    const char* normal;
    const char* dirname;   // null: fails
    const char* basename;  // null: fails
    const char* extname;   // null: fails
  };
  // normalize_path resolves "." and "..", but dirname works on the text as given:
  // "a/b/../c/./d.txt" normalises to "a/c/d.txt" and yet has the dirname "a/b/../c/.". A trailing
  // slash does not count, the extension is what follows the last dot, and a name that merely
  // starts with a dot has none.
  const Case cases[] = {
      {"/home/user/file.tar.gz", "/home/user/file.tar.gz", "/home/user", "file.tar.gz", "gz"},
      {"a/b/../c/./d.txt", "a/c/d.txt", "a/b/../c/.", "d.txt", "txt"},
      {"/home/user/", "/home/user", "/home", "user", nullptr},
      {"/", "/", nullptr, nullptr, nullptr},
      {"", ".", nullptr, nullptr, nullptr},
      {"file", "file", nullptr, "file", nullptr},
      {".hidden", ".hidden", nullptr, ".hidden", nullptr},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(normalize_path(c.path), c.normal) << c.path;
    // A null `want` means the call must fail. The value is read only after a check, so an
    // unexpected failure is reported instead of dereferenced.
    const auto check = [&](const Result<std::string>& got, const char* want, const char* what) {
      if (want) {
        EXPECT_TRUE(got.ok()) << what << " of '" << c.path << "': " << (got ? "" : got.error());
        if (got) {
          EXPECT_EQ(*got, want) << what << " of '" << c.path << "'";
        }
      } else {
        EXPECT_FALSE(got.ok()) << what << " of '" << c.path << "'";
      }
    };
    check(path_dirname(c.path), c.dirname, "dirname");
    check(path_basename(c.path, std::nullopt), c.basename, "basename");
    check(path_extname(c.path), c.extname, "extname");
  }
  // The extension may be given with or without its dot. One that does not match leaves the name
  // whole.
  EXPECT_EQ(*path_basename("/x/report.pdf", "pdf"), "report");
  EXPECT_EQ(*path_basename("/x/report.pdf", ".pdf"), "report");
  EXPECT_EQ(*path_basename("/x/report.pdf", "txt"), "report.pdf");

  // join treats "/d" as one more part: "/a/b/../c/d" becomes "/a/c/d". resolve starts afresh at an
  // absolute part, so "/c" drops "/a/b" and "d/.." then cancels out.
  EXPECT_EQ(join_paths({"/a", "b/", "../c", "/d"}), "/a/c/d");
  EXPECT_EQ(join_paths({"a", "", "b"}), "a/b");
  EXPECT_EQ(resolve_paths({"/a", "b", "/c", "d/.."}), "/c");
  EXPECT_TRUE(std::filesystem::path(resolve_paths({"x"})).is_absolute());
}

class PathServiceHome : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : names_) {
      // Copies the value, as the pointer may not survive the setenv calls below. A name left out
      // of the map was not set, and TearDown unsets it again.
      if (const char* value = std::getenv(name)) saved_[name] = value;
    }
    setenv("HOME", "/home/tester", 1);
    setenv("XDG_CONFIG_HOME", "/cfg", 1);
    setenv("XDG_DATA_HOME", "/data", 1);
    // Unset on purpose: the cache directory must then fall back to .cache under HOME, and the
    // runtime directory has nothing to fall back to.
    unsetenv("XDG_CACHE_HOME");
    unsetenv("XDG_RUNTIME_DIR");
  }
  void TearDown() override {
    for (const char* name : names_) {
      if (auto it = saved_.find(name); it != saved_.end()) {
        setenv(name, it->second.c_str(), 1);
      } else {
        unsetenv(name);
      }
    }
  }

  ServiceReply resolve(Json args) {
    ServiceReply reply;
    testing::call_service(*service_, "resolve_directory", std::move(args), reply);
    return reply;
  }

  // Made before SetUp runs, so the expected paths come out only if the service reads the
  // environment when a command is called, not when it is created.
  std::unique_ptr<Service> service_ = make_path_service();

 private:
  // Has to name every variable SetUp changes, or the change would leak into later tests.
  static constexpr const char* names_[] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                                           "XDG_RUNTIME_DIR"};
  std::map<std::string, std::string> saved_;
};

TEST_F(PathServiceHome, ResolvesBaseDirectoriesAfterXdg) {
  const std::string id(build::identifier);
  // With the variables from SetUp, 3 gives "/cfg" and 13 the same with the application's
  // identifier added. 16 adds it to the fallback "/home/tester/.cache", and 17 is a "logs" folder
  // within what 14 gives.
  const std::pair<int, std::string> cases[] = {
      {2, "/home/tester/.cache"},
      {3, "/cfg"},
      {4, "/data"},
      {13, "/cfg/" + id},
      {14, "/data/" + id},
      {16, "/home/tester/.cache/" + id},
      {17, "/data/" + id + "/logs"},
      {20, "/data/fonts"},
      {21, "/home/tester"},
  };
  for (const auto& [number, want] : cases) {
    const auto reply = resolve(Json{{"directory", number}});
    ASSERT_TRUE(reply.ok()) << number << ": " << reply.error();
    EXPECT_EQ(reply.value(), want) << number;
  }
  EXPECT_EQ(resolve(Json{{"directory", 14}, {"path", "screens/a.png"}}).value(), "/data/" + id + "/screens/a.png");
  EXPECT_NE(resolve(Json{{"directory", 22}}).error(), "");  // no runtime folder set
  // An unknown number and a name in place of a number must both give an error. error() is "" for a
  // success, so a non-empty text proves the refusal.
  EXPECT_NE(resolve(Json{{"directory", 99}}).error(), "");
  EXPECT_NE(resolve(Json{{"directory", "home"}}).error(), "");
}

TEST(PathService, CommandsReadTheirArguments) {
  auto service = make_path_service();
  ServiceReply reply;
  testing::call_service(*service, "join", Json{{"paths", {"/a", "b"}}}, reply);
  EXPECT_EQ(reply.value(), "/a/b");
  testing::call_service(*service, "is_absolute", Json{{"path", "rel/x"}}, reply);
  EXPECT_EQ(reply.value(), false);
  testing::call_service(*service, "basename", Json{{"path", "/x/y.md"}, {"ext", "md"}}, reply);
  EXPECT_EQ(reply.value(), "y");
  testing::call_service(*service, "dirname", Json{{"path", "/"}}, reply);
  EXPECT_NE(reply.error(), "");
  testing::call_service(*service, "join", Json{{"paths", "not a list"}}, reply);
  // The message must name the argument that has the wrong type.
  EXPECT_NE(reply.error().find("paths"), std::string::npos);
}

}  // namespace
}  // namespace ovra::shell
