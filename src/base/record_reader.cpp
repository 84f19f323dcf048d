/*
 * Walks a parsed JSON value and reports it to a `RecordEvents`, which does the decoding. The begin
 * event comes first, then the entries or elements, then the end event, where absent fields can be
 * judged. The first error stops the walk, and no end event follows it.
 */
#include "base/record_reader.hpp"

#include <algorithm>

namespace ovra {

Result<void> feed_object(const Json& object, RecordEvents& events) {
  if (!object.is_object()) return events.not_a_record(view_of(object));
  // A parsed object keeps its insertion order; entries are examined sorted by key.
  std::vector<std::pair<const std::string*, const Json*>> entries;
  entries.reserve(object.size());
  for (auto it = object.begin(); it != object.end(); ++it) entries.emplace_back(&it.key(), &*it);
  // The order decides which error is reported when several entries are wrong: the one with the
  // lowest key, wherever it stood in the object.
  std::ranges::sort(entries, {}, [](const auto& entry) -> const std::string& { return *entry.first; });

  events.begin_object();
  for (const auto& [key, value] : entries) {
    auto field = events.key(*key);
    if (!field) return fail(field.error());
    // The value of an ignored key is not looked at, so it may be of any type.
    if (!*field) continue;
    if (auto read = events.value(view_of(*value)); !read) return read;
  }
  return events.end_object();
}

Result<void> feed_array(const Json& array, RecordEvents& events) {
  if (!array.is_array()) return events.not_a_record(view_of(array));
  events.begin_array();
  for (const auto& element : array)
    if (auto read = events.value(view_of(element)); !read) return read;
  return events.end_array(array.size());
}

Result<void> feed_value(const Json& value, RecordEvents& events) {
  if (value.is_object()) return feed_object(value, events);
  if (value.is_array()) return feed_array(value, events);
  return events.not_a_record(view_of(value));
}

}  // namespace ovra
