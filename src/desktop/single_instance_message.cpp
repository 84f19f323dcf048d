/*
 * Turns a launch into one byte message and back. encode_handover puts the header before the data;
 * decode_handover keeps nothing between calls, so it must be given everything received so far each
 * time, until it stops answering incomplete.
 */
#include "desktop/single_instance_message.hpp"

namespace ovra::desktop {
namespace {

void put_u32(std::string& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

// Needs at least four bytes. The cast keeps a byte of 0x80 or more from being sign-extended over
// the higher bits.
std::uint32_t get_u32(std::string_view in) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(in[i]);
  return value;
}

}  // namespace

std::string encode_handover(const SecondLaunch& launch) {
  std::string data = launch.cwd;
  data += '|';
  for (std::size_t i = 0; i < launch.args.size(); ++i) {
    if (i > 0) data += '|';
    data += launch.args[i];
  }
  data += '\0';

  // For the folder /a and the arguments x and y, the data is "/a|x|y" plus the zero byte: length
  // 7, message 15 bytes.
  std::string message;
  put_u32(message, handover_tag);
  put_u32(message, static_cast<std::uint32_t>(data.size()));
  return message + data;
}

DecodedHandover decode_handover(std::string_view received) {
  using State = DecodedHandover::State;
  if (received.size() < handover_header_size) return {State::incomplete, {}};
  const std::uint32_t length = get_u32(received.substr(4));
  // Judged from the header alone, so an oversized message is refused before its data arrives.
  // Refusing zero also means back() below has a byte to look at.
  if (get_u32(received) != handover_tag || length == 0 || length > handover_data_limit) {
    return {State::invalid, {}};
  }
  std::string_view data = received.substr(handover_header_size);
  if (data.size() < length) return {State::incomplete, {}};
  if (data.size() > length || data.back() != '\0') return {State::invalid, {}};
  data.remove_suffix(1);

  DecodedHandover decoded{State::complete, {}};
  const std::size_t bar = data.find('|');
  decoded.launch.cwd = std::string(data.substr(0, bar));
  if (bar == std::string_view::npos) return decoded;
  for (std::string_view rest = data.substr(bar + 1);;) {
    const std::size_t next = rest.find('|');
    decoded.launch.args.emplace_back(rest.substr(0, next));
    if (next == std::string_view::npos) break;
    rest.remove_prefix(next + 1);
  }
  return decoded;
}

}  // namespace ovra::desktop
