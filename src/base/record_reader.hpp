// Decoding of a settings record from a JSON object (by key) or a JSON array (by position),
// shared by every record of the settings and by every source (a parsed value or a text).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "base/json.hpp"
#include "base/json_decode.hpp"
#include "base/result.hpp"

namespace ovra {

// What an absent field means. `required`: missing field (object) or invalid length (array).
// `none`: optional, yet an array must still hold it (as null or a text). `defaulted`: the
// record's default in either form.
enum class Absence { required, none, defaulted };

template <class Record>
struct FieldSpec {
  std::string_view key;
  std::variant<std::string Record::*, bool Record::*, std::uint32_t Record::*, std::optional<std::string> Record::*>
      member;
  Absence absence;
};

// The position of `key` in a field table; none for a key that is to be ignored.
template <class Record>
std::optional<std::size_t> field_index(std::span<const FieldSpec<Record>> fields, std::string_view key) {
  for (std::size_t i = 0; i < fields.size(); ++i)
    if (fields[i].key == key) return i;
  return std::nullopt;
}

// One record's decoding, told event by event in the order the entries are examined.
class RecordEvents {
 public:
  virtual ~RecordEvents() = default;
  virtual void begin_object() = 0;
  virtual void begin_array() = 0;
  // True when the value that follows belongs to a field; false when it is to be skipped.
  virtual Result<bool> key(std::string_view key) = 0;
  // A field's value in an object, or the next element of an array.
  virtual Result<void> value(const JsonView& value) = 0;
  virtual Result<void> end_object() = 0;
  virtual Result<void> end_array(std::size_t length) = 0;
  // The error for a value that is neither an object nor an array.
  virtual Error not_a_record(const JsonView& value) const = 0;
};

// Feeds a parsed value: object entries in ascending byte order of their keys.
Result<void> feed_object(const Json& object, RecordEvents& events);
Result<void> feed_array(const Json& array, RecordEvents& events);
// An object or an array; anything else is refused by `not_a_record`.
Result<void> feed_value(const Json& value, RecordEvents& events);

template <class Record>
class RecordReader final : public RecordEvents {
 public:
  // `name` is the record's type name as the error texts give it ("Config").
  RecordReader(std::string_view name, std::span<const FieldSpec<Record>> fields)
      : name_("struct " + std::string(name)), fields_(fields), seen_(fields.size(), false) {}

  void begin_object() override { array_ = false; }
  void begin_array() override { array_ = true; }

  Result<bool> key(std::string_view key) override {
    auto index = field_index(fields_, key);
    if (!index) return false;
    if (seen_[*index]) return duplicate_field(key);
    seen_[*index] = true;
    next_ = *index;
    return true;
  }

  Result<void> value(const JsonView& value) override {
    std::size_t index = next_;
    if (array_) {
      ++next_;
      if (index >= fields_.size()) return {};  // counted for the length, never examined
    }
    return std::visit([&](auto member) { return read_into(value, record_.*member); }, fields_[index].member);
  }

  Result<void> end_object() override {
    for (std::size_t i = 0; i < fields_.size(); ++i)
      if (!seen_[i] && fields_[i].absence == Absence::required) return missing_field(fields_[i].key);
    return {};
  }

  Result<void> end_array(std::size_t length) override {
    for (std::size_t i = length; i < fields_.size(); ++i)
      if (fields_[i].absence != Absence::defaulted)
        return invalid_length(i, name_ + " with " + std::to_string(fields_.size()) + " elements");
    if (length > fields_.size()) return invalid_length(length, "fewer elements in array");
    return {};
  }

  Error not_a_record(const JsonView& value) const override { return invalid_type(value, name_); }

  Record take() && { return std::move(record_); }

 private:
  std::string name_;
  std::span<const FieldSpec<Record>> fields_;
  Record record_{};
  std::vector<bool> seen_;
  std::size_t next_ = 0;  // object: the field of the coming value; array: the next position
  bool array_ = false;
};

// Runs `feed` against a fresh reader and gives the record or the first error.
template <class Record, class Feed>
Result<Record> decode_record(std::string_view name, std::span<const FieldSpec<Record>> fields, Feed&& feed) {
  RecordReader<Record> reader(name, fields);
  if (auto fed = feed(static_cast<RecordEvents&>(reader)); !fed) return fail(fed.error());
  return std::move(reader).take();
}

}  // namespace ovra
