// The JSON value and byte buffer every layer passes around.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <vector>

namespace ovra {

// Ordered: key order is part of several contracts (config.json, replies the pages compare).
using Json = nlohmann::ordered_json;
using Bytes = std::vector<std::uint8_t>;

}  // namespace ovra
