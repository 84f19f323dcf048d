/*
 * Turns the exception being handled into one stderr line, whatever its type.
 */
#include "base/callback_guard.hpp"

#include <cstdio>
#include <exception>

namespace ovra {

void report_escaped_exception(std::string_view where) noexcept {
  const int length = static_cast<int>(where.size());
  try {
    // Rethrows the exception being handled; with none, std::terminate runs, so call this only from
    // a catch block.
    throw;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%.*s: %s\n", length, where.data(), error.what());
  } catch (...) {
    std::fprintf(stderr, "%.*s: unknown exception\n", length, where.data());
  }
}

}  // namespace ovra
