// A keyboard and a pointer for the Wayland session tests, made through the compositor's virtual
// input protocols (zwp_virtual_keyboard_v1, zwlr_virtual_pointer_v1) and kept for the whole session:
// the seat has both from the start, so clients bind them once, and the keyboard's keymap (US) never
// changes under Xwayland's feet.
//
//   ovra_virtual_input < commands
//
// One command a line; each is answered "ok" once the compositor has handled it, or "error <why>":
//   key COMBO...         e.g. "key ctrl+shift+space Escape": keysym names, modifiers ctrl shift alt super
//   type TEXT            the text, as the US layout types it
//   move X Y WIDTH HEIGHT  the pointer to X, Y of a layout WIDTH x HEIGHT (absolute motion)
//   button N press|release  N = 1 (left), 2 (middle), 3 (right)
//
// The protocols' interfaces are described here from their documentation, so the tool needs no
// generated code.
#include <linux/input-event-codes.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// -- the two protocols, as libwayland describes interfaces ---------------------------------------

extern const wl_interface virtual_keyboard_interface;
// Declared ahead because the managers' type tables take the address of these interfaces before
// they are defined. A const needs extern here, or this line would have to give its value.
extern const wl_interface virtual_pointer_interface;

const wl_interface* keyboard_manager_types[] = {&wl_seat_interface, &virtual_keyboard_interface};
// Signature letters name the arguments: o object, n new id, u unsigned, i signed, f fixed point, h
// file descriptor; ? lets the next one be null.
const wl_message keyboard_manager_requests[] = {{"create_virtual_keyboard", "on", keyboard_manager_types}};
// The two counts tell libwayland the lengths of the request and event tables, so they must follow
// when an entry is added. No events are described here.
const wl_interface keyboard_manager_interface = {"zwp_virtual_keyboard_manager_v1", 1, 1,
                                                 keyboard_manager_requests,         0, nullptr};

// libwayland looks up a type for each argument, and these have no interface to name. Five entries
// cover the longest signature that uses the table, motion_absolute with uuuuu.
const wl_interface* no_types[] = {nullptr, nullptr, nullptr, nullptr, nullptr};
const wl_message keyboard_requests[] = {
    {"keymap", "uhu", no_types}, {"key", "uuu", no_types}, {"modifiers", "uuuu", no_types}, {"destroy", "", no_types}};
const wl_interface virtual_keyboard_interface = {"zwp_virtual_keyboard_v1", 1, 4, keyboard_requests, 0, nullptr};

const wl_interface* pointer_manager_types[] = {&wl_seat_interface, &virtual_pointer_interface};
const wl_message pointer_manager_requests[] = {{"create_virtual_pointer", "?on", pointer_manager_types},
                                               {"destroy", "", no_types}};
const wl_interface pointer_manager_interface = {"zwlr_virtual_pointer_manager_v1", 1, 2,
                                                pointer_manager_requests,          0, nullptr};

// The order gives the opcodes, so requests this tool doesn't send stay listed: without motion at 0
// and axis at 3, kMotionAbsolute, kButton and kFrame would name the wrong entries.
const wl_message pointer_requests[] = {{"motion", "uff", no_types},   {"motion_absolute", "uuuuu", no_types},
                                       {"button", "uuu", no_types},   {"axis", "uuf", no_types},
                                       {"frame", "", no_types},       {"axis_source", "u", no_types},
                                       {"axis_stop", "uu", no_types}, {"axis_discrete", "uufi", no_types},
                                       {"destroy", "", no_types}};
const wl_interface virtual_pointer_interface = {"zwlr_virtual_pointer_v1", 1, 9, pointer_requests, 0, nullptr};

enum KeyboardRequest : std::uint32_t { kKeymap = 0, kKey = 1, kModifiers = 2 };
enum PointerRequest : std::uint32_t { kMotionAbsolute = 1, kButton = 2, kFrame = 4 };
constexpr std::uint32_t kKeymapFormatXkbV1 = 1;
constexpr std::uint32_t kPressed = 1;
constexpr std::uint32_t kReleased = 0;

