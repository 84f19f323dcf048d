find_package(GTest REQUIRED)
include(GoogleTest)

# Every limit below only stops a hung test: a loaded two-core machine takes many times a quiet
# one's time, and each wait inside a test has a limit of its own.
set(OVRA_TEST_HANG_GUARD 900)
set(OVRA_DISCOVERY_HANG_GUARD 300)

# The tests with a desktop of their own (an X server or a compositor, real windows and a web
# process) each take much of a small machine, so ctest runs at most this many of them at once, as
# slots of one resource. The build writes the resource file into the test file, so a plain
# `ctest -jN` keeps the limit without being told.
set(OVRA_DESKTOP_TESTS_AT_ONCE 2 CACHE STRING "How many tests with a desktop of their own ctest runs at once")
if(NOT OVRA_DESKTOP_TESTS_AT_ONCE MATCHES "^[1-9][0-9]*$")
  message(FATAL_ERROR "OVRA_DESKTOP_TESTS_AT_ONCE must be a positive whole number: ${OVRA_DESKTOP_TESTS_AT_ONCE}")
endif()
set(CTEST_RESOURCE_SPEC_FILE "${CMAKE_BINARY_DIR}/desktop_resources.json")
file(CONFIGURE OUTPUT "${CTEST_RESOURCE_SPEC_FILE}" CONTENT [[{
  "version": {"major": 1, "minor": 0},
  "local": [{"desktop": [{"id": "0", "slots": @OVRA_DESKTOP_TESTS_AT_ONCE@}]}]
}
]] @ONLY)
# Rough seconds of the longest desktop tests on a quiet two-core machine. ctest starts the
# costliest test first (until a run of its own has recorded times), so no long test starts last,
# alone; any other desktop test counts as a short one.
set(OVRA_DESKTOP_TEST_COSTS
  integration.test_overlay_cards 75 integration.test_ask_flow 50 integration.test_overlay_spares 50
  integration.test_voice_hidden_main 45 integration.test_voice 40 integration.test_page_processes 25
  integration.test_settings_pages 24 integration.test_startup 24 integration.test_overlay_views 24
  integration.test_long_answer 45)
set(OVRA_SHORT_DESKTOP_TEST_COST 15)

# ovra_desktop_test(<test>): the test takes one desktop slot while it runs.
function(ovra_desktop_test test)
  set(cost ${OVRA_SHORT_DESKTOP_TEST_COST})
  list(FIND OVRA_DESKTOP_TEST_COSTS ${test} at)
  if(at GREATER_EQUAL 0)
    math(EXPR at "${at} + 1")
    list(GET OVRA_DESKTOP_TEST_COSTS ${at} cost)
  endif()
  set_tests_properties(${test} PROPERTIES RESOURCE_GROUPS desktop:1 COST ${cost})
endfunction()

