// Runs a build-time script of ours under node on fixture files in a temporary folder, for the tests
// that hold the scripts to refusing faulty data.
#pragma once

#include <stdlib.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "capability_test_paths.hpp"

namespace ovra::test {

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "ovra-resolver-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline void write(const std::filesystem::path& file, const std::string& text) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file) << text;
}

inline std::string read(const std::filesystem::path& file) {
  std::ifstream in(file);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Run {
  int status;
  std::string output;  // stdout and stderr
};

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

// One word for the shell, in single quotes (no path or argument here holds one).
inline std::string shell_word(std::string_view text) { return "'" + std::string(text) + "'"; }

// node `script` with `args`, each passed as one word.
inline Run run_script(std::string_view script, const std::vector<std::string>& args) {
  std::string command = shell_word(capability::node) + " " + shell_word(script);
  for (const auto& arg : args) command += " " + shell_word(arg);
  command += " 2>&1";
  Pipe pipe(command);
  Run run{-1, {}};
  if (pipe.get() == nullptr) return run;
  std::array<char, 512> chunk{};
  while (std::fgets(chunk.data(), chunk.size(), pipe.get()) != nullptr) run.output += chunk.data();
  run.status = pipe.close();
  return run;
}

}  // namespace ovra::test
