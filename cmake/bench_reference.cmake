# The bench's reference programs and its screen probe; built by scripts/bench, not by default (the
# probe also with the tests).
pkg_check_modules(BENCH_X REQUIRED IMPORTED_TARGET x11 xext xtst)

add_executable(ovra_bench_reference_gtk EXCLUDE_FROM_ALL tools/bench_reference/gtk_label_reference.cpp)
target_link_libraries(ovra_bench_reference_gtk PRIVATE PkgConfig::OVRA_GTK PkgConfig::OVRA_X11)

add_executable(ovra_bench_reference_webkit EXCLUDE_FROM_ALL tools/bench_reference/webkit_card_reference.cpp)
# ovra_shell (and ovra_platform, whose handle template it builds on) for its GObject handle header only.
target_link_libraries(ovra_bench_reference_webkit PRIVATE ovra_shell ovra_platform PkgConfig::OVRA_GTK PkgConfig::OVRA_WEBKIT
  PkgConfig::OVRA_X11)

add_executable(ovra_bench_reference_request EXCLUDE_FROM_ALL tools/bench_reference/request_reference.cpp)
# ovra_shell (and ovra_platform, whose handle template it builds on) for its GObject handle header only.
target_link_libraries(ovra_bench_reference_request PRIVATE ovra_shell ovra_platform PkgConfig::OVRA_GTK PkgConfig::OVRA_SOUP
  PkgConfig::OVRA_X11 PkgConfig::OVRA_PNG nlohmann_json::nlohmann_json)

add_executable(ovra_bench_reference_answer EXCLUDE_FROM_ALL tools/bench_reference/answer_reference.cpp)
target_link_libraries(ovra_bench_reference_answer PRIVATE ovra_shell ovra_platform PkgConfig::OVRA_GTK PkgConfig::OVRA_WEBKIT
  PkgConfig::OVRA_X11 nlohmann_json::nlohmann_json)

# The answer reference's page: the popup's Markdown renderer, once per frame, as one script.
set(OVRA_BENCH_PAGE_DIR "${CMAKE_BINARY_DIR}/bench-page")
add_custom_command(
  OUTPUT "${OVRA_BENCH_PAGE_DIR}/answer-reference.js"
  COMMAND ${CMAKE_COMMAND} -E env OVRA_BENCH_PAGE_DIR=${OVRA_BENCH_PAGE_DIR} ${OVRA_NODE_ENV}
          npx --no-install vite build --logLevel warn -c vite.bench.config.ts
  WORKING_DIRECTORY "${CMAKE_SOURCE_DIR}/web"
  DEPENDS "${CMAKE_SOURCE_DIR}/web/bench/answerReference.tsx" "${CMAKE_SOURCE_DIR}/web/vite.bench.config.ts"
          "${CMAKE_SOURCE_DIR}/web/package-lock.json" ${ovra_node_modules}
  COMMENT "Building the answer reference's page"
  VERBATIM)
add_custom_target(ovra_bench_answer_page DEPENDS "${OVRA_BENCH_PAGE_DIR}/answer-reference.js")

# The integration tests use the probe too, to see what a window showed while it appeared.
if(OVRA_TESTS)
  add_executable(ovra_bench_probe tools/bench_reference/screen_probe.cpp)
else()
  add_executable(ovra_bench_probe EXCLUDE_FROM_ALL tools/bench_reference/screen_probe.cpp)
endif()
target_link_libraries(ovra_bench_probe PRIVATE PkgConfig::BENCH_X)

foreach(target ovra_bench_reference_gtk ovra_bench_reference_webkit ovra_bench_reference_request
    ovra_bench_reference_answer ovra_bench_probe)
  target_compile_options(${target} PRIVATE ${OVRA_WARNINGS})
endforeach()
add_custom_target(bench_tools DEPENDS ovra_bench_reference_gtk ovra_bench_reference_webkit ovra_bench_reference_request
  ovra_bench_reference_answer ovra_bench_answer_page ovra_bench_probe)
