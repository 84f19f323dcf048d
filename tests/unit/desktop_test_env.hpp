// Temporary folders and environment variables for the desktop tests, restored afterwards.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace ovra::desktop::test {

class TempDir {
 public:
  // mkdtemp replaces the six trailing X characters inside the string's own buffer and returns a
  // pointer to it, so pattern must be a writable string that lives until the name is copied into
  // path_.
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "ovra-desktop-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  // Owner rights are added back to the top folder first, because a test may have removed them and
  // remove_all could not empty it then. Errors go to an ignored code, so cleanup does not throw.
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Sets (or, with nullopt, unsets) one variable for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(std::string name, std::optional<std::string> value) : name_(std::move(name)) {
    // The value is copied before the change, since setenv and unsetenv may invalidate the pointer
    // getenv returned.
    if (const char* old = std::getenv(name_.c_str())) old_ = old;
    if (value)
      ::setenv(name_.c_str(), value->c_str(), 1);
    else
      ::unsetenv(name_.c_str());
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;
  // An empty old_ means the variable was not set before, so it is removed rather than left as an
  // empty string.
  ~ScopedEnv() {
    if (old_)
      ::setenv(name_.c_str(), old_->c_str(), 1);
    else
      ::unsetenv(name_.c_str());
  }

 private:
  std::string name_;
  std::optional<std::string> old_;
};

}  // namespace ovra::desktop::test