// -- handles --------------------------------------------------------------------------------------

struct DisplayClose {
  void operator()(wl_display* display) const { wl_display_disconnect(display); }
};
// Frees the client's side only; no destroy request is sent to the compositor.
struct ProxyDestroy {
  void operator()(wl_proxy* proxy) const { wl_proxy_destroy(proxy); }
};
struct ContextUnref {
  void operator()(xkb_context* context) const { xkb_context_unref(context); }
};
struct KeymapUnref {
  void operator()(xkb_keymap* keymap) const { xkb_keymap_unref(keymap); }
};
struct StateUnref {
  void operator()(xkb_state* state) const { xkb_state_unref(state); }
};
struct FreeText {
  void operator()(char* text) const { std::free(text); }
};
using Proxy = std::unique_ptr<wl_proxy, ProxyDestroy>;

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

std::uint32_t now_ms() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  // Cut to the 32 bits a request carries, so the value starts again from 0 after 2^32 ms, about
  // 49.7 days.
  return static_cast<std::uint32_t>(now.tv_sec * 1000 + now.tv_nsec / 1000000);
}

// -- globals --------------------------------------------------------------------------------------

struct Globals {
  // on_global fills these while main waits for the first roundtrip; one left empty means the
  // compositor didn't announce it.
  Proxy seat;
  Proxy keyboard_manager;
  Proxy pointer_manager;
};

void on_global(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t) {
  auto& globals = *static_cast<Globals*>(data);
  auto bind = [&](const wl_interface* wanted) {
    return Proxy(static_cast<wl_proxy*>(wl_registry_bind(registry, name, wanted, 1)));
  };
  if (std::strcmp(interface, wl_seat_interface.name) == 0 && !globals.seat) {
    globals.seat = bind(&wl_seat_interface);
  } else if (std::strcmp(interface, keyboard_manager_interface.name) == 0) {
    globals.keyboard_manager = bind(&keyboard_manager_interface);
  } else if (std::strcmp(interface, pointer_manager_interface.name) == 0) {
    globals.pointer_manager = bind(&pointer_manager_interface);
  }
}

// Needed although it does nothing: libwayland aborts when an event arrives for a null listener
// entry.
void on_global_remove(void*, wl_registry*, std::uint32_t) {}

const wl_registry_listener registry_listener = {on_global, on_global_remove};

// -- the devices ----------------------------------------------------------------------------------

struct KeyStroke {
  xkb_keycode_t keycode;
  // True when the symbol sits on the Shift level. The chords turn this into a Shift stroke of its
  // own and store false.
  bool shifted;
};

// Sends key and pointer requests and keeps an xkb state beside them to work out the modifiers. The
// display and keymap are borrowed and must outlive it, while the state and both proxies are its
// own. upload_keymap has to succeed before the first key, as key codes mean nothing to the
// compositor without a keymap.
class Devices {
 public:
  Devices(wl_display* display, Globals& globals, xkb_keymap* keymap)
      : display_(display), keymap_(keymap), state_(xkb_state_new(keymap)) {
    // Opcode 0 is the create request of both managers. The nullptr fills the place of the new id,
    // which libwayland assigns.
    keyboard_.reset(wl_proxy_marshal_flags(globals.keyboard_manager.get(), 0, &virtual_keyboard_interface, 1, 0,
                                           globals.seat.get(), nullptr));
    pointer_.reset(wl_proxy_marshal_flags(globals.pointer_manager.get(), 0, &virtual_pointer_interface, 1, 0,
                                          globals.seat.get(), nullptr));
  }

