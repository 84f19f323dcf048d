# Resolves the capability against the permission manifests at build time and compiles the result
# into the application context. Faulty data (a bad identifier, an unknown name, a duplicate, a
# cycle among sets) fails the build.
find_program(OVRA_NODE node REQUIRED)
set(OVRA_CAPABILITY_SCRIPT "${CMAKE_SOURCE_DIR}/scripts/resolve-capability.mjs")
set(OVRA_CAPABILITY_FILE "${CMAKE_SOURCE_DIR}/config/capability.json")
file(GLOB OVRA_PERMISSION_FILES CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/config/permissions/*.json")
set(OVRA_CAPABILITY_SOURCE "${OVRA_GENERATED_DIR}/capability_rows.cpp")

add_custom_command(
  OUTPUT "${OVRA_CAPABILITY_SOURCE}"
  COMMAND "${OVRA_NODE}" "${OVRA_CAPABILITY_SCRIPT}"
          --permissions "${CMAKE_SOURCE_DIR}/config/permissions"
          --capability "${OVRA_CAPABILITY_FILE}"
          --hosts "${OVRA_HOSTS_FILE}"
          --out "${OVRA_CAPABILITY_SOURCE}"
  DEPENDS "${OVRA_CAPABILITY_SCRIPT}" "${OVRA_CAPABILITY_FILE}" "${OVRA_HOSTS_FILE}" ${OVRA_PERMISSION_FILES}
  COMMENT "Resolving the capability against the permission manifests"
  VERBATIM)
list(APPEND OVRA_GENERATED_SOURCES "${OVRA_CAPABILITY_SOURCE}")

# Where the tests of the build-time scripts find node, the scripts and their fixtures.
configure_file("${CMAKE_SOURCE_DIR}/cmake/capability_test_paths.hpp.in"
               "${OVRA_GENERATED_DIR}/capability_test_paths.hpp" @ONLY)
