// A window or web-view label pattern in the manner of file-name patterns: "*" for any run of
// characters, "?" for one, "[a-z]" / "[!a-z]" for one in or out of a range. Compiled once.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.hpp"

namespace ovra::context {

class LabelPattern {
 public:
  // Fails on an unclosed bracket or an empty bracket expression.
  static Result<LabelPattern> compile(std::string_view text);

  // Matches the whole label.
  bool matches(std::string_view label) const;
  const std::string& text() const { return text_; }

 private:
  struct Token {
    enum class Kind { literal, any_char, any_run, char_class } kind = Kind::literal;
    char literal = 0;
    bool negated = false;
    std::vector<std::pair<char, char>> ranges;
  };

  bool matches_from(std::size_t token, std::string_view label) const;

  std::string text_;
  std::vector<Token> tokens_;
};

}  // namespace ovra::context