  bool upload_keymap() {
    std::unique_ptr<char, FreeText> text(xkb_keymap_get_as_string(keymap_, XKB_KEYMAP_FORMAT_TEXT_V1));
    if (!text) return false;
    const std::size_t size = std::strlen(text.get()) + 1;
    FileDescriptor fd(memfd_create("ovra-keymap", MFD_CLOEXEC));
    if (fd.get() < 0 || write(fd.get(), text.get(), size) != static_cast<ssize_t>(size)) return false;
    // libwayland duplicates the descriptor when it queues the request, so fd may be closed on
    // return.
    wl_proxy_marshal_flags(keyboard_.get(), kKeymap, nullptr, 1, 0, kKeymapFormatXkbV1, fd.get(),
                           static_cast<std::uint32_t>(size));
    return wl_display_roundtrip(display_) >= 0;
  }

  // Where the US layout has this keysym: its key, and whether Shift reaches it.
  std::optional<KeyStroke> find(xkb_keysym_t keysym) const {
    for (xkb_keycode_t keycode = xkb_keymap_min_keycode(keymap_); keycode <= xkb_keymap_max_keycode(keymap_);
         ++keycode) {
      // Looks at layout 0 and at its plain and Shift levels. A symbol found on several keys gives
      // the lowest keycode, and A gives the key of a with shifted true.
      for (xkb_level_index_t level = 0; level < 2 && level < xkb_keymap_num_levels_for_key(keymap_, keycode, 0);
           ++level) {
        const xkb_keysym_t* syms = nullptr;
        const int count = xkb_keymap_key_get_syms_by_level(keymap_, keycode, 0, level, &syms);
        if (count == 1 && syms[0] == keysym) return KeyStroke{keycode, level == 1};
      }
    }
    return std::nullopt;
  }

  void key(xkb_keycode_t keycode, bool press) {
    // The virtual keyboard speaks evdev codes, 8 below XKB's.
    wl_proxy_marshal_flags(keyboard_.get(), kKey, nullptr, 1, 0, now_ms(), keycode - 8, press ? kPressed : kReleased);
    // Must come between the two requests: the modifiers sent next are read from this state.
    // Pressing Control_L makes Control depressed in the next request, and its release clears it.
    xkb_state_update_key(state_.get(), keycode, press ? XKB_KEY_DOWN : XKB_KEY_UP);
    wl_proxy_marshal_flags(keyboard_.get(), kModifiers, nullptr, 1, 0,
                           xkb_state_serialize_mods(state_.get(), XKB_STATE_MODS_DEPRESSED),
                           xkb_state_serialize_mods(state_.get(), XKB_STATE_MODS_LATCHED),
                           xkb_state_serialize_mods(state_.get(), XKB_STATE_MODS_LOCKED),
                           xkb_state_serialize_layout(state_.get(), XKB_STATE_LAYOUT_EFFECTIVE));
  }

  // Presses the strokes in order, then releases them in reverse.
  void chord(const std::vector<KeyStroke>& strokes) {
    // With ctrl+c this sends Control down, c down, c up, Control up, so the modifier is held for
    // as long as the other key is down.
    for (const auto& stroke : strokes) key(stroke.keycode, true);
    for (auto stroke = strokes.rbegin(); stroke != strokes.rend(); ++stroke) key(stroke->keycode, false);
  }

  void move(std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height) {
    wl_proxy_marshal_flags(pointer_.get(), kMotionAbsolute, nullptr, 1, 0, now_ms(), x, y, width, height);
    // Marks the end of one group of pointer events, which clients wait for before acting on it.
    wl_proxy_marshal_flags(pointer_.get(), kFrame, nullptr, 1, 0);
  }

  // Sends only one half of a click, so a caller can press, move and release to drag.
  void button(std::uint32_t code, bool press) {
    wl_proxy_marshal_flags(pointer_.get(), kButton, nullptr, 1, 0, now_ms(), code, press ? kPressed : kReleased);
    wl_proxy_marshal_flags(pointer_.get(), kFrame, nullptr, 1, 0);
  }

  // Requests so far may sit in the client's buffer. The roundtrip sends them and waits until the
  // compositor has handled them; false means the connection failed.
  bool sync() { return wl_display_roundtrip(display_) >= 0; }