file(GLOB_RECURSE OVRA_UNIT_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/unit/*.cpp)
add_executable(ovra_unit_tests ${OVRA_UNIT_TEST_SOURCES})
target_compile_options(ovra_unit_tests PRIVATE ${OVRA_WARNINGS})
target_link_libraries(ovra_unit_tests PRIVATE ovra_all_layers GTest::gtest GTest::gtest_main)
gtest_discover_tests(ovra_unit_tests DISCOVERY_TIMEOUT ${OVRA_DISCOVERY_HANG_GUARD}
  PROPERTIES TIMEOUT ${OVRA_TEST_HANG_GUARD} LABELS unit)

# Integration tests: one script per case under tests/integration, each run under Xvfb by the
# harness with the built executable. The fakes listen on the test build's fixed ports, so each
# script has a loopback of its own and two suites on one machine never meet.
set(OVRA_OWN_LOOPBACK python3 ${CMAKE_SOURCE_DIR}/tests/own_loopback.py)
file(GLOB OVRA_INTEGRATION_TESTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/integration/test_*.py)
foreach(test_script ${OVRA_INTEGRATION_TESTS})
  get_filename_component(test_name ${test_script} NAME_WE)
  add_test(NAME integration.${test_name}
    COMMAND ${OVRA_OWN_LOOPBACK} python3 ${test_script}
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}/tests/integration)
  set_tests_properties(integration.${test_name} PROPERTIES
    TIMEOUT ${OVRA_TEST_HANG_GUARD}
    LABELS integration
    ENVIRONMENT "OVRA_BIN=$<TARGET_FILE:ovra>;OVRA_SCREEN_PROBE=$<TARGET_FILE:ovra_bench_probe>;OVRA_BUILD_DIR=${CMAKE_BINARY_DIR};PYTHONDONTWRITEBYTECODE=1")
  ovra_desktop_test(integration.${test_name})
endforeach()
add_test(NAME harness.own_loopback COMMAND python3 ${CMAKE_SOURCE_DIR}/tests/own_loopback_test.py)
set_tests_properties(harness.own_loopback PROPERTIES TIMEOUT ${OVRA_TEST_HANG_GUARD} LABELS unit
  ENVIRONMENT "PYTHONDONTWRITEBYTECODE=1")

# Shell tests with real windows and web views, each run under its own Xvfb.
file(GLOB OVRA_SHELL_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/shell/*.cpp)
add_executable(ovra_shell_tests ${OVRA_SHELL_TEST_SOURCES})
target_compile_options(ovra_shell_tests PRIVATE ${OVRA_WARNINGS})
target_link_libraries(ovra_shell_tests PRIVATE ovra_all_layers GTest::gtest GTest::gtest_main)
set_target_properties(ovra_shell_tests PROPERTIES
  CROSSCOMPILING_EMULATOR "${CMAKE_SOURCE_DIR}/tests/shell/under_xvfb.sh")
gtest_discover_tests(ovra_shell_tests
  DISCOVERY_TIMEOUT ${OVRA_DISCOVERY_HANG_GUARD}
  TEST_PREFIX "shell."
  # Each has a desktop of its own (an X server, windows and a web process), so each takes a slot.
  PROPERTIES TIMEOUT ${OVRA_TEST_HANG_GUARD} RESOURCE_GROUPS desktop:1)

# In an optimised build the test cases are compiled unoptimised: optimising them took half the
# test build's compile time and changes nothing a test checks, as the code under test comes from
# the layers, compiled as the release build is. The benchmarks keep the build's optimisation, since
# their figures stand beside programs built so. An unoptimised build (the sanitized one) needs no
# option per source, which would also keep the source out of a unity build.
if(CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$")
  foreach(source IN LISTS OVRA_UNIT_TEST_SOURCES OVRA_SHELL_TEST_SOURCES)
    if(NOT source MATCHES "_bench\\.cpp$")
      set_property(SOURCE ${source} APPEND PROPERTY COMPILE_OPTIONS -O0)
    endif()
  endforeach()
endif()

# What scripts/setup decides about Node.js, against fake node and uname binaries.
add_test(NAME setup.node_plan COMMAND bash ${CMAKE_SOURCE_DIR}/tests/setup/node_plan_test.sh)
set_tests_properties(setup.node_plan PROPERTIES TIMEOUT ${OVRA_TEST_HANG_GUARD} LABELS unit)
# Which Debian packages scripts/setup chooses on Debian 12 and 13, against a fake apt-cache and clang.
add_test(NAME setup.package_plan COMMAND bash ${CMAKE_SOURCE_DIR}/tests/setup/package_plan_test.sh)
set_tests_properties(setup.package_plan PROPERTIES TIMEOUT ${OVRA_TEST_HANG_GUARD} LABELS unit)

# The installed launcher, for prefixes plain and holding reserved characters.
add_test(NAME install.launcher
  COMMAND python3 ${CMAKE_SOURCE_DIR}/tests/install/launcher_test.py ${CMAKE_COMMAND} ${CMAKE_BINARY_DIR} ${OVRA_IDENTIFIER})
set_tests_properties(install.launcher PROPERTIES TIMEOUT ${OVRA_TEST_HANG_GUARD} LABELS install ENVIRONMENT "PYTHONDONTWRITEBYTECODE=1")

# The include rule of the layers, over src/ and over a tree that breaks it.
list(JOIN OVRA_LAYER_RULES "|" ovra_layer_rules)
list(JOIN OVRA_SYSTEM_HEADER_RULES "|" ovra_system_header_rules)
foreach(case IN ITEMS src fault)
  if(case STREQUAL "src")
    set(tree "${CMAKE_SOURCE_DIR}")
  else()
    set(tree "${CMAKE_SOURCE_DIR}/tests/fixtures/layer_fault")
  endif()
  add_test(NAME layers.includes_${case}
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${tree} -DLAYER_RULES=${ovra_layer_rules}
            -DSYSTEM_HEADER_RULES=${ovra_system_header_rules} -P ${CMAKE_SOURCE_DIR}/cmake/check_layer_includes.cmake)
endforeach()
set_tests_properties(layers.includes_src PROPERTIES LABELS unit)
# Each kind of fault is named, and the run fails.
set_tests_properties(layers.includes_fault PROPERTIES LABELS unit PASS_REGULAR_EXPRESSION
  "app/run.cpp: layer app may not include <X11/Xlib.h>.*extra/stray.hpp: folder extra is no layer.*platform/x11_pointer.hpp: layer platform may not include shell/app_handle.hpp.*shell/app_handle.hpp: layer shell may not include shell/services/http_service.hpp.*4 includes across the layers")

# Wayland session tests: one script per case under tests/wayland, each starting a headless sway with
# Xwayland and the desktop portals (tests/wayland/session.py), run as an unprivileged user with a
# /tmp of its own, and, as the integration tests, on a loopback of its own.
add_executable(ovra_colour_window ${CMAKE_SOURCE_DIR}/tests/wayland/colour_window.cpp)
target_compile_options(ovra_colour_window PRIVATE ${OVRA_WARNINGS})
target_link_libraries(ovra_colour_window PRIVATE PkgConfig::OVRA_GTK)
pkg_check_modules(OVRA_VIRTUAL_INPUT_DEPS REQUIRED IMPORTED_TARGET wayland-client xkbcommon)
add_executable(ovra_virtual_input ${CMAKE_SOURCE_DIR}/tests/wayland/virtual_input.cpp)
target_compile_options(ovra_virtual_input PRIVATE ${OVRA_WARNINGS})
target_link_libraries(ovra_virtual_input PRIVATE PkgConfig::OVRA_VIRTUAL_INPUT_DEPS)
file(GLOB OVRA_WAYLAND_TESTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/wayland/test_*.py)
foreach(test_script ${OVRA_WAYLAND_TESTS})
  get_filename_component(test_name ${test_script} NAME_WE)
  string(REGEX REPLACE "^test_" "" test_name ${test_name})
  # Debian's Python, which has python3-gi for the portal helpers, whatever python3 is first on PATH.
  add_test(NAME wayland.${test_name}
    COMMAND ${OVRA_OWN_LOOPBACK} ${CMAKE_SOURCE_DIR}/tests/wayland/as_session_user /usr/bin/python3 ${test_script}
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}/tests/wayland)
  set_tests_properties(wayland.${test_name} PROPERTIES
    TIMEOUT ${OVRA_TEST_HANG_GUARD}
    LABELS wayland
    ENVIRONMENT "OVRA_BIN=$<TARGET_FILE:ovra>;OVRA_COLOUR_WINDOW=$<TARGET_FILE:ovra_colour_window>;OVRA_VIRTUAL_INPUT=$<TARGET_FILE:ovra_virtual_input>;OVRA_BUILD_DIR=${CMAKE_BINARY_DIR};PYTHONDONTWRITEBYTECODE=1")
  ovra_desktop_test(wayland.${test_name})
endforeach()
