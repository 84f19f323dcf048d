# Writes INPUT's text into OUTPUT as the body of ovra::context::page_api_script().
file(READ "${INPUT}" text)
if(text MATCHES "\\)ovra_page_api\"")
  message(FATAL_ERROR "${INPUT} contains the raw-string delimiter")
endif()
file(WRITE "${OUTPUT}" "// Generated from ${INPUT}; do not edit.\n#include <string_view>\n\nnamespace ovra::context {\n\nstd::string_view page_api_script() {\n  static constexpr std::string_view text = R\"ovra_page_api(${text})ovra_page_api\";\n  return text;\n}\n\n}  // namespace ovra::context\n")
