# The pages, built by Vite and compiled into the executable as the Brotli-compressed asset table.
#
#   web/package-lock.json --npm ci--> web/node_modules --npm run build--> <build>/web-dist
#   <build>/web-dist --embed_assets--> generated/embedded_assets_data.cpp (part of ovra_lib)
#
# OVRA_WEB_DIST names an already built page folder instead; no npm step runs then.
set(OVRA_WEB_DIST "" CACHE PATH "A built page folder to embed; empty builds the pages from web/")

pkg_check_modules(OVRA_BROTLIENC REQUIRED IMPORTED_TARGET libbrotlienc)
add_executable(embed_assets "${CMAKE_SOURCE_DIR}/tools/embed_assets/embed_assets.cpp")
target_compile_options(embed_assets PRIVATE ${OVRA_WARNINGS})
target_link_libraries(embed_assets PRIVATE PkgConfig::OVRA_BROTLIENC)

set(OVRA_WEB_SOURCE_DIR "${CMAKE_SOURCE_DIR}/web")
set(ovra_page_build_output "")
if(OVRA_WEB_DIST)
  get_filename_component(OVRA_WEB_DIST_DIR "${OVRA_WEB_DIST}" ABSOLUTE BASE_DIR "${CMAKE_SOURCE_DIR}")
  if(NOT EXISTS "${OVRA_WEB_DIST_DIR}/index.html")
    message(FATAL_ERROR "OVRA_WEB_DIST has no index.html: ${OVRA_WEB_DIST_DIR}")
  endif()
else()
  if(NOT EXISTS "${OVRA_WEB_SOURCE_DIR}/package.json" OR NOT EXISTS "${OVRA_WEB_SOURCE_DIR}/package-lock.json")
    message(FATAL_ERROR "web/package.json or web/package-lock.json is missing; "
                        "set OVRA_WEB_DIST to a built page folder to embed that instead")
  endif()
  find_program(OVRA_NPM npm REQUIRED)
  set(OVRA_WEB_DIST_DIR "${CMAKE_BINARY_DIR}/web-dist")

  # npm writes this file on every install, so it stands for the whole node_modules folder.
  set(ovra_node_modules "${OVRA_WEB_SOURCE_DIR}/node_modules/.package-lock.json")
  add_custom_command(
    OUTPUT "${ovra_node_modules}"
    COMMAND ${OVRA_NODE_ENV} "${OVRA_NPM}" ci --no-audit --no-fund
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${OVRA_WEB_SOURCE_DIR}/node_modules"
    COMMAND "${CMAKE_COMMAND}" -E touch "${ovra_node_modules}"
    DEPENDS "${OVRA_WEB_SOURCE_DIR}/package-lock.json"
    WORKING_DIRECTORY "${OVRA_WEB_SOURCE_DIR}"
    COMMENT "Installing the page build's packages"
    VERBATIM)

  file(GLOB_RECURSE ovra_page_sources CONFIGURE_DEPENDS
    "${OVRA_WEB_SOURCE_DIR}/src/*" "${OVRA_WEB_SOURCE_DIR}/public/*")
  file(GLOB ovra_page_config CONFIGURE_DEPENDS
    "${OVRA_WEB_SOURCE_DIR}/*.html" "${OVRA_WEB_SOURCE_DIR}/*.json" "${OVRA_WEB_SOURCE_DIR}/*.ts"
    "${OVRA_WEB_SOURCE_DIR}/*.js" "${OVRA_WEB_SOURCE_DIR}/*.mjs" "${OVRA_WEB_SOURCE_DIR}/*.cjs")
  # The page build reads the outside hosts from the same file as the host build, through the same
  # checks; its host keys are typed from config/hosts.json.
  set(ovra_page_build_output "${OVRA_WEB_DIST_DIR}/index.html")
  add_custom_command(
    OUTPUT "${ovra_page_build_output}"
    COMMAND ${OVRA_NODE_ENV} "OVRA_HOSTS_FILE=${OVRA_HOSTS_FILE}" "OVRA_WEB_OUT_DIR=${OVRA_WEB_DIST_DIR}"
            "${OVRA_NPM}" run --silent build
    COMMAND "${CMAKE_COMMAND}" -E touch "${ovra_page_build_output}"
    DEPENDS "${ovra_node_modules}" ${ovra_page_sources} ${ovra_page_config} "${OVRA_HOSTS_FILE}"
            "${CMAKE_SOURCE_DIR}/config/hosts.json" "${CMAKE_SOURCE_DIR}/scripts/hosts.mjs"
    WORKING_DIRECTORY "${OVRA_WEB_SOURCE_DIR}"
    COMMENT "Building the pages"
    VERBATIM)
endif()

# The generator runs on every build and rewrites the table only when a page file or the tool
# changed: a page file added, removed or edited by hand is seen without any dependency list.
set(ovra_assets_source "${OVRA_GENERATED_DIR}/embedded_assets_data.cpp")
set(ovra_assets_check "${CMAKE_BINARY_DIR}/embedded_assets_check")
set_source_files_properties("${ovra_assets_check}" PROPERTIES SYMBOLIC TRUE)
add_custom_command(
  OUTPUT "${ovra_assets_check}"
  COMMAND "${CMAKE_COMMAND}" -E true
  VERBATIM)
add_custom_command(
  OUTPUT "${ovra_assets_source}"
  COMMAND embed_assets "${OVRA_WEB_DIST_DIR}" "${ovra_assets_source}"
  DEPENDS embed_assets ${ovra_page_build_output} "${ovra_assets_check}"
  VERBATIM)
list(APPEND OVRA_GENERATED_SOURCES "${ovra_assets_source}")

# The build check compares the table with the folder it was made from.
set_source_files_properties("${CMAKE_SOURCE_DIR}/tests/unit/embedded_assets_build_test.cpp"
  PROPERTIES COMPILE_DEFINITIONS "OVRA_WEB_DIST_DIR=\"${OVRA_WEB_DIST_DIR}\"")
