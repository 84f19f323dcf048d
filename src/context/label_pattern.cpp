/*
 * Compiles label patterns into tokens and tests whole labels against them. Compiling does all the
 * syntax checks, so matching has no failure to report. Matching walks tokens and label together
 * from the front: a token other than a run takes exactly one character, while a run tries one
 * length after another and recurses for the tokens after it.
 */
#include "context/label_pattern.hpp"

#include <algorithm>

namespace ovra::context {

Result<LabelPattern> LabelPattern::compile(std::string_view text) {
  LabelPattern pattern;
  pattern.text_ = std::string(text);
  for (std::size_t i = 0; i < text.size(); ++i) {
    Token token;
    switch (text[i]) {
      case '*':
        // Runs of "*" match like one.
        if (!pattern.tokens_.empty() && pattern.tokens_.back().kind == Token::Kind::any_run) continue;
        token.kind = Token::Kind::any_run;
        break;
      case '?':
        token.kind = Token::Kind::any_char;
        break;
      case '[': {
        token.kind = Token::Kind::char_class;
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '!' || text[j] == '^')) {
          token.negated = true;
          ++j;
        }
        // A "]" right after the opening bracket is a member, not the end.
        const std::size_t first = j;
        while (j < text.size() && (text[j] != ']' || j == first)) {
          // A "-" makes a range only with a member on both sides: "[a-z]" stores the pair a to z,
          // while "[a-]" stores a and "-" as two single-character ranges.
          if (j + 2 < text.size() && text[j + 1] == '-' && text[j + 2] != ']') {
            token.ranges.emplace_back(text[j], text[j + 2]);
            j += 3;
          } else {
            token.ranges.emplace_back(text[j], text[j]);
            ++j;
          }
        }
        if (j >= text.size()) return fail("invalid label pattern (unclosed \"[\"): " + std::string(text));
        if (token.ranges.empty()) return fail("invalid label pattern (empty \"[]\"): " + std::string(text));
        i = j;
        break;
      }
      default:
        token.literal = text[i];
    }
    pattern.tokens_.push_back(std::move(token));
  }
  return pattern;
}

bool LabelPattern::matches(std::string_view label) const { return matches_from(0, label); }

bool LabelPattern::matches_from(std::size_t index, std::string_view label) const {
  for (; index < tokens_.size(); ++index) {
    const auto& token = tokens_[index];
    if (token.kind == Token::Kind::any_run) {
      // Tries the shortest run first and goes up to skip == label.size(), where the rest is empty;
      // without that last step a trailing "*" could never match, since the call after it accepts
      // only an empty rest.
      for (std::size_t skip = 0; skip <= label.size(); ++skip) {
        if (matches_from(index + 1, label.substr(skip))) return true;
      }
      return false;
    }
    if (label.empty()) return false;
    const char c = label.front();
    bool ok = true;
    if (token.kind == Token::Kind::literal) {
      ok = c == token.literal;
    } else if (token.kind == Token::Kind::char_class) {
      const bool in = std::any_of(token.ranges.begin(), token.ranges.end(),
                                  [c](const auto& range) { return c >= range.first && c <= range.second; });
      ok = in != token.negated;
    }
    if (!ok) return false;
    label.remove_prefix(1);
  }
  // Leftover characters mean no match: "a?" accepts "ab" but not "abc".
  return label.empty();
}

}  // namespace ovra::context
