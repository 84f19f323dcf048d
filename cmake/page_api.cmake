# The page-global API script: built from web/src/page-api by its own Vite config and compiled
# into the executable as text.
set(OVRA_WEB_DIR "${CMAKE_SOURCE_DIR}/web")
set(OVRA_PAGE_API_JS "${OVRA_WEB_DIR}/dist-page-api/page-api.js")
file(GLOB OVRA_PAGE_API_INPUTS CONFIGURE_DEPENDS
  ${OVRA_WEB_DIR}/src/page-api/*.ts ${OVRA_WEB_DIR}/src/lib/*.ts)
add_custom_command(
  OUTPUT "${OVRA_PAGE_API_JS}"
  COMMAND npx --no-install vite build --logLevel warn -c vite.page-api.config.ts
  WORKING_DIRECTORY "${OVRA_WEB_DIR}"
  # After the page packages are installed (assets.cmake), never while npm rewrites them.
  DEPENDS ${OVRA_PAGE_API_INPUTS} "${OVRA_WEB_DIR}/vite.page-api.config.ts" "${OVRA_WEB_DIR}/package-lock.json"
          ${ovra_node_modules}
  COMMENT "Building the page API script"
  VERBATIM)
add_custom_command(
  OUTPUT "${OVRA_GENERATED_DIR}/page_api_script.cpp"
  COMMAND ${CMAKE_COMMAND} -DINPUT=${OVRA_PAGE_API_JS} -DOUTPUT=${OVRA_GENERATED_DIR}/page_api_script.cpp
          -P "${CMAKE_SOURCE_DIR}/cmake/embed_text.cmake"
  DEPENDS "${OVRA_PAGE_API_JS}" "${CMAKE_SOURCE_DIR}/cmake/embed_text.cmake"
  VERBATIM)
list(APPEND OVRA_GENERATED_SOURCES "${OVRA_GENERATED_DIR}/page_api_script.cpp")
