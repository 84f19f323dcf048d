# The bench's reference programs and its screen probe; built by scripts/bench, not by default.
pkg_check_modules(BENCH_X REQUIRED IMPORTED_TARGET x11 xext xtst)

add_executable(ovra_bench_reference_gtk EXCLUDE_FROM_ALL tools/bench_reference/gtk_label_reference.cpp)
target_link_libraries(ovra_bench_reference_gtk PRIVATE PkgConfig::OVRA_GTK PkgConfig::OVRA_X11)

add_executable(ovra_bench_reference_webkit EXCLUDE_FROM_ALL tools/bench_reference/webkit_card_reference.cpp)
# ovra_shell for its GObject handle header only.
target_link_libraries(ovra_bench_reference_webkit PRIVATE ovra_shell PkgConfig::OVRA_GTK PkgConfig::OVRA_WEBKIT
  PkgConfig::OVRA_X11)

add_executable(ovra_bench_probe EXCLUDE_FROM_ALL tools/bench_reference/screen_probe.cpp)
target_link_libraries(ovra_bench_probe PRIVATE PkgConfig::BENCH_X)

foreach(target ovra_bench_reference_gtk ovra_bench_reference_webkit ovra_bench_probe)
  target_compile_options(${target} PRIVATE ${OVRA_WARNINGS})
endforeach()
add_custom_target(bench_tools DEPENDS ovra_bench_reference_gtk ovra_bench_reference_webkit ovra_bench_probe)
