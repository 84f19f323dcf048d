# Turns the outside hosts of the build and the other build settings into headers. The hosts header is
# written when the build is configured, and again whenever the hosts file or its generator changes; a
# faulty hosts file stops the build with the generator's message.
find_program(OVRA_NODE node REQUIRED)
set(OVRA_HOSTS_GENERATOR "${CMAKE_SOURCE_DIR}/scripts/generate-hosts.mjs")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  "${OVRA_HOSTS_FILE}" "${OVRA_HOSTS_GENERATOR}" "${CMAKE_SOURCE_DIR}/scripts/hosts.mjs")
execute_process(
  COMMAND "${OVRA_NODE}" "${OVRA_HOSTS_GENERATOR}" --hosts "${OVRA_HOSTS_FILE}"
          --out "${OVRA_GENERATED_DIR}/build_hosts.hpp"
  RESULT_VARIABLE ovra_hosts_result
  ERROR_VARIABLE ovra_hosts_error)
if(NOT ovra_hosts_result EQUAL 0)
  message(FATAL_ERROR "${ovra_hosts_error}")
endif()
if(OVRA_MOCK_CAPTURE)
  set(OVRA_MOCK_CAPTURE_VALUE true)
else()
  set(OVRA_MOCK_CAPTURE_VALUE false)
endif()
configure_file("${CMAKE_SOURCE_DIR}/cmake/build_settings.hpp.in" "${OVRA_GENERATED_DIR}/build_settings.hpp" @ONLY)