 private:
  wl_display* display_;
  xkb_keymap* keymap_;
  std::unique_ptr<xkb_state, StateUnref> state_;
  Proxy keyboard_;
  Proxy pointer_;
};

// -- commands -------------------------------------------------------------------------------------

std::optional<xkb_keysym_t> keysym_named(const std::string& name) {
  static const std::pair<const char*, const char*> modifiers[] = {{"ctrl", "Control_L"}, {"control", "Control_L"},
                                                                  {"shift", "Shift_L"},  {"alt", "Alt_L"},
                                                                  {"super", "Super_L"},  {"logo", "Super_L"}};
  for (const auto& [alias, keysym] : modifiers) {
    if (name == alias) return xkb_keysym_from_name(keysym, XKB_KEYSYM_NO_FLAGS);
  }
  // Exact case comes first because a and A are different symbols; the second try lets escape find
  // Escape.
  xkb_keysym_t keysym = xkb_keysym_from_name(name.c_str(), XKB_KEYSYM_NO_FLAGS);
  if (keysym == XKB_KEY_NoSymbol) keysym = xkb_keysym_from_name(name.c_str(), XKB_KEYSYM_CASE_INSENSITIVE);
  if (keysym == XKB_KEY_NoSymbol) return std::nullopt;
  return keysym;
}

// "ctrl+shift+space" as the strokes to press: each part's key, Shift first where a part needs it.
std::optional<std::vector<KeyStroke>> combo_strokes(const Devices& devices, const std::string& combo) {
  std::vector<KeyStroke> strokes;
  std::stringstream parts(combo);
  std::string part;
  // The plus sign only separates, so its key is called plus. ctrl+plus becomes Control_L, Shift_L
  // and the key of =, as plus is the Shift level of that key.
  while (std::getline(parts, part, '+')) {
    const auto keysym = keysym_named(part);
    const auto stroke = keysym ? devices.find(*keysym) : std::nullopt;
    if (!stroke) return std::nullopt;
    if (stroke->shifted) strokes.push_back(*devices.find(XKB_KEY_Shift_L));
    strokes.push_back(KeyStroke{stroke->keycode, false});
  }
  return strokes;
}

// Resolves each combo before sending the first one, so an unknown name late in the line leaves no
// keys typed. An empty result means success.
std::string run_key(Devices& devices, std::istringstream& arguments) {
  std::string combo;
  std::vector<std::vector<KeyStroke>> chords;
  while (arguments >> combo) {
    auto strokes = combo_strokes(devices, combo);
    if (!strokes) return "error no key for " + combo;
    chords.push_back(std::move(*strokes));
  }
  for (const auto& strokes : chords) devices.chord(strokes);
  return "";
}

