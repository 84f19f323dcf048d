/*
 * Opens a new reader for a single reading, and words a failure by the step that failed, opening or
 * reading.
 */
#include "overlay/pointer_reader.hpp"

namespace ovra::overlay {

Result<platform::PointerPosition> read_pointer() {
  auto reader = platform::PointerReader::open();
  if (!reader) return fail("Failed to create the pointer reader instance: " + reader.error());
  auto position = reader->read();
  if (!position) return fail("Failed to get cursor location: " + position.error());
  return *position;
}

}  // namespace ovra::overlay
