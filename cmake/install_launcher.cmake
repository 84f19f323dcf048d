# Install step: writes the launcher with Exec= naming the installed executable, quoted and escaped
# as the Desktop Entry rules ask, and installs it into share/applications.
execute_process(
  COMMAND "${OVRA_DESKTOP_EXEC}" "${CMAKE_INSTALL_PREFIX}/lib/ovra/ovra"
  OUTPUT_VARIABLE OVRA_EXEC_LINE
  OUTPUT_STRIP_TRAILING_WHITESPACE
  COMMAND_ERROR_IS_FATAL ANY)
configure_file("${OVRA_DESKTOP_TEMPLATE}" "${OVRA_DESKTOP_FILE}" @ONLY)
file(INSTALL "${OVRA_DESKTOP_FILE}" DESTINATION "${CMAKE_INSTALL_PREFIX}/share/applications")
