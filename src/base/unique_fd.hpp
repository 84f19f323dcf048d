// An owned file descriptor; -1 is none, as the system calls return it on failure.
#pragma once

#include <unistd.h>

#include "base/handle.hpp"

namespace ovra {

inline void close_fd(int fd) { ::close(fd); }

using UniqueFd = Handle<int, &close_fd, -1>;

// Closes now, so that a failing close (a deferred write error) can be reported.
inline bool close_reporting(UniqueFd& fd) { return ::close(fd.release()) == 0; }

}  // namespace ovra
