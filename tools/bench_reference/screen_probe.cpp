// Watches an area of the screen after a trigger and prints when it first changed and when it
// settled, for the bench. The trigger is a key combination sent through XTEST ("key"), or the
// line "ready" on stdout, after which the caller starts what it measures ("watch"); a watch also
// goes on until the caller closes the probe's standard input.
//
//   ovra_bench_probe key ctrl+alt+k X Y W H [QUIET [FRAMES]]      ovra_bench_probe watch X Y W H [QUIET [FRAMES]]
//
// It stops once the area has not changed for QUIET seconds (default 1). With FRAMES, a folder, the
// first frames seen are also written there as 000.ppm, 001.ppm, ... (every second pixel, the
// background first), for the tests that look at what a window showed while it appeared. Prints "trigger T first T
// settled T" with CLOCK_MONOTONIC seconds (Python's time.monotonic()), or "trigger T first none"
// when nothing changed. First = the first frame in which the changed area differs from the
// background; settled = from then on every frame is within 0.5 % of the last frame (the final
// look). The changed area is the bounding box of the pixels that differ between the background
// and the final look. Every second pixel in each direction is sampled.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/XTest.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int sample_step = 2;
constexpr int channel_tolerance = 24;
constexpr double settled_fraction = 0.005;
// A change smaller than this share of the area (a blinking caret) does not delay the end.
constexpr double quiet_fraction = 0.0005;
constexpr double longest_seconds = 900.0;
// Frames kept in memory: the first ones (for the first paint) and the latest (for settling); a
// long watch drops those in between.
constexpr std::size_t most_frames = 500;
constexpr std::size_t first_frames_kept = 150;

double now() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

struct Area {
  int x, y, width, height;
};

struct Frame {
  double at;
  std::vector<std::uint32_t> pixels;
};

bool pixels_differ(std::uint32_t a, std::uint32_t b) {
  for (int shift = 0; shift < 24; shift += 8) {
    const int delta = static_cast<int>((a >> shift) & 0xff) - static_cast<int>((b >> shift) & 0xff);
    if (delta > channel_tolerance || delta < -channel_tolerance) return true;
  }
  return false;
}

struct Box {
  int left, top, right, bottom;  // in samples, right and bottom exclusive
  long area() const { return static_cast<long>(right - left) * (bottom - top); }
};

long differing(const Frame& a, const Frame& b, int columns, const Box& box) {
  long count = 0;
  for (int row = box.top; row < box.bottom; ++row) {
    for (int column = box.left; column < box.right; ++column) {
      const std::size_t i = static_cast<std::size_t>(row) * columns + column;
      count += pixels_differ(a.pixels[i], b.pixels[i]);
    }
  }
  return count;
}

// The screen area through one shared-memory image.
class ScreenGrabber {
 public:
  ScreenGrabber(Display* display, Area area) : display_(display), area_(area) {
    const int screen = DefaultScreen(display);
    image_ = XShmCreateImage(display, DefaultVisual(display, screen), DefaultDepth(display, screen), ZPixmap, nullptr,
                             &shm_, area.width, area.height);
    if (!image_) throw std::runtime_error("XShmCreateImage failed");
    shm_.shmid =
        shmget(IPC_PRIVATE, static_cast<std::size_t>(image_->bytes_per_line) * image_->height, IPC_CREAT | 0600);
    if (shm_.shmid < 0) {
      XDestroyImage(image_);
      throw std::runtime_error("shmget failed");
    }
    shm_.shmaddr = image_->data = static_cast<char*>(shmat(shm_.shmid, nullptr, 0));
    shm_.readOnly = False;
    XShmAttach(display, &shm_);
    XSync(display, False);
    shmctl(shm_.shmid, IPC_RMID, nullptr);  // freed once both sides detach
  }
  ~ScreenGrabber() {
    XShmDetach(display_, &shm_);
    shmdt(shm_.shmaddr);
    image_->data = nullptr;
    XDestroyImage(image_);
  }
  ScreenGrabber(const ScreenGrabber&) = delete;
  ScreenGrabber& operator=(const ScreenGrabber&) = delete;

  int columns() const { return area_.width / sample_step; }
  int rows() const { return area_.height / sample_step; }

  Frame grab() {
    XShmGetImage(display_, DefaultRootWindow(display_), image_, area_.x, area_.y, AllPlanes);
    Frame frame{now(), std::vector<std::uint32_t>(static_cast<std::size_t>(columns()) * rows())};
    for (int row = 0; row < rows(); ++row) {
      const auto* line = reinterpret_cast<const std::uint32_t*>(
          image_->data + static_cast<std::size_t>(row) * sample_step * image_->bytes_per_line);
      for (int column = 0; column < columns(); ++column) {
        frame.pixels[static_cast<std::size_t>(row) * columns() + column] = line[column * sample_step] & 0xffffff;
      }
    }
    return frame;
  }

 private:
  Display* display_;
  Area area_;
  XShmSegmentInfo shm_{};
  XImage* image_ = nullptr;
};

