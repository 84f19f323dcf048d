// PNG written over zlib: deflating a screen is most of a capture's cost, and libpng deflates on one
// thread. Here the rows are filtered (Sub) and deflated in strips on several threads at once; each
// strip but the last ends on a byte boundary (a sync flush), so the strips join into one zlib stream
// that any decoder reads as usual.
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/screen_image.hpp"

namespace ovra::platform {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr int compression_level = 1;
constexpr std::uint8_t sub_filter = 1;
// Fewer rows to a strip cost more in what each strip's fresh dictionary loses than they save.
constexpr int least_rows_a_strip = 128;
constexpr unsigned most_strips = 4;
constexpr std::size_t most_bytes_a_chunk = 1 << 20;

struct FileClose {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// Each RGB byte of a row less the one of the pixel to its left; `Step` is 4 for the X server's
// B, G, R, pad pixels and 3 for RGB ones. A loop of its own for each layout compiles to plain byte
// moves; one loop that tests the layout at every pixel takes nearly twice the instructions, and
// this runs for every pixel of a screen.
template <int Step>
void subtract_left(const std::uint8_t* in, int width, std::uint8_t* out) {
  constexpr int red_at = Step == 4 ? 2 : 0;
  constexpr int blue_at = Step == 4 ? 0 : 2;
  std::uint8_t left_red = 0, left_green = 0, left_blue = 0;
  for (int x = 0; x < width; ++x, in += Step, out += 3) {
    const std::uint8_t red = in[red_at], green = in[1], blue = in[blue_at];
    out[0] = static_cast<std::uint8_t>(red - left_red);
    out[1] = static_cast<std::uint8_t>(green - left_green);
    out[2] = static_cast<std::uint8_t>(blue - left_blue);
    left_red = red;
    left_green = green;
    left_blue = blue;
  }
}

// One PNG row: the filter byte, then the row filtered (Sub).
void filter_row(const PixelRows& rows, int y, std::uint8_t* out) {
  const std::uint8_t* in = rows.data + rows.stride * static_cast<std::size_t>(y);
  *out++ = sub_filter;
  if (rows.bgrx) {
    subtract_left<4>(in, rows.width, out);
  } else {
    subtract_left<3>(in, rows.width, out);
  }
}

struct Strip {
  int first_row = 0;
  int rows = 0;
  bool last = false;
  Bytes deflated;
  uLong adler = 0;   // of the filtered rows, as the zlib stream's trailer sums them
  uLong length = 0;  // filtered bytes
  bool ok = false;
};

struct DeflateEnd {
  void operator()(z_stream* stream) const { deflateEnd(stream); }
};

// Deflates the strip's filtered rows as raw deflate data; never throws.
void deflate_strip(const PixelRows& rows, Strip& strip) noexcept try {
  z_stream stream{};
  if (deflateInit2(&stream, compression_level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) return;
  const std::unique_ptr<z_stream, DeflateEnd> ending(&stream);
  const std::size_t row_bytes = 1 + static_cast<std::size_t>(rows.width) * 3;
  strip.length = static_cast<uLong>(row_bytes * static_cast<std::size_t>(strip.rows));
  strip.deflated.resize(deflateBound(&stream, strip.length) + 16);
  strip.adler = adler32(0, nullptr, 0);
  Bytes row(row_bytes);
  stream.next_out = strip.deflated.data();
  stream.avail_out = static_cast<uInt>(strip.deflated.size());
  for (int y = 0; y < strip.rows; ++y) {
    filter_row(rows, strip.first_row + y, row.data());
    strip.adler = adler32(strip.adler, row.data(), static_cast<uInt>(row.size()));
    stream.next_in = row.data();
    stream.avail_in = static_cast<uInt>(row.size());
    const bool end = y + 1 == strip.rows;
    const int flush = !end ? Z_NO_FLUSH : strip.last ? Z_FINISH : Z_SYNC_FLUSH;
    const int status = deflate(&stream, flush);
    if (status == Z_STREAM_ERROR || stream.avail_in != 0) return;
    if (end && flush == Z_FINISH && status != Z_STREAM_END) return;
  }
  strip.deflated.resize(strip.deflated.size() - stream.avail_out);
  strip.ok = true;
} catch (...) {
  strip.ok = false;
}

void put_u32(Bytes& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// The zlib stream of the picture's filtered rows.
bool deflate_rows(const PixelRows& rows, Bytes& out) {
  const unsigned threads = std::max(1u, std::min(most_strips, std::thread::hardware_concurrency()));
  const int count = std::max(1, std::min(static_cast<int>(threads), rows.height / least_rows_a_strip));
  std::vector<Strip> strips(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    Strip& strip = strips[static_cast<std::size_t>(i)];
    strip.first_row = rows.height * i / count;
    strip.rows = rows.height * (i + 1) / count - strip.first_row;
    strip.last = i + 1 == count;
  }
  {
    std::vector<std::jthread> helpers;
    for (std::size_t i = 1; i < strips.size(); ++i) {
      try {
        helpers.emplace_back([&rows, &strip = strips[i]] { deflate_strip(rows, strip); });
      } catch (const std::system_error&) {
        deflate_strip(rows, strips[i]);  // no thread to spare: this one does the strip
      }
    }
    deflate_strip(rows, strips.front());
  }
  uLong adler = adler32(0, nullptr, 0);
  out = {0x78, 0x01};  // deflate, 32 KiB window, fastest compression; the check bits make it a multiple of 31
  for (const Strip& strip : strips) {
    if (!strip.ok) return false;
    out.insert(out.end(), strip.deflated.begin(), strip.deflated.end());
    adler = adler32_combine(adler, strip.adler, static_cast<z_off_t>(strip.length));
  }
  put_u32(out, static_cast<std::uint32_t>(adler));
  return true;
}

bool write_chunk(std::FILE* file, const char (&type)[5], const std::uint8_t* data, std::size_t size) {
  Bytes head;
  put_u32(head, static_cast<std::uint32_t>(size));
  head.insert(head.end(), type, type + 4);
  uLong crc = crc32(0, head.data() + 4, 4);
  if (size) crc = crc32(crc, data, static_cast<uInt>(size));
  Bytes tail;
  put_u32(tail, static_cast<std::uint32_t>(crc));
  return std::fwrite(head.data(), 1, head.size(), file) == head.size() &&
         (size == 0 || std::fwrite(data, 1, size, file) == size) &&
         std::fwrite(tail.data(), 1, tail.size(), file) == tail.size();
}

bool encode(std::FILE* file, const PixelRows& rows, std::string& error) {
  Bytes stream;
  if (!deflate_rows(rows, stream)) {
    error = "PNG encoding failed";
    return false;
  }
  static constexpr std::uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  Bytes header;
  put_u32(header, static_cast<std::uint32_t>(rows.width));
  put_u32(header, static_cast<std::uint32_t>(rows.height));
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits a sample, RGB, deflate, adaptive filters, no interlace
  bool written = std::fwrite(signature, 1, sizeof signature, file) == sizeof signature &&
                 write_chunk(file, "IHDR", header.data(), header.size());
  for (std::size_t at = 0; written && at < stream.size(); at += most_bytes_a_chunk) {
    written = write_chunk(file, "IDAT", stream.data() + at, std::min(most_bytes_a_chunk, stream.size() - at));
  }
  written = written && write_chunk(file, "IEND", nullptr, 0);
  if (!written) error = "cannot write the PNG file: " + std::string(std::strerror(errno));
  return written;
}

}  // namespace

Result<void> write_png(const std::filesystem::path& file, const RgbImage& image) {
  if (image.width <= 0 || image.height <= 0 ||
      image.pixels.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 3) {
    return fail("the image has no pixels to write");
  }
  return write_png(file, PixelRows{image.width, image.height, static_cast<std::size_t>(image.width) * 3, false,
                                   image.pixels.data()});
}

Result<void> write_png(const std::filesystem::path& file, const PixelRows& rows) {
  const std::size_t row_bytes = static_cast<std::size_t>(rows.width) * (rows.bgrx ? 4 : 3);
  if (rows.width <= 0 || rows.height <= 0 || !rows.data || rows.stride < row_bytes) {
    return fail("the image has no pixels to write");
  }
  std::filesystem::path partial = file;
  partial += ".partial";
  std::string error;
  std::error_code code;
  {
    std::unique_ptr<std::FILE, FileClose> out(std::fopen(partial.c_str(), "wb"));
    if (!out) return fail("cannot write " + partial.string() + ": " + std::strerror(errno));
    const bool written = encode(out.get(), rows, error) && std::fflush(out.get()) == 0;
    if (!written) {
      out.reset();
      std::filesystem::remove(partial, code);
      return fail(error.empty() ? "cannot write " + partial.string() : error);
    }
  }
  std::filesystem::rename(partial, file, code);
  if (code) {
    std::filesystem::remove(partial, code);
    return fail("cannot replace " + file.string() + ": " + code.message());
  }
  return {};
}

}  // namespace ovra::platform
