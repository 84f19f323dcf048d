#include "base/record_text.hpp"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace ovra {
namespace {

// Walks the text for the JSON reader and counts the bytes it has pulled, which tells the
// handler where each event ends.
class CountingIterator {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  CountingIterator(const char* at, std::size_t* pulled) : at_(at), pulled_(pulled) {}
  reference operator*() const { return *at_; }
  CountingIterator& operator++() {
    ++at_;
    ++*pulled_;
    return *this;
  }
  CountingIterator operator++(int) {
    CountingIterator before = *this;
    ++*this;
    return before;
  }
  bool operator==(const CountingIterator& other) const { return at_ == other.at_; }

 private:
  const char* at_;
  std::size_t* pulled_;
};

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool is_number_byte(char c) {
  return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

JsonView scalar_view(JsonView::Kind kind) {
  JsonView view;
  view.kind = kind;
  return view;
}

// nlohmann's SAX handler: keeps track of the syntax (to name a fault of the text the way the
// settings' reader names it) and routes the record's own entries to `RecordEvents`.
class RecordSax {
 public:
  using json = nlohmann::json;

  // `argument`: the record is that member of a top-level object, else the whole text.
  RecordSax(std::string_view text, RecordEvents& events, std::optional<std::string_view> argument)
      : text_(text), events_(events), argument_(argument), record_depth_(argument ? 1 : 0), record_next_(!argument) {}

  Result<void> run() {
    // The reader would skip a byte-order mark, which is no part of a JSON text.
    if (text_.starts_with("\xEF\xBB\xBF")) return located("expected value", peek(0));
    CountingIterator first(text_.data(), &pulled_);
    CountingIterator last(text_.data() + text_.size(), &pulled_);
    json::sax_parse(first, last, this);
    if (error_) return *error_;
    if (argument_ && !record_seen_) return missing_field(*argument_);
    return {};
  }

  // The SAX interface.
  bool null() { return scalar(scalar_view(JsonView::Kind::null), pulled_); }
  bool boolean(bool value) {
    JsonView view = scalar_view(JsonView::Kind::boolean);
    view.boolean = value;
    return scalar(view, pulled_);
  }
  bool number_integer(json::number_integer_t value) {
    JsonView view;
    if (value >= 0) {
      view.kind = JsonView::Kind::unsigned_integer;
      view.unsigned_integer = static_cast<std::uint64_t>(value);
    } else {
      view.kind = JsonView::Kind::signed_integer;
      view.signed_integer = value;
    }
    return scalar(view, number_end());
  }
  bool number_unsigned(json::number_unsigned_t value) {
    JsonView view = scalar_view(JsonView::Kind::unsigned_integer);
    view.unsigned_integer = value;
    return scalar(view, number_end());
  }
  bool number_float(json::number_float_t value, const std::string&) {
    JsonView view = scalar_view(JsonView::Kind::floating);
    view.floating = value;
    return scalar(view, number_end());
  }
  bool string(std::string& value) {
    JsonView view = scalar_view(JsonView::Kind::string);
    view.text = value;
    view.conceal = !argument_;
    return scalar(view, pulled_);
  }
  bool binary(json::binary_t&) { return true; }  // not produced from JSON text

  bool start_object(std::size_t) { return open(true); }
  bool start_array(std::size_t) { return open(false); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }

  bool key(std::string& key) {
    last_end_ = pulled_;
    frames_.back().phase = Phase::after_key;
    std::size_t depth = frames_.size();
    if (in_record_ && depth == record_depth_ + 1) {
      auto field = events_.key(key);
      if (!field) return stop(field.error(), pulled_);
      field_next_ = *field;
    } else if (argument_ && depth == 1 && !record_seen_ && key == *argument_) {
      record_next_ = true;
    }
    return true;
  }

  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& ex) {
    error_ = text_fault(std::min(position, text_.size()), ex.id);
    return false;
  }

 private:
  enum class Phase { after_open, after_key, after_value };
  struct Frame {
    bool object;
    Phase phase;
  };

  // Where a number ends: the reader has looked one byte past it, unless the text ended.
  std::size_t number_end() const {
    bool at_end = pulled_ == text_.size() && pulled_ > 0 && is_number_byte(text_[pulled_ - 1]);
    return at_end ? pulled_ : pulled_ - 1;
  }

  bool scalar(const JsonView& view, std::size_t end) {
    last_end_ = end;
    if (!route(view, end)) return false;
    value_done();
    return true;
  }

  bool open(bool object) {
    last_end_ = pulled_;
    JsonView view = scalar_view(object ? JsonView::Kind::map : JsonView::Kind::sequence);
    bool record = record_next_ && frames_.size() == record_depth_;
    // A container where a field's value belongs is refused at its opening byte, not after it.
    if (!record && !route(view, pulled_ - 1)) return false;
    frames_.push_back({object, Phase::after_open});
    if (record) {
      record_next_ = false;
      record_seen_ = in_record_ = true;
      if (object)
        events_.begin_object();
      else
        events_.begin_array();
    }
    return true;
  }

  bool close() {
    last_end_ = pulled_;
    bool object = frames_.back().object;
    frames_.pop_back();
    if (in_record_ && frames_.size() == record_depth_) {
      in_record_ = false;
      auto ended = object ? events_.end_object() : events_.end_array(elements_);
      if (!ended) return stop(ended.error(), pulled_ - 1);
      if (argument_) return false;  // decoded; the rest of the call is not needed
    }
    value_done();
    return true;
  }

  // Hands a value to the record when it is the record itself or one of its entries.
  bool route(const JsonView& view, std::size_t end) {
    std::size_t depth = frames_.size();
    if (record_next_ && depth == record_depth_) {
      record_next_ = false;
      record_seen_ = true;
      return stop(events_.not_a_record(view).message, end);
    }
    if (!in_record_ || depth != record_depth_ + 1) return true;
    if (frames_.back().object) {
      if (!field_next_) return true;
      field_next_ = false;
    } else {
      ++elements_;
    }
    auto read = events_.value(view);
    return read ? true : stop(read.error(), end);
  }

  void value_done() {
    if (frames_.empty())
      document_done_ = true;
    else
      frames_.back().phase = Phase::after_value;
  }

  bool stop(const std::string& message, std::size_t offset) {
    error_ = located(message, offset);
    return false;
  }

  // " at line {} column {}": lines from 1; the column counts the bytes before `offset` on its line.
  Error located(std::string message, std::size_t offset) const {
    if (argument_) return fail(std::move(message));
    std::string_view before = text_.substr(0, offset);
    std::size_t line = 1 + static_cast<std::size_t>(std::ranges::count(before, '\n'));
    std::size_t newline = before.rfind('\n');
    std::size_t column = newline == std::string_view::npos ? offset : offset - newline - 1;
    return fail(message + " at line " + std::to_string(line) + " column " + std::to_string(column));
  }

  // The offset that names the byte at `at` (its position counted from 1 on its line).
  std::size_t peek(std::size_t at) const { return std::min(text_.size(), at + 1); }

  std::size_t skip_space(std::size_t at) const {
    while (at < text_.size() && is_space(text_[at])) ++at;
    return at;
  }

  // Names the fault the reader met after the last complete token.
  Error text_fault(std::size_t reader_at, int id) const {
    if (id == 406) return located("number out of range", reader_at);
    std::size_t at = skip_space(last_end_);
    if (frames_.empty()) {
      if (document_done_) return located("trailing characters", peek(at));
      return value_fault(at, reader_at);
    }
    const Frame& frame = frames_.back();
    if (at == text_.size())
      return located(frame.object ? "EOF while parsing an object" : "EOF while parsing a list", at);
    switch (frame.phase) {
      case Phase::after_open:
        return frame.object ? key_fault(at, reader_at) : value_fault(at, reader_at);
      case Phase::after_key:
        if (text_[at] != ':') return located("expected `:`", peek(at));
        return value_fault(skip_space(at + 1), reader_at);
      case Phase::after_value:
        break;
    }
    if (text_[at] != ',') return located(frame.object ? "expected `,` or `}`" : "expected `,` or `]`", peek(at));
    std::size_t next = skip_space(at + 1);
    if (next == text_.size()) return located("EOF while parsing a value", next);
    if (text_[next] == (frame.object ? '}' : ']')) return located("trailing comma", peek(next));
    return frame.object ? key_fault(next, reader_at) : value_fault(next, reader_at);
  }

  Error key_fault(std::size_t at, std::size_t reader_at) const {
    if (text_[at] == '"') return string_fault(at, reader_at);
    return located("key must be a string", peek(at));
  }

  Error value_fault(std::size_t at, std::size_t reader_at) const {
    if (at == text_.size()) return located("EOF while parsing a value", at);
    char c = text_[at];
    if (c == '"') return string_fault(at, reader_at);
    if (c == 't' || c == 'f' || c == 'n') return literal_fault(at);
    if (c == '-' || (c >= '0' && c <= '9')) return located("invalid number", reader_at);
    return located("expected value", peek(at));
  }

  Error literal_fault(std::size_t at) const {
    std::string_view literal = text_[at] == 't' ? "true" : text_[at] == 'f' ? "false" : "null";
    std::size_t i = 1;
    while (i < literal.size() && at + i < text_.size() && text_[at + i] == literal[i]) ++i;
    if (at + i == text_.size()) return located("EOF while parsing a value", at + i);
    return located("expected ident", at + i + 1);
  }

  Error string_fault(std::size_t at, std::size_t reader_at) const {
    const std::size_t size = text_.size();
    for (std::size_t i = at + 1; i < size;) {
      char c = text_[i];
      // The string closed: what is left is an escape that names no character (a lone surrogate).
      if (c == '"') return located("invalid unicode code point", reader_at);
      if (static_cast<unsigned char>(c) < 0x20)
        return located("control character (\\u0000-\\u001F) found while parsing a string", i + 1);
      if (c != '\\') {
        ++i;
        continue;
      }
      if (i + 1 == size) break;
      char escape = text_[i + 1];
      if (std::string_view("\"\\/bfnrtu").find(escape) == std::string_view::npos)
        return located("invalid escape", i + 2);
      i += 2;
      if (escape != 'u') continue;
      for (int digit = 0; digit < 4 && i < size; ++digit, ++i)
        if (!is_hex(text_[i])) return located("invalid escape", i + 1);
    }
    return located("EOF while parsing a string", size);
  }

  std::string_view text_;
  RecordEvents& events_;
  std::optional<std::string_view> argument_;
  std::size_t record_depth_;

  std::size_t pulled_ = 0;    // bytes the reader has taken from the text
  std::size_t last_end_ = 0;  // offset after the last complete token
  std::vector<Frame> frames_;
  bool document_done_ = false;

  bool record_next_;  // the next value at the record's depth is the record
  bool record_seen_ = false;
  bool in_record_ = false;
  bool field_next_ = false;  // the next value in the record object belongs to a field
  std::size_t elements_ = 0;
  std::optional<Error> error_;
};

}  // namespace

Result<void> feed_record_text(std::string_view text, RecordEvents& events) {
  return RecordSax(text, events, std::nullopt).run();
}

Result<void> feed_argument_text(std::string_view call_text, std::string_view key, RecordEvents& events) {
  return RecordSax(call_text, events, key).run();
}

}  // namespace ovra
