// config.json in a temporary home: load, save, update and the report, with their exact texts.
#include "settings/config_store.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <thread>

#include "settings_test_home.hpp"

namespace ovra::settings {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string, so a missing file and an empty one look the
// same here.
std::string read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream contents;
  contents << in.rdbuf();
  return contents.str();
}

// Replaces what the file held. The temporary stream closes at the end of the statement, so the
// text is on file before the next call reads it.
void write_all(const fs::path& path, const std::string& contents) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << contents;
}

// Directory iteration has no fixed order, so the names are sorted to compare with a literal list.
std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Follows symbolic links: for a link this is the mode of the file it points at.
fs::perms mode_of(const fs::path& path) { return fs::status(path).permissions(); }

constexpr fs::perms owner_only = fs::perms::owner_read | fs::perms::owner_write;

// Runs `body` in a child process whose stdout goes nowhere; its exit code, or -1 when it was killed.
int in_child(const std::function<int()>& body) {
  pid_t child = ::fork();
  // The child leaves through `_exit`, which skips exit handlers and the flushing of buffers copied
  // from the parent, so the test program's own output is not written twice.
  if (child == 0) {
    ::dup2(::open("/dev/null", O_WRONLY), STDOUT_FILENO);
    ::_exit(body());
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Fields not set here keep their defaults, so two samples differ in their main key alone and a
// test can tell by that key which save a file came from.
Config sample(std::string api_key = "main-key") {
  Config config;
  config.api_key = std::move(api_key);
  config.personality = "balanced";
  config.hotkey = "Alt+Space";
  config.provider = "openai";
  config.model = "openai/gpt-4o";
  return config;
}

class ConfigStore : public testing::Test {
 protected:
  std::string quoted_path() const { return "\"" + home.config_file().string() + "\""; }
  // Writes the file without `save_config`, so the test decides the exact text on disk and none of
  // the save's own steps or messages take part.
  void store(const Config& config) { write_all(home.config_file(), config_to_pretty_json(config)); }

  test::TempHome home;
};

TEST_F(ConfigStore, WithoutAFileLoadsNothingAndSaveCreatesIt) {
  testing::internal::CaptureStdout();
  auto loaded = load_config();
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Loading config from: " + quoted_path() + "\nConfig file does not exist\n");
  // The result has two layers: the outer one says whether loading failed, the inner optional
  // whether there was a file. A missing file is a success with nothing inside, although
  // `update_question_input` treats it as an error.
  ASSERT_TRUE(loaded.ok()) << loaded.error();
  EXPECT_FALSE(loaded->has_value());
  EXPECT_EQ(debug_config(), "Config path: " + quoted_path() + "\nConfig exists: false\n");
  auto updated = update_question_input("audio");
  ASSERT_FALSE(updated.ok());
  EXPECT_EQ(updated.error(), "Config file not found; complete setup first.");

  testing::internal::CaptureStdout();
  auto saved = save_config(sample());
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Saving config to: " + quoted_path() + "\nAudio API Key length: 0\nConfig saved successfully\n");
  ASSERT_TRUE(saved.ok()) << saved.error();
  // The save made the folder as well as the file, and neither may be open to group or others: 0700
  // for the folder, 0600 for the file.
  EXPECT_EQ(fs::status(home.settings_folder()).permissions(), fs::perms::owner_all);
  EXPECT_EQ(fs::status(home.config_file()).permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(ConfigStore, SavesThePrettyFormAndLoadsTheSameRecord) {
  Config config = sample("k\xC3\xA9y");  // 4 bytes, 3 characters
  config.audio_api_key = "audio-key";
  config.audio_provider = "elevenlabs";
  config.input_mode = config.question_input = "audio";
  ASSERT_TRUE(save_config(config).ok());
  EXPECT_EQ(read_all(home.config_file()), config_to_pretty_json(config));

  testing::internal::CaptureStdout();
  auto loaded = load_config();
  std::string out = testing::internal::GetCapturedStdout();
  ASSERT_TRUE(loaded.ok()) << loaded.error();
  ASSERT_TRUE(loaded->has_value());
  EXPECT_EQ(**loaded, config);
  // The main key's length is counted in bytes, so the two-byte letter makes it 4 where a count of
  // characters would give 3.
  EXPECT_EQ(out, "Loading config from: " + quoted_path() +
                     "\nConfig parsed successfully\nMain API Key length: 4\nAudio API Key length: 9\n"
                     "Audio Provider: Some(\"elevenlabs\")\nProvider: openai\nModel: openai/gpt-4o\n");
  EXPECT_EQ(debug_config(), "Config path: " + quoted_path() +
                                "\nConfig exists: true\nConfig parsed successfully!\nAPI Key length: 4\n"
                                "Provider: openai\nModel: openai/gpt-4o\nPersonality: balanced\n"
                                "Audio API Key length: 9\n");
}

// Two forms a user could leave by hand: an array, whose values fill the fields by position, and an
// object with a member the record does not know. Both load, and the unknown member is gone after
// the next save.
TEST_F(ConfigStore, HandEditedFileLoadsAndTheNextSaveRewritesIt) {
  write_all(home.config_file(),
            "[\"k\", \"p\", \"h\", true]");  // array form, defaults for the rest
  auto loaded = load_config();
  ASSERT_TRUE(loaded.ok()) << loaded.error();
  EXPECT_EQ((*loaded)->provider, "google");

  write_all(home.config_file(),
            R"({"apiKey":"k","personality":"p","hotkey":"h","launchOnStartup":false,"unknown":[1,2]})");
  loaded = load_config();
  ASSERT_TRUE(loaded.ok()) << loaded.error();
  ASSERT_TRUE(save_config(**loaded).ok());
  std::string text = read_all(home.config_file());
  EXPECT_EQ(text.find("unknown"), std::string::npos);
  // An optional field that was absent from the input is written out as null, and `audioModel` is
  // the last member before the closing brace.
  EXPECT_NE(text.find("\n  \"audioModel\": null\n}"), std::string::npos);
}

// The load error is expected from the update as well. The report has a field of its own because
// its wording differs when reading fails: "config file" in place of "config".
struct BadFile {
  std::string name;
  std::string contents;
  std::string load_error;
  std::string debug_line;
};

// Test names stay readable in the test list.
void PrintTo(const BadFile& c, std::ostream* os) { *os << c.name; }

class ConfigStoreBadFile : public ConfigStore, public testing::WithParamInterface<BadFile> {};

TEST_P(ConfigStoreBadFile, LoadAndUpdateFailAndTheReportSaysWhy) {
  write_all(home.config_file(), GetParam().contents);
  auto loaded = load_config();
  ASSERT_FALSE(loaded.ok());
  EXPECT_EQ(loaded.error(), GetParam().load_error);
  auto updated = update_question_input("text");
  ASSERT_FALSE(updated.ok());
  EXPECT_EQ(updated.error(), GetParam().load_error);
  // The update has to load the record before it can change it, so a file it cannot parse must stay
  // as it was, byte for byte.
  EXPECT_EQ(read_all(home.config_file()), GetParam().contents);
  EXPECT_EQ(debug_config(), "Config path: " + quoted_path() + "\nConfig exists: true\n" + GetParam().debug_line + "\n");
}

// Encoding is checked before parsing, so the two files with bad bytes give a read error without a
// position. 0xFF cannot occur in UTF-8, and ED A0 80 would encode a surrogate, which UTF-8
// forbids. A byte order mark is valid UTF-8 but starts no JSON value, hence column 1. In the
// duplicate case the second `apiKey` fills columns 15 to 22, and the error points at its closing
// quote.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConfigStoreBadFile,
    testing::Values(BadFile{"Empty", "", "Failed to parse config: EOF while parsing a value at line 1 column 0",
                            "Failed to parse config: EOF while parsing a value at line 1 column 0"},
                    BadFile{"ByteOrderMark", "\xEF\xBB\xBF{}",
                            "Failed to parse config: expected value at line 1 column 1",
                            "Failed to parse config: expected value at line 1 column 1"},
                    BadFile{"NotUtf8", "{\"apiKey\":\"\xFF\"}",
                            "Failed to read config: stream did not contain valid UTF-8",
                            "Failed to read config file: stream did not contain valid UTF-8"},
                    BadFile{"Surrogate", "{\"apiKey\":\"\xED\xA0\x80\"}",
                            "Failed to read config: stream did not contain valid UTF-8",
                            "Failed to read config file: stream did not contain valid UTF-8"},
                    BadFile{"Duplicate", R"({"apiKey":"a","apiKey":"b"})",
                            "Failed to parse config: duplicate field `apiKey` at line 1 column 22",
                            "Failed to parse config: duplicate field `apiKey` at line 1 column 22"}),
    [](const auto& info) { return info.param.name; });

TEST_F(ConfigStore, OneLetterAfterTheSavedRecordIsTrailing) {
  Config config = sample();
  write_all(home.config_file(), config_to_pretty_json(config) + "x");
  auto loaded = load_config();
  ASSERT_FALSE(loaded.ok());
  EXPECT_EQ(loaded.error(), "Failed to parse config: trailing characters at line 16 column 2");
  write_all(home.config_file(), config_to_pretty_json(config) + "\r\n\t \n");
  EXPECT_TRUE(load_config().ok());
}

TEST_F(ConfigStore, ADirectoryInPlaceOfTheFileFailsEveryCommand) {
  fs::create_directories(home.config_file());
  auto loaded = load_config();
  ASSERT_FALSE(loaded.ok());
  EXPECT_EQ(loaded.error(), "Failed to read config: Is a directory");
  // Opening the directory works well enough to fail only on reading, while the save gets as far as
  // its rename, which cannot put a regular file over a directory.
  auto saved = save_config(sample());
  ASSERT_FALSE(saved.ok());
  EXPECT_EQ(saved.error(), "Failed to write config: Is a directory");
  // The failed rename leaves no temporary file behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(home.settings_folder()), fs::directory_iterator()), 1);
  EXPECT_EQ(debug_config(),
            "Config path: " + quoted_path() + "\nConfig exists: true\nFailed to read config file: Is a directory\n");
}

TEST_F(ConfigStore, WithoutAnyHomeFolderTheCommandsFail) {
  ::unsetenv("HOME");
  ::unsetenv("XDG_CONFIG_HOME");
  // With both variables gone there is no path to build. Load and save put their usual prefix
  // before the cause, while the report consists of the cause alone, without a path line.
  auto loaded = load_config();
  ASSERT_FALSE(loaded.ok());
  EXPECT_EQ(loaded.error(), "Failed to read config: Failed to get config directory");
  auto saved = save_config(sample());
  ASSERT_FALSE(saved.ok());
  EXPECT_EQ(saved.error(), "Failed to write config: Failed to get config directory");
  EXPECT_EQ(debug_config(), "Failed to get config directory\n");
}

// `loaded` is the value expected in both fields after a load.
struct ModePair {
  std::string input_mode, question_input, loaded;
};

TEST_F(ConfigStore, LoadBringsTheModesIntoLineWithoutWriting) {
  // One field holding exactly "audio" is enough to make both "audio", and other pairs end as
  // "text". The match is case-sensitive, so "Audio" twice gives "text", while an empty mode beside
  // "audio" gives "audio".
  for (const auto& [input_mode, question_input, expected] : std::vector<ModePair>{{"audio", "text", "audio"},
                                                                                  {"text", "audio", "audio"},
                                                                                  {"audio", "audio", "audio"},
                                                                                  {"text", "text", "text"},
                                                                                  {"Audio", "Audio", "text"},
                                                                                  {"", "audio", "audio"}}) {
    Config config = sample();
    config.input_mode = input_mode;
    config.question_input = question_input;
    store(config);
    auto loaded = load_config();
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    EXPECT_EQ((*loaded)->input_mode, expected) << input_mode << "/" << question_input;
    EXPECT_EQ((*loaded)->question_input, expected) << input_mode << "/" << question_input;
    // The correction lives in the loaded record alone: the file still holds the pair as it was
    // stored.
    EXPECT_EQ(read_all(home.config_file()), config_to_pretty_json(config));
  }
}

TEST_F(ConfigStore, UpdateQuestionInputSetsBothModes) {
  store(sample());
  ASSERT_TRUE(update_question_input("audio").ok());
  // The stored text is parsed directly because `load_config` aligns the two modes itself and could
  // hide a field that the update left unset.
  auto stored = parse_config_json(read_all(home.config_file()));
  ASSERT_TRUE(stored.ok());
  EXPECT_EQ(stored->question_input, "audio");
  EXPECT_EQ(stored->input_mode, "audio");
  EXPECT_EQ(stored->api_key, "main-key");

  ASSERT_TRUE(update_question_input("text").ok());
  stored = parse_config_json(read_all(home.config_file()));
  ASSERT_TRUE(stored.ok());
  EXPECT_EQ(stored->question_input, "text");
  EXPECT_EQ(stored->input_mode, "text");

  std::string before = read_all(home.config_file());
  // Values are matched exactly, so a capital letter or an empty string is refused. The message is
  // 40 characters long with its plain quotes; escaping them would add backslashes and change the
  // size.
  for (std::string bad : {"Audio", "voice", ""}) {
    auto updated = update_question_input(bad);
    ASSERT_FALSE(updated.ok());
    EXPECT_EQ(updated.error(), R"(question_input must be "text" or "audio")");
    EXPECT_EQ(updated.error().size(), 40u);
  }
  EXPECT_EQ(read_all(home.config_file()), before);
}

TEST_F(ConfigStore, NoOutputHoldsAnyPartOfAKey) {
  // Every 4-byte slice holds a character that no path, number or word of the output has.
  const std::string main_key = "a#7Q!x@9%Zp&w~3^";
  const std::string audio_key = "B%4k&Yq#8!zT@1~e";
  Config config = sample(main_key);
  config.audio_api_key = audio_key;
  config.audio_provider = "openai";

  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  // Collects the texts the calls return, apart from what they print, so that all three channels
  // can be searched for key slices.
  std::string report;
  {
    ASSERT_TRUE(save_config(config).ok());
    ASSERT_TRUE(load_config().ok());
    ASSERT_TRUE(update_question_input("audio").ok());
    report = debug_config();
    // A key where a boolean belongs: the parse error must not quote it.
    write_all(home.config_file(), R"(["k","p","h",")" + main_key + R"("])");
    auto misplaced = load_config();
    ASSERT_FALSE(misplaced.ok());
    report += misplaced.error() + debug_config();
  }
  std::string out = testing::internal::GetCapturedStdout();
  std::string err = testing::internal::GetCapturedStderr();
  // Shows that the load did print its lines, so the searches below are not passing on empty
  // output.
  EXPECT_NE(out.find("Main API Key length: 16"), std::string::npos);
  for (const std::string& key : {main_key, audio_key}) {
    // Overlapping slices catch a leak wherever it starts: a 16-byte key gives 13 of them, from
    // offsets 0 to 12.
    for (std::size_t i = 0; i + 4 <= key.size(); ++i) {
      std::string slice = key.substr(i, 4);
      EXPECT_EQ(out.find(slice), std::string::npos) << slice;
      EXPECT_EQ(err.find(slice), std::string::npos) << slice;
      EXPECT_EQ(report.find(slice), std::string::npos) << slice;
    }
  }
}

// The folder as a full tiny file system or a read-only one: the save's error names the cause, and
// the stored settings stay as they were.
struct FolderFault {
  const char* name;
  bool (*impose)(const fs::path& folder);
  const char* error;
};

// The previous settings are saved before the space runs out. Flushing after each 4096-byte block
// hands it to the file system, so the loop ends at the block that no longer fits.
bool fill_a_tiny_file_system(const fs::path& folder) {
  if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k,mode=0700") != 0) return false;
  if (!save_config(sample("previous")).ok()) return false;
  std::ofstream filler(folder / "filler", std::ios::binary);
  const std::string block(4096, 'x');
  while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) && filler.flush()) {
  }
  return true;
}

// The folder is first bound onto itself, which makes it a mount of its own. The remount can then
// turn just that mount read-only and leave the rest of the file system writable. The save has to
// come before both.
bool make_read_only(const fs::path& folder) {
  return save_config(sample("previous")).ok() &&
         ::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
         ::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
}

void PrintTo(const FolderFault& fault, std::ostream* out) { *out << fault.name; }

class ConfigStoreFolderFault : public ConfigStore, public testing::WithParamInterface<FolderFault> {};

TEST_P(ConfigStoreFolderFault, TheSaveSaysWhyAndKeepsTheFile) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to mount in a namespace of its own";
  // Made before the child starts, since a mount needs an existing folder to sit on.
  fs::create_directories(home.settings_folder());
  // Test assertions made in the child would not reach the parent's results, so each step that can
  // fail returns its own number, 10 to 14, and the final check shows which one it was.
  const int outcome = in_child([&] {
    // The child gets its own mount table, and marking every mount private keeps its changes from
    // spreading back to the parent's. The mounts go away with the child.
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return 10;
    if (!GetParam().impose(home.settings_folder())) return 11;
    Config next = sample("next");
    // 1 << 17 is 131072 bytes, twice the 64k of the tiny file system, so this record could not fit
    // there even without the filler.
    next.personality = std::string(1 << 17, 'p');
    auto saved = save_config(next);
    if (saved.ok()) return 12;
    if (saved.error() != GetParam().error) {
      std::fprintf(stderr, "save failed with: %s\n", saved.error().c_str());
      return 13;
    }
    // The load runs inside the child because the mounted folder, and the settings saved in it,
    // cannot be seen from the parent.
    auto loaded = load_config();
    return loaded.ok() && *loaded && **loaded == sample("previous") ? 0 : 14;
  });
  EXPECT_EQ(outcome, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ConfigStoreFolderFault,
    testing::Values(FolderFault{"Full", fill_a_tiny_file_system, "Failed to write config: No space left on device"},
                    FolderFault{"ReadOnly", make_read_only, "Failed to write config: Read-only file system"}),
    [](const testing::TestParamInfo<FolderFault>& info) { return std::string(info.param.name); });

// A save that dies part-way through its write leaves the previous settings whole. The file-size
// limit kills the writer (SIGXFSZ) at a known byte, also when running as root.
TEST_F(ConfigStore, SaveKilledMidWriteLeavesThePreviousFile) {
  Config previous = sample("previous");
  ASSERT_TRUE(save_config(previous).ok());
  std::string before = read_all(home.config_file());
  Config next = sample("next");
  // 1 << 20 bytes is sixteen times the 65536-byte limit set below, so the writer is stopped well
  // before the record is complete.
  next.personality = std::string(1 << 20, 'p');

  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, STDOUT_FILENO);
    // Set after the fork, so the limit binds the child alone and the parent can still save the
    // long record at the end.
    rlimit limit{64 * 1024, 64 * 1024};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    (void)save_config(next);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // A child that finished its save would exit with 0 and fail here, so the test cannot pass
  // without the write having been cut short.
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGXFSZ);

  EXPECT_TRUE(read_all(home.config_file()) == before);  // not printed: a torn file is long
  testing::internal::CaptureStdout();
  auto loaded = load_config();
  testing::internal::GetCapturedStdout();
  ASSERT_TRUE(loaded.ok()) << loaded.error();
  EXPECT_EQ(**loaded, previous);
  // The next save still goes through.
  ASSERT_TRUE(save_config(next).ok());
  EXPECT_TRUE(read_all(home.config_file()) == config_to_pretty_json(next));
}

}  // namespace
}  // namespace ovra::settings

