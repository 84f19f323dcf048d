/*
 * Walks the text one code point at a time: the lead byte fixes the length and the bounds of the
 * second byte, and the continuation bytes are checked before moving on. Empty text is valid.
 */
#include "base/utf8.hpp"

#include <cstddef>

namespace ovra {

bool is_valid_utf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length;
    unsigned char low = 0x80, high = 0xbf;  // bounds of the second byte
    if (lead < 0x80)
      length = 1;
    else if (lead >= 0xc2 && lead <= 0xdf)
      length = 2;
    else if (lead >= 0xe0 && lead <= 0xef) {
      length = 3;
      if (lead == 0xe0)
        low = 0xa0;  // no overlong forms
      else if (lead == 0xed)
        high = 0x9f;  // no surrogates
    } else if (lead >= 0xf0 && lead <= 0xf4) {
      length = 4;
      if (lead == 0xf0)
        low = 0x90;
      else if (lead == 0xf4)
        high = 0x8f;  // nothing above U+10FFFF
    } else {
      // Stray continuation bytes and the leads 0xc0, 0xc1 and 0xf5 to 0xff end here.
      return false;
    }
    // A sequence cut off by the end of the text fails before its absent bytes are read.
    if (text.size() - i < length) return false;
    for (std::size_t k = 1; k < length; ++k) {
      auto byte = static_cast<unsigned char>(text[i + k]);
      if (k == 1 ? (byte < low || byte > high) : (byte < 0x80 || byte > 0xbf)) return false;
    }
    i += length;
  }
  return true;
}

}  // namespace ovra