std::string run_type(Devices& devices, const std::string& text) {
  std::vector<std::vector<KeyStroke>> chords;
  for (std::size_t at = 0; at < text.size();) {
    // UTF-8 to a code point, then to the keysym that types it.
    const auto byte = static_cast<unsigned char>(text[at]);
    const std::size_t length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
    // Keeps the payload bits of the lead byte. é is C3 A9: length 2, 0xC3 & 0x1F = 3, then (3 <<
    // 6) | 0x29 = 233, which is U+00E9.
    std::uint32_t code_point = length == 1 ? byte : byte & (0xFF >> (length + 1));
    for (std::size_t i = 1; i < length && at + i < text.size(); ++i) {
      code_point = (code_point << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
    }
    at += length;
    const auto stroke = devices.find(xkb_utf32_to_keysym(code_point));
    if (!stroke) return "error no key types U+" + std::to_string(code_point);
    std::vector<KeyStroke> chord;
    if (stroke->shifted) chord.push_back(*devices.find(XKB_KEY_Shift_L));
    chord.push_back(KeyStroke{stroke->keycode, false});
    chords.push_back(std::move(chord));
  }
  // Reached only when each character has a key, so text is typed in full or not at all.
  for (const auto& chord : chords) devices.chord(chord);
  return "";
}

std::string run_move(Devices& devices, std::istringstream& arguments) {
  std::uint32_t x = 0, y = 0, width = 0, height = 0;
  // X may equal WIDTH and Y HEIGHT, the far edges. Zero sizes are refused as the position is a
  // share of them.
  if (!(arguments >> x >> y >> width >> height) || width == 0 || height == 0 || x > width || y > height) {
    return "error move needs X Y WIDTH HEIGHT within the layout";
  }
  devices.move(x, y, width, height);
  return "";
}

std::string run_button(Devices& devices, std::istringstream& arguments) {
  // A table because the evdev codes run left, right, middle, while the command's numbers run left,
  // middle, right.
  static const std::uint32_t codes[] = {BTN_LEFT, BTN_MIDDLE, BTN_RIGHT};
  int number = 0;
  std::string state;
  if (!(arguments >> number >> state) || number < 1 || number > 3 || (state != "press" && state != "release")) {
    return "error button needs 1|2|3 press|release";
  }
  devices.button(codes[number - 1], state == "press");
  return "";
}

std::string run(Devices& devices, const std::string& line) {
  std::istringstream arguments(line);
  std::string command;
  arguments >> command;
  std::string failure;
  if (command == "key") {
    failure = run_key(devices, arguments);
  } else if (command == "type") {
    // Cuts after "type " by position, so spaces in the text are kept: "type  a" types a space and
    // an a.
    failure = run_type(devices, line.size() > 5 ? line.substr(5) : "");
  } else if (command == "move") {
    failure = run_move(devices, arguments);
  } else if (command == "button") {
    failure = run_button(devices, arguments);
  } else {
    failure = "error unknown command " + command;
  }
  if (!failure.empty()) return failure;
  return devices.sync() ? "ok" : "error lost the compositor";
}

}  // namespace

int main() {
  std::unique_ptr<wl_display, DisplayClose> display(wl_display_connect(nullptr));
  if (!display) {
    std::fprintf(stderr, "ovra_virtual_input: cannot connect to the Wayland display: %s\n", std::strerror(errno));
    return 1;
  }
  Globals globals;
  Proxy registry(reinterpret_cast<wl_proxy*>(wl_display_get_registry(display.get())));
  wl_registry_add_listener(reinterpret_cast<wl_registry*>(registry.get()), &registry_listener, &globals);
  // Delivers the announcements to on_global, so the listener must be set before it and the check
  // comes after.
  wl_display_roundtrip(display.get());
  if (!globals.seat || !globals.keyboard_manager || !globals.pointer_manager) {
    std::fprintf(stderr, "ovra_virtual_input: the compositor offers no seat or no virtual keyboard and pointer\n");
    return 1;
  }

  std::unique_ptr<xkb_context, ContextUnref> context(xkb_context_new(XKB_CONTEXT_NO_FLAGS));
  // The evdev rules give the keycodes that are 8 above the kernel's, which key() relies on.
  const xkb_rule_names us = {"evdev", "pc105", "us", "", ""};
  std::unique_ptr<xkb_keymap, KeymapUnref> keymap(
      context ? xkb_keymap_new_from_names(context.get(), &us, XKB_KEYMAP_COMPILE_NO_FLAGS) : nullptr);
  if (!keymap) {
    std::fprintf(stderr, "ovra_virtual_input: cannot compile the US keymap\n");
    return 1;
  }
  // Declared last, so it is destroyed first, while the keymap and the display connection it uses
  // still exist.
  Devices devices(display.get(), globals, keymap.get());
  if (!devices.upload_keymap()) {
    std::fprintf(stderr, "ovra_virtual_input: cannot hand the keymap to the compositor\n");
    return 1;
  }
  // std::endl flushes, so a program reading through a pipe sees the line at once and knows it may
  // send commands.
  std::cout << "ready" << std::endl;
  for (std::string line; std::getline(std::cin, line);) {
    std::cout << run(devices, line) << std::endl;
  }
  return 0;
}
