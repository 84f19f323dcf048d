# The launcher in the applications menu, written at install time for where it is installed, so
# that `cmake --install <build> --prefix X` points it at X. Its name is the application identifier:
# desktop portals accept an application id only when a launcher of that name is installed.
add_executable(desktop_exec "${CMAKE_SOURCE_DIR}/tools/desktop_exec/desktop_exec.cpp")
target_compile_options(desktop_exec PRIVATE ${OVRA_WARNINGS})
target_link_libraries(desktop_exec PRIVATE ovra_desktop)

install(CODE "set(OVRA_DESKTOP_EXEC [==[$<TARGET_FILE:desktop_exec>]==])
set(OVRA_DESKTOP_TEMPLATE [==[${CMAKE_SOURCE_DIR}/config/ovra.desktop.in]==])
set(OVRA_DESKTOP_FILE [==[${CMAKE_BINARY_DIR}/${OVRA_IDENTIFIER}.desktop]==])")
install(SCRIPT "${CMAKE_SOURCE_DIR}/cmake/install_launcher.cmake")