namespace ovra::settings {
namespace {

// Saves killed at random moments: the file stays whole, and nothing else stays in the folder,
// where a copy of a key would hide. Each kill falls at a random point of one save, timed by the
// save before it, so the kills cover a whole save however slow the machine is.
TEST_F(ConfigStore, KilledSavesLeaveOnlyTheSettingsFile) {
  ASSERT_TRUE(save_config(sample("key-before")).ok());
  // A fresh seed in each run moves the kills to other points of the save.
  std::mt19937 random(std::random_device{}());
  std::uniform_real_distribution<double> phase(0.0, 1.0);
  for (int kill = 0; kill < 30; ++kill) {
    // The child sends one byte through this pipe after each save, which lets the parent follow its
    // progress and measure it.
    int saved[2];
    ASSERT_EQ(::pipe(saved), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::dup2(::open("/dev/null", O_WRONLY), STDOUT_FILENO);
      // Runs until the parent kills it. The numbered keys make successive saves differ.
      for (int n = 0;; ++n) {
        (void)save_config(sample("key-" + std::to_string(n)));
        if (::write(saved[1], "x", 1) != 1) ::_exit(1);
      }
    }
    ::close(saved[1]);
    // The parent has closed its own write end, so if the child dies early `read` returns 0 and the
    // assertion fails, where an open end would leave it waiting for ever.
    char byte;
    ASSERT_EQ(::read(saved[0], &byte, 1), 1);
    // The first byte marks the end of save 0 and the second the end of save 1, so the time between
    // them is one save. If that takes 2 ms and the phase is 0.25, the kill comes about 0.5 ms
    // later, early in save 2.
    auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(::read(saved[0], &byte, 1), 1);
    auto one_save = std::chrono::steady_clock::now() - started;
    std::this_thread::sleep_for(std::chrono::duration_cast<std::chrono::nanoseconds>(one_save * phase(random)));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ::close(saved[0]);
  }
  auto whole = parse_config_json(read_all(home.config_file()));
  ASSERT_TRUE(whole.ok()) << whole.error();
  // Which save came last depends on the timing, so just the shared start of the keys is checked;
  // "key-before" passes too.
  EXPECT_TRUE(whole->api_key.starts_with("key-"));

  testing::internal::CaptureStdout();
  ASSERT_TRUE(save_config(sample("key-after")).ok());
  testing::internal::GetCapturedStdout();
  // Killed saves may have left temporary files, and one save that completes must leave the folder
  // without them.
  EXPECT_EQ(names_in(home.settings_folder()), std::vector<std::string>{"config.json"});
}

TEST_F(ConfigStore, TheStartRemovesOnlyInterruptedSaves) {
  store(sample());
  // Just the first two names are the save's own pattern, `.config.json.` and six characters.
  // "long-name" has nine, `config.json.bak` lacks the leading dot, and the last belongs to another
  // file.
  for (const char* name : {".config.json.Ab12Cd", ".config.json.zzzzzz", ".config.json.long-name", "config.json.bak",
                           ".analytics_id.Ab12Cd"}) {
    write_all(home.settings_folder() / name, "x");
  }
  // "Folder" has six letters and so fits the pattern: being a directory is all that keeps it.
  fs::create_directory(home.settings_folder() / ".config.json.Folder");
  remove_interrupted_saves();
  EXPECT_EQ(names_in(home.settings_folder()),
            (std::vector<std::string>{".analytics_id.Ab12Cd", ".config.json.Folder", ".config.json.long-name",
                                      "config.json", "config.json.bak"}));
}

// With `target_exists` false the link dangles, and the save has to create the file it names.
struct LinkCase {
  std::string name;
  bool target_exists;
};

void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.name; }

class ConfigStoreLink : public ConfigStore, public testing::WithParamInterface<LinkCase> {};

// A dotfiles link stays a link: the save replaces the file it points at, in that file's folder.
TEST_P(ConfigStoreLink, SaveReplacesTheLinkTarget) {
  const fs::path dotfiles = home.root() / "dotfiles";
  fs::create_directories(dotfiles);
  fs::create_directories(home.settings_folder());
  if (GetParam().target_exists) write_all(dotfiles / "ovra.json", config_to_pretty_json(sample("old")));
  // A relative link is resolved from the folder that holds it, so the path climbs two levels from
  // the settings folder to reach `dotfiles` under the root.
  fs::create_symlink("../../dotfiles/ovra.json", home.config_file());

  testing::internal::CaptureStdout();
  ASSERT_TRUE(save_config(sample("new")).ok());
  auto loaded = load_config();
  testing::internal::GetCapturedStdout();

  // A rename onto the link's own path would put a regular file in its place, so the save has to
  // find the target first. The link must also keep its relative text.
  ASSERT_TRUE(fs::is_symlink(home.config_file()));
  EXPECT_EQ(fs::read_symlink(home.config_file()), "../../dotfiles/ovra.json");
  EXPECT_EQ(read_all(dotfiles / "ovra.json"), config_to_pretty_json(sample("new")));
  EXPECT_EQ(mode_of(dotfiles / "ovra.json"), owner_only);
  // Neither folder may hold a leftover temporary file: the target's has the settings alone, and
  // the settings folder has the link alone.
  EXPECT_EQ(names_in(dotfiles), std::vector<std::string>{"ovra.json"});
  EXPECT_EQ(names_in(home.settings_folder()), std::vector<std::string>{"config.json"});
  ASSERT_TRUE(loaded.ok()) << loaded.error();
  EXPECT_EQ((*loaded)->api_key, "new");
}

INSTANTIATE_TEST_SUITE_P(Cases, ConfigStoreLink,
                         testing::Values(LinkCase{"ToAFile", true}, LinkCase{"Dangling", false}),
                         [](const auto& info) { return info.param.name; });

// `reason` is the bare cause, without the "Failed to read config" or "Failed to parse config"
// prefix that a load puts before it.
struct UnreadableCase {
  std::string name;
  std::string contents;
  std::string reason;
};

void PrintTo(const UnreadableCase& c, std::ostream* os) { *os << c.name; }

class ConfigStoreUnreadable : public ConfigStore, public testing::WithParamInterface<UnreadableCase> {};

// A file that cannot be loaded is not taken for a fresh install and lost: the first save keeps it.
TEST_P(ConfigStoreUnreadable, TheFirstSaveKeepsTheOldFileBeside) {
  const std::string& contents = GetParam().contents;
  write_all(home.config_file(), contents);
  // The old file starts out readable by everyone, so the owner-only mode checked later must come
  // from the save.
  fs::permissions(home.config_file(), fs::perms(0644));
  const fs::path kept = home.settings_folder() / "config.json.unreadable";

  // Asking changes nothing on disk: it gives the cause and the name the next save would use, and
  // the file is moved aside only by that save.
  auto unreadable = unreadable_config();
  ASSERT_TRUE(unreadable.has_value());
  EXPECT_EQ(unreadable->reason, GetParam().reason);
  EXPECT_EQ(unreadable->kept_as, kept);
  EXPECT_EQ(read_all(home.config_file()), contents);
  EXPECT_FALSE(fs::exists(kept));

  testing::internal::CaptureStdout();
  ASSERT_TRUE(save_config(sample("new-key")).ok());
  EXPECT_NE(testing::internal::GetCapturedStdout().find("Kept the unreadable config as: \"" + kept.string() + "\"\n"),
            std::string::npos);
  EXPECT_TRUE(read_all(kept) == contents);  // not printed: it may hold a key
  EXPECT_EQ(mode_of(kept), owner_only);
  EXPECT_EQ(read_all(home.config_file()), config_to_pretty_json(sample("new-key")));
  EXPECT_FALSE(unreadable_config().has_value());

  // A later broken file does not take the place of the one kept before.
  write_all(home.config_file(), "{");
  // The plain name is taken by the file kept earlier, so the next free one gets the suffix -2.
  unreadable = unreadable_config();
  ASSERT_TRUE(unreadable.has_value());
  EXPECT_EQ(unreadable->kept_as, home.settings_folder() / "config.json.unreadable-2");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConfigStoreUnreadable,
    testing::Values(UnreadableCase{"Truncated", "{\n  \"apiKey\": \"old-key\",\n  \"personality\": \"bal",
                                   "EOF while parsing a string at line 3 column 21"},
                    UnreadableCase{"NotUtf8", "{\"apiKey\":\"\xFF\"}", "stream did not contain valid UTF-8"},
                    UnreadableCase{"WrongType", R"({"apiKey":"k","personality":"p","hotkey":"h","launchOnStartup":1})",
                                   "invalid type: integer `1`, expected a boolean at line 1 column 64"}),
    [](const auto& info) { return info.param.name; });

TEST_F(ConfigStore, AFileTheUserCannotOpenIsKeptToo) {
  write_all(home.config_file(), "{\"apiKey\":\"k\"}");
  fs::permissions(home.config_file(), fs::perms::none);
  // Root reads any file: a plain user (nobody) shows the fault.
  const bool as_root = ::geteuid() == 0;
  // The child will run as user 65534, so the whole tree is handed over: the root folder first, as
  // the iterator does not list it, then each entry. Owning the folders matters because moving a
  // file aside needs write access to its folder, not to the file.
  if (as_root) {
    ASSERT_EQ(::chown(home.root().c_str(), 65534, 65534), 0);
    for (const auto& entry : fs::recursive_directory_iterator(home.root()))
      ASSERT_EQ(::lchown(entry.path().c_str(), 65534, 65534), 0);
  }
  const int outcome = in_child([&] {
    // The group is changed first, because after `setuid` the process would no longer have the
    // right to change it.
    if (as_root && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return 10;
    auto unreadable = unreadable_config();
    if (!unreadable || unreadable->reason != "Permission denied") return 11;
    if (load_config().ok()) return 12;
    // The file cannot be read, yet the save must succeed, so keeping it cannot depend on copying
    // its contents while it is still closed to its owner.
    return save_config(sample("new-key")).ok() ? 0 : 13;
  });
  ASSERT_EQ(outcome, 0);
  const fs::path kept = home.settings_folder() / "config.json.unreadable";
  // Read back after the child has ended; the owner-only mode on the kept file lets its owner open
  // it again.
  EXPECT_EQ(read_all(kept), "{\"apiKey\":\"k\"}");
  EXPECT_EQ(mode_of(kept), owner_only);
}

}  // namespace
}  // namespace ovra::settings
