# Writes generated/qvr_builds.json with the project version and the build names,
# for the Python package, the scripts and the Windows tests.
set(qvr_build_list "")
foreach(name IN LISTS QVR_BUILD_NAMES)
  list(APPEND qvr_build_list "\"${name}\"")
endforeach()
list(JOIN qvr_build_list ", " qvr_build_list)
file(WRITE ${CMAKE_BINARY_DIR}/generated/qvr_builds.json
  "{\"version\": \"${PROJECT_VERSION}\", \"builds\": [${qvr_build_list}]}\n")
