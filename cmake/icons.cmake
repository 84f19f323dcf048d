# The icons folder (application icons and the recording cursors) beside the built executable,
# where the program looks for its cursor files. Include after the `ovra` target is defined.
add_custom_command(TARGET ovra POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy_directory "${CMAKE_SOURCE_DIR}/icons" "$<TARGET_FILE_DIR:ovra>/icons"
  COMMENT "Copying icons beside the executable"
  VERBATIM)
