# One static library per layer of src/. A layer sees the headers of the layers it links and no
# others: each library exposes its folder through an include root of its own (a folder holding one
# link to src/<folder>), so an include of a layer that is not linked does not compile. The same
# goes for the system libraries: each layer links only the ones it uses.
#
#   app ──> every layer
#   context, desktop, overlay, ask ──> shell (core and services), url, platform, base
#   shell services ──> shell core, url, platform, base
#   shell core ──> platform, base
#   settings ──> platform, base
#   url, platform ──> base
#
# The include check (cmake/check_layer_includes.cmake, run as a test) reads the same table: it
# also covers headers that no source of the layer includes, and the core/services split, which
# share one folder.

pkg_check_modules(OVRA_GLIB REQUIRED IMPORTED_TARGET glib-2.0 gio-2.0 gobject-2.0)
pkg_check_modules(OVRA_GTK REQUIRED IMPORTED_TARGET gtk+-3.0)
pkg_check_modules(OVRA_WEBKIT REQUIRED IMPORTED_TARGET webkit2gtk-4.1)
pkg_check_modules(OVRA_SOUP REQUIRED IMPORTED_TARGET libsoup-3.0)
pkg_check_modules(OVRA_X11 REQUIRED IMPORTED_TARGET x11 xrandr xfixes xcursor xext)
pkg_check_modules(OVRA_PNG REQUIRED IMPORTED_TARGET libpng)
pkg_check_modules(OVRA_ZLIB REQUIRED IMPORTED_TARGET zlib)
pkg_check_modules(OVRA_NOTIFY REQUIRED IMPORTED_TARGET libnotify)
pkg_check_modules(OVRA_BROTLIDEC REQUIRED IMPORTED_TARGET libbrotlidec)
pkg_check_modules(OVRA_DBUSMENU REQUIRED IMPORTED_TARGET dbusmenu-glib-0.4)

# The layers a layer may include, by layer name; the folder of a layer is src/<name>, except the
# shell's services (src/shell/services).
set(OVRA_LAYER_RULES
  "base:"
  "url:base"
  "platform:base"
  "settings:platform,base"
  "shell:platform,base"
  "shell_services:shell,url,platform,base"
  "context:shell,shell_services,url,platform,base"
  "desktop:shell,shell_services,url,platform,base"
  "overlay:shell,shell_services,url,platform,base"
  "ask:shell,shell_services,url,platform,base"
  "app:context,desktop,overlay,ask,settings,shell,shell_services,url,platform,base")
# System headers only these layers may include (first path part of the include).
set(OVRA_SYSTEM_HEADER_RULES
  "X11:platform"
  "gdk:platform"
  "gtk:shell,shell_services,desktop"
  "webkit2:shell,shell_services"
  "libsoup:shell,shell_services,desktop"
  "libnotify:shell_services"
  "libdbusmenu-glib:desktop"
  "brotli:context")

set(OVRA_LAYER_ROOTS "${CMAKE_BINARY_DIR}/layers")

# ovra_layer(<name> FOLDER <src sub-folder> [SOURCES ...] [PUBLIC ...] [PRIVATE ...])
function(ovra_layer name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "FOLDER" "SOURCES;PUBLIC;PRIVATE")
  set(target "ovra_${name}")
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/src/${arg_FOLDER}/*.cpp")
  add_library(${target} STATIC ${sources} ${arg_SOURCES})
  # A folder's sub-folders are layers of their own (shell/services): only the top link is made.
  string(REGEX REPLACE "/.*" "" top "${arg_FOLDER}")
  set(root "${OVRA_LAYER_ROOTS}/${top}")
  if(NOT EXISTS "${root}/${top}")
    file(MAKE_DIRECTORY "${root}")
    file(CREATE_LINK "${CMAKE_SOURCE_DIR}/src/${top}" "${root}/${top}" SYMBOLIC)
  endif()
  target_include_directories(${target} PUBLIC "${root}")
  target_compile_options(${target} PRIVATE ${OVRA_WARNINGS})
  target_link_libraries(${target} PUBLIC ${arg_PUBLIC} PRIVATE ${arg_PRIVATE})
endfunction()

ovra_layer(base FOLDER base PUBLIC nlohmann_json::nlohmann_json)
# The build settings header is generated; every layer may read it.
target_include_directories(ovra_base PUBLIC "${OVRA_GENERATED_DIR}")
target_compile_definitions(ovra_base PUBLIC OVRA_IDENTIFIER="${OVRA_IDENTIFIER}")

ovra_layer(url FOLDER url PUBLIC ovra_base)
ovra_layer(platform FOLDER platform PUBLIC ovra_base
  PRIVATE PkgConfig::OVRA_GTK PkgConfig::OVRA_X11 PkgConfig::OVRA_PNG PkgConfig::OVRA_ZLIB Threads::Threads)
ovra_layer(settings FOLDER settings PUBLIC ovra_base PRIVATE ovra_platform)
ovra_layer(shell FOLDER shell PUBLIC ovra_base
  PRIVATE ovra_platform PkgConfig::OVRA_GTK PkgConfig::OVRA_WEBKIT PkgConfig::OVRA_SOUP Threads::Threads)
ovra_layer(shell_services FOLDER shell/services PUBLIC ovra_shell ovra_platform
  PRIVATE ovra_url PkgConfig::OVRA_GTK PkgConfig::OVRA_WEBKIT PkgConfig::OVRA_SOUP PkgConfig::OVRA_NOTIFY)
ovra_layer(context FOLDER context SOURCES ${OVRA_GENERATED_SOURCES} PUBLIC ovra_shell ovra_url
  PRIVATE ovra_platform PkgConfig::OVRA_BROTLIDEC)
ovra_layer(desktop FOLDER desktop PUBLIC ovra_shell
  PRIVATE ovra_shell_services ovra_platform PkgConfig::OVRA_GTK PkgConfig::OVRA_SOUP PkgConfig::OVRA_DBUSMENU
  Threads::Threads)
ovra_layer(overlay FOLDER overlay PUBLIC ovra_shell PRIVATE ovra_shell_services ovra_platform PkgConfig::OVRA_GLIB)
ovra_layer(ask FOLDER ask PUBLIC ovra_shell PRIVATE ovra_shell_services ovra_platform PkgConfig::OVRA_GLIB)
ovra_layer(app FOLDER app PUBLIC ovra_shell
  PRIVATE ovra_context ovra_desktop ovra_overlay ovra_ask ovra_settings ovra_shell_services ovra_url ovra_platform)

# What the test suites build against: every layer and the system libraries they drive directly.
add_library(ovra_all_layers INTERFACE)
target_link_libraries(ovra_all_layers INTERFACE
  ovra_app ovra_context ovra_desktop ovra_overlay ovra_ask ovra_settings ovra_shell_services ovra_shell ovra_url
  ovra_platform ovra_base PkgConfig::OVRA_GTK PkgConfig::OVRA_WEBKIT PkgConfig::OVRA_SOUP PkgConfig::OVRA_X11
  PkgConfig::OVRA_PNG Threads::Threads)
