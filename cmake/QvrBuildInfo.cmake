# The version and the build names for the scripts, Python and the Windows tests.
list(JOIN QVR_BUILD_NAMES "\", \"" qvr_build_list)
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/generated/qvr_builds.json
  CONTENT "{\"version\": \"${PROJECT_VERSION}\", \"builds\": [\"${qvr_build_list}\"]}" @ONLY)
