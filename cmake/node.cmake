# Every npm and npx step of the build runs on the pinned Node.js when scripts/setup installed one
# (where the system's own is older than 20): its bin/ comes first on PATH. Absent, it changes nothing.
set(OVRA_NODE_ENV "${CMAKE_COMMAND}" -E env --modify
  "PATH=path_list_prepend:${CMAKE_SOURCE_DIR}/tools/node/install/node_modules/.bin")
