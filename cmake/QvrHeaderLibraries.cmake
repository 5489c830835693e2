# CLI11 and nlohmann-json, header-only Debian packages, as the targets CLI11::CLI11
# and nlohmann_json::nlohmann_json. A cross build does not search /usr/include, and
# must not see the host's other headers there: its toolchain names the folder in
# QVR_HEADER_LIBRARY_DIR, and only the two libraries' folders are linked from it
# into a folder of the build's own.
set(qvr_header_libraries CLI11::CLI11 CLI nlohmann_json::nlohmann_json nlohmann)
if(NOT DEFINED QVR_HEADER_LIBRARY_DIR)
  find_package(CLI11 CONFIG REQUIRED)
  find_package(nlohmann_json CONFIG REQUIRED)
  return()
endif()
set(qvr_header_mirror ${CMAKE_BINARY_DIR}/header-libraries)
file(MAKE_DIRECTORY ${qvr_header_mirror})
while(qvr_header_libraries)
  list(POP_FRONT qvr_header_libraries target folder)
  if(NOT IS_DIRECTORY ${QVR_HEADER_LIBRARY_DIR}/${folder})
    message(FATAL_ERROR "${QVR_HEADER_LIBRARY_DIR}/${folder} not found: install libcli11-dev and nlohmann-json3-dev")
  endif()
  file(CREATE_LINK ${QVR_HEADER_LIBRARY_DIR}/${folder} ${qvr_header_mirror}/${folder} SYMBOLIC)
  add_library(${target} INTERFACE IMPORTED)
  target_include_directories(${target} INTERFACE ${qvr_header_mirror})
endwhile()
