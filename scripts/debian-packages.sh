# The Debian packages scripts/setup installs, on Debian 12 (bookworm) and 13 (trixie); sourced.
# Uses only clang and apt-cache, so that a test can fake them.

# What building and running Ovra needs.
run_packages=(
  # tool chain
  build-essential cmake pkg-config ca-certificates
  # host libraries
  libwebkit2gtk-4.1-dev libgtk-3-dev libsoup-3.0-dev glib-networking nlohmann-json3-dev
  libbrotli-dev libx11-dev libxrandr-dev libxfixes-dev libxcursor-dev libxext-dev libpng-dev zlib1g-dev
  libnotify-dev libkeybinder-3.0-dev libdbusmenu-glib-dev
  # media recording in the web view
  gstreamer1.0-plugins-good gstreamer1.0-plugins-bad
  # emoji in questions, answers and the error lines, named in the pages' font stacks
  fonts-noto-color-emoji
)

# What the tests need besides.
test_packages=(
  clang-format python3
  # the fuzz targets: clang with libFuzzer; its sanitizer runtimes are chosen by clang_runtime_package
  clang
  # unit framework and the X desktop the integration tests drive
  libgtest-dev xvfb openbox xcompmgr xdotool x11-utils x11-xserver-utils x11-apps imagemagick
  trayer dbus-x11 desktop-file-utils
  # headless sway sessions: the tray as a StatusNotifierItem (swaybar its watcher and host), and the
  # Wayland session tests (Xwayland, pipewire, the portals, our input and portal tools)
  sway xwayland libglib2.0-bin pipewire xdg-desktop-portal xdg-desktop-portal-wlr xdg-desktop-portal-gtk
  grim python3-gi libwayland-dev libxkbcommon-dev
)

# The major version of the clang the fuzz build uses: the one on PATH, or else the one the
# release's `clang` package brings.
clang_major() {
  local line
  if line="$(clang --version 2>/dev/null)"; then
    if [[ $line =~ clang\ version\ ([0-9]+)\. ]]; then
      echo "${BASH_REMATCH[1]}"
      return
    fi
    echo "setup: cannot read the version of the clang on PATH: ${line%%$'\n'*}" >&2
    return 1
  fi
  line="$(apt-cache show --no-all-versions clang 2>/dev/null | grep -m1 '^Depends:')" || true
  if [[ $line =~ (^|[ ,])clang-([0-9]+)([ ,]|$) ]]; then
    echo "${BASH_REMATCH[2]}"
    return
  fi
  echo "setup: this release offers no clang package" >&2
  return 1
}

# The package holding the sanitizer and libFuzzer runtimes of that clang (Debian 12: clang 14,
# Debian 13: clang 19); fails where the release offers none for it.
clang_runtime_package() {
  local major package
  major="$(clang_major)" || return 1
  package="libclang-rt-$major-dev"
  if ! apt-cache show --no-all-versions "$package" >/dev/null 2>&1; then
    echo "setup: clang $major needs $package, which this release does not offer" >&2
    return 1
  fi
  echo "$package"
}

# The packages for "run" (build and start) or "test" (everything scripts/test uses), one a line.
setup_packages() {
  printf '%s\n' "${run_packages[@]}"
  [[ $1 == test ]] || return 0
  printf '%s\n' "${test_packages[@]}"
  clang_runtime_package
}
