// The pages' read of a screenshot file, as base64 text.
#pragma once

#include <string>
#include <string_view>

#include "base/result.hpp"

namespace ovra::ask {

// The file's bytes in standard base64 (padded, one line). Only files inside the screenshot
// folder are read, judged on the resolved path so that ".." and symbolic links cannot leave
// it; any other path fails with "Failed to read file {}: Permission denied".
Result<std::string> read_file_as_base64(std::string_view path);

}  // namespace ovra::ask
