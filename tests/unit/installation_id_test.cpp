#include "desktop/installation_id.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string_view>

#include "desktop_test_env.hpp"

namespace ovra::desktop {
namespace {

namespace fs = std::filesystem;
using test::ScopedEnv;
using test::TempDir;

// Lower-case "xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx", y one of 8, 9, a, b.
bool is_uuid_v4(const std::string& id) {
  if (id.size() != 36 || id[14] != '4' || std::string_view("89ab").find(id[19]) == std::string_view::npos) {
    return false;
  }
  for (std::size_t i = 0; i < id.size(); ++i) {
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash ? id[i] != '-' : std::string_view("0123456789abcdef").find(id[i]) == std::string_view::npos) {
      return false;
    }
  }
  return true;
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

void write_file(const fs::path& path, const std::string& content) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

class InstallationIdTest : public ::testing::Test {
 protected:
  TempDir home;
  ScopedEnv config{"XDG_CONFIG_HOME", home.path().string()};
  fs::path id_file = home.path() / "ovra" / "analytics_id";
};

TEST_F(InstallationIdTest, CreatesAnIdAndReusesIt) {
  const std::string id = analytics_distinct_id();
  EXPECT_TRUE(is_uuid_v4(id)) << id;
  EXPECT_EQ(read_file(id_file), id);  // no line break after it
  EXPECT_EQ(analytics_distinct_id(), id);
}

TEST_F(InstallationIdTest, StoredIdIsTrimmedAndLeftAsItIs) {
  struct Case {
    const char* stored;
    const char* id;
  };
  const Case cases[] = {
      {"  1b4e28ba-2fa1-11d2-883f-0016d3cca427 \n", "1b4e28ba-2fa1-11d2-883f-0016d3cca427"},
      {"\xC2\xA0id\xE3\x80\x80\r\n", "id"},  // no-break and ideographic spaces
      {" \t\n", ""},                         // only white space: an empty id, not a new one
  };
  for (const Case& c : cases) {
    write_file(id_file, c.stored);
    EXPECT_EQ(analytics_distinct_id(), c.id) << c.stored;
    EXPECT_EQ(read_file(id_file), c.stored);
  }
}

TEST_F(InstallationIdTest, UnreadableIdIsReplaced) {
  write_file(id_file, "\xFF\xFE not utf-8");
  const std::string id = analytics_distinct_id();
  EXPECT_TRUE(is_uuid_v4(id)) << id;
  EXPECT_EQ(read_file(id_file), id);
}

TEST_F(InstallationIdTest, IdThatCannotBeStoredIsNewEachTime) {
  // Both hold as root too: a file where the folder should be, a folder where the file should be.
  const std::function<void()> blockers[] = {
      [&] { write_file(home.path() / "ovra", "not a folder"); },
      [&] { fs::create_directories(id_file); },
  };
  for (const auto& block : blockers) {
    fs::remove_all(home.path() / "ovra");
    block();
    const std::string first = analytics_distinct_id();
    const std::string second = analytics_distinct_id();
    EXPECT_TRUE(is_uuid_v4(first)) << first;
    EXPECT_TRUE(is_uuid_v4(second)) << second;
    EXPECT_NE(first, second);
  }
}

TEST(InstallationIdDeathTest, NoConfigFolderEndsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ScopedEnv config("XDG_CONFIG_HOME", std::nullopt);
  ScopedEnv home("HOME", std::nullopt);
  EXPECT_EXIT(analytics_distinct_id(), ::testing::ExitedWithCode(101), "Failed to get config directory");
}

}  // namespace
}  // namespace ovra::desktop
