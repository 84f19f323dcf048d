// The message a second launch sends to the running instance: a small header (the tag 1542 and
// the data length, both 32-bit little-endian), then "cwd|arg1|arg2...\0".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ovra::desktop {

inline constexpr std::uint32_t handover_tag = 1542;
inline constexpr std::size_t handover_header_size = 8;
// Larger messages are refused: no launch has a megabyte of arguments.
inline constexpr std::size_t handover_data_limit = 1 << 20;

struct SecondLaunch {
  std::vector<std::string> args;
  std::string cwd;

  bool operator==(const SecondLaunch&) const = default;
};

std::string encode_handover(const SecondLaunch& launch);

struct DecodedHandover {
  enum class State { incomplete, invalid, complete };
  State state = State::incomplete;
  SecondLaunch launch;  // complete only
};

// Decodes what has arrived so far. The data splits at "|": the first part is the folder, the
// rest are the arguments (so neither may contain "|"; they are not used for anything).
DecodedHandover decode_handover(std::string_view received);

}  // namespace ovra::desktop