void send_keys(Display* display, const std::string& combination) {
  std::vector<KeyCode> codes;
  std::stringstream names(combination);
  for (std::string name; std::getline(names, name, '+');) {
    if (name == "ctrl") name = "Control_L";
    if (name == "alt") name = "Alt_L";
    if (name == "shift") name = "Shift_L";
    const KeyCode code = XKeysymToKeycode(display, XStringToKeysym(name.c_str()));
    if (code == 0) throw std::runtime_error("no key named " + name);
    codes.push_back(code);
  }
  for (const KeyCode code : codes) XTestFakeKeyEvent(display, code, True, CurrentTime);
  for (auto code = codes.rbegin(); code != codes.rend(); ++code) XTestFakeKeyEvent(display, *code, False, CurrentTime);
  XFlush(display);
}

void write_frames(const std::vector<Frame>& frames, std::size_t count, int columns, int rows,
                  const std::string& folder) {
  for (std::size_t i = 0; i < std::min(count, frames.size()); ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "/%03zu.ppm", i);
    std::ofstream out(folder + name, std::ios::binary);
    out << "P6\n" << columns << ' ' << rows << "\n255\n";
    for (const std::uint32_t pixel : frames[i].pixels) {
      const char rgb[3] = {static_cast<char>(pixel >> 16), static_cast<char>(pixel >> 8), static_cast<char>(pixel)};
      out.write(rgb, 3);
    }
    if (!out) throw std::runtime_error("cannot write " + folder + name);
  }
}

// True once the caller has closed our standard input, or gave none that stays open.
bool input_closed() {
  pollfd input{STDIN_FILENO, POLLIN, 0};
  if (poll(&input, 1, 0) <= 0) return false;
  char byte = 0;
  return (input.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0 || read(STDIN_FILENO, &byte, 1) <= 0;
}

struct DisplayClose {
  void operator()(Display* display) const { XCloseDisplay(display); }
};

int run(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  const int first_number = mode == "key" ? 3 : 2;
  if ((mode != "key" && mode != "watch") || argc < first_number + 4 || argc > first_number + 6) {
    std::fprintf(stderr, "usage: %s key COMBINATION X Y W H [QUIET [FRAMES]] | watch X Y W H [QUIET [FRAMES]]\n",
                 argv[0]);
    return 2;
  }
  const double quiet_seconds = argc >= first_number + 5 ? std::atof(argv[first_number + 4]) : 1.0;
  const std::string frames_folder = argc == first_number + 6 ? argv[first_number + 5] : "";
  const Area area{std::atoi(argv[first_number]), std::atoi(argv[first_number + 1]), std::atoi(argv[first_number + 2]),
                  std::atoi(argv[first_number + 3])};
  const std::unique_ptr<Display, DisplayClose> display(XOpenDisplay(nullptr));
  if (!display) throw std::runtime_error("cannot open the display");
  ScreenGrabber grabber(display.get(), area);
  const Box whole{0, 0, grabber.columns(), grabber.rows()};
  const long quiet_pixels = static_cast<long>(quiet_fraction * static_cast<double>(whole.area())) + 1;

  std::vector<Frame> frames;
  frames.push_back(grabber.grab());
  if (mode == "key") {
    send_keys(display.get(), argv[2]);
  } else {
    std::puts("ready");
    std::fflush(stdout);
  }
  const double trigger = now();
  double last_change = trigger;
  bool released = mode == "key";
  while (now() - trigger < longest_seconds) {
    Frame frame = grabber.grab();
    const long changed = differing(frame, frames.back(), grabber.columns(), whole);
    if (changed > 0) {
      if (changed >= quiet_pixels) last_change = frame.at;
      if (frames.size() == most_frames) frames.erase(frames.begin() + first_frames_kept);
      frames.push_back(std::move(frame));
    } else if (frames.size() > 1 && frame.at - last_change > quiet_seconds) {
      released = released || input_closed();
      if (released) break;
    }
    usleep(1000);
  }

  if (!frames_folder.empty()) write_frames(frames, first_frames_kept, grabber.columns(), grabber.rows(), frames_folder);
  const Frame& background = frames.front();
  const Frame& final_look = frames.back();
  Box box{grabber.columns(), grabber.rows(), 0, 0};
  for (int row = 0; row < grabber.rows(); ++row) {
    for (int column = 0; column < grabber.columns(); ++column) {
      const std::size_t i = static_cast<std::size_t>(row) * grabber.columns() + column;
      if (!pixels_differ(background.pixels[i], final_look.pixels[i])) continue;
      box = Box{std::min(box.left, column), std::min(box.top, row), std::max(box.right, column + 1),
                std::max(box.bottom, row + 1)};
    }
  }
  if (box.right <= box.left) {
    std::printf("trigger %.6f first none\n", trigger);
    return 0;
  }
  std::size_t first = 1;
  while (first < frames.size() && differing(frames[first], background, grabber.columns(), box) == 0) ++first;
  const long tolerated = static_cast<long>(settled_fraction * static_cast<double>(box.area()));
  std::size_t settled = frames.size() - 1;
  while (settled > first && differing(frames[settled - 1], final_look, grabber.columns(), box) <= tolerated) --settled;
  std::printf("trigger %.6f first %.6f settled %.6f\n", trigger, frames[first].at, frames[settled].at);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "ovra_bench_probe: %s\n", error.what());
    return 1;
  }
}
