#include "platform/file_io.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <random>
#include <system_error>
#include <utility>

#include "base/unique_fd.hpp"

namespace ovra::platform {
namespace {

namespace fs = std::filesystem;

// As the kernel counts hops before it gives ELOOP.
constexpr int kMaxLinkHops = 40;
constexpr std::string_view kNameCharacters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t kSuffixLength = 6;  // as mkostemp's XXXXXX

// Removes a named temporary file unless it was renamed into place.
class TemporaryFile {
 public:
  explicit TemporaryFile(std::string path) : path_(std::move(path)) {}
  TemporaryFile(TemporaryFile&& other) noexcept
      : path_(std::move(other.path_)), kept_(std::exchange(other.kept_, true)) {}
  TemporaryFile& operator=(TemporaryFile&&) = delete;
  ~TemporaryFile() {
    if (!kept_) ::unlink(path_.c_str());
  }
  const std::string& path() const { return path_; }
  void keep() { kept_ = true; }

 private:
  std::string path_;
  bool kept_ = false;
};

Error last_error() { return fail(error_text(errno)); }

bool write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t written = ::write(fd, data.data(), data.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// Makes the rename itself durable; the new content is in place either way.
void sync_folder(const fs::path& folder) {
  UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd) ::fsync(fd.get());
}

// ".config.json." for config.json: the start of every temporary name of its saves.
std::string temporary_prefix(const fs::path& target) { return "." + target.filename().string() + "."; }

bool is_temporary_name(std::string_view name, std::string_view prefix) {
  if (name.size() != prefix.size() + kSuffixLength || !name.starts_with(prefix)) return false;
  name.remove_prefix(prefix.size());
  return name.find_first_not_of(kNameCharacters) == std::string_view::npos;
}

std::string random_suffix() {
  std::random_device source;
  std::uniform_int_distribution<std::size_t> pick(0, kNameCharacters.size() - 1);
  std::string suffix(kSuffixLength, ' ');
  for (char& c : suffix) c = kNameCharacters[pick(source)];
  return suffix;
}

// Gives the unnamed file behind `fd` a fresh temporary name in the target's folder.
Result<std::string> link_fresh_name(int fd, const fs::path& target) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  const fs::path folder = target.parent_path();
  while (true) {
    std::string name = (folder / (temporary_prefix(target) + random_suffix())).string();
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return name;
    if (errno != EEXIST) return last_error();
  }
}

struct OpenTemporary {
  UniqueFd fd;
  std::optional<TemporaryFile> named;  // none while the file has no name
};

// An unnamed file (O_TMPFILE) where the file system offers one, so that a save killed while
// writing leaves nothing; a named one otherwise.
Result<OpenTemporary> open_temporary(const fs::path& target) {
  const fs::path folder = target.parent_path();
  OpenTemporary temporary{UniqueFd(::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600)), {}};
  if (temporary.fd) return temporary;
  std::string pattern = (folder / (temporary_prefix(target) + std::string(kSuffixLength, 'X'))).string();
  OpenTemporary named{UniqueFd(::mkostemp(pattern.data(), O_CLOEXEC)), {}};
  if (!named.fd) return last_error();
  named.named.emplace(pattern);
  return named;
}

}  // namespace

std::string error_text(int error) { return std::generic_category().message(error); }

Result<std::string> read_file(const std::filesystem::path& path, bool no_follow) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | (no_follow ? O_NOFOLLOW : 0)));
  if (!fd) return last_error();
  std::string contents;
  char buffer[64 * 1024];
  while (true) {
    ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      return last_error();
    }
    if (got == 0) return contents;
    contents.append(buffer, static_cast<std::size_t>(got));
  }
}

Result<std::filesystem::path> resolve_links(const std::filesystem::path& path) {
  fs::path current = path;
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    std::error_code error;
    if (!fs::is_symlink(fs::symlink_status(current, error))) return current;
    fs::path target = fs::read_symlink(current, error);
    if (error) return fail(error.message());
    current = target.is_absolute() ? target : current.parent_path() / target;
  }
  return fail(error_text(ELOOP));
}

void remove_stale_temporaries(const std::filesystem::path& path) {
  auto target = resolve_links(path);
  if (!target) return;
  const std::string prefix = temporary_prefix(*target);
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(target->parent_path(), error)) {
    struct stat info {};
    if (!is_temporary_name(entry.path().filename().string(), prefix) || ::lstat(entry.path().c_str(), &info) != 0 ||
        !S_ISREG(info.st_mode) || info.st_uid != ::geteuid())
      continue;
    ::unlink(entry.path().c_str());
  }
}

Result<void> replace_file_atomically(const std::filesystem::path& path, std::string_view contents, mode_t mode,
                                     const std::optional<std::filesystem::path>& keep_previous_as) {
  auto target = resolve_links(path);
  if (!target) return Error{target.error()};
  remove_stale_temporaries(*target);
  auto temporary = open_temporary(*target);
  if (!temporary) return Error{temporary.error()};
  const int fd = temporary->fd.get();
  if (::fchmod(fd, mode) != 0 || !write_all(fd, contents) || ::fsync(fd) != 0) return last_error();
  if (!temporary->named) {
    auto name = link_fresh_name(fd, *target);
    if (!name) return Error{name.error()};
    temporary->named.emplace(std::move(*name));
  }
  if (!close_reporting(temporary->fd)) return last_error();
  // A link keeps the old file whole at every moment; a file that is not ours to link is moved.
  if (keep_previous_as && ::link(target->c_str(), keep_previous_as->c_str()) != 0 && errno != EEXIST &&
      ::rename(target->c_str(), keep_previous_as->c_str()) != 0)
    return last_error();
  if (::rename(temporary->named->path().c_str(), target->c_str()) != 0) return last_error();
  temporary->named->keep();
  if (keep_previous_as) ::chmod(keep_previous_as->c_str(), mode);  // a file of another owner keeps its mode
  sync_folder(target->parent_path());
  return {};
}

}  // namespace ovra::platform
