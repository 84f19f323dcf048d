// UTF-8 well-formedness, as text read from files and URLs must have it.
#pragma once

#include <string_view>

namespace ovra {

// Refuses overlong forms, surrogates and code points above U+10FFFF.
bool is_valid_utf8(std::string_view text);

}  // namespace ovra
