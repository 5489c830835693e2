# The build names of QVR_BUILD_NAMES, written for the code outside CMake:
#   generated/qvr_builds.h     the Build enum and each build's name, for C++;
#   generated/qvr_builds.json  the version and the names, for Python and the scripts.
# An enumerator is its name in CamelCase ("single-box" is Build::SingleBox); it is
# also the QVR_BUILD value that selects kBuild.
set(QVR_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)

function(qvr_build_enumerator name out)
  string(REPLACE "-" ";" words ${name})
  set(enumerator "")
  foreach(word IN LISTS words)
    string(SUBSTRING ${word} 0 1 first)
    string(TOUPPER ${first} first)
    string(SUBSTRING ${word} 1 -1 rest)
    string(APPEND enumerator ${first} ${rest})
  endforeach()
  set(${out} ${enumerator} PARENT_SCOPE)
endfunction()

set(qvr_enumerators "")
set(qvr_quoted_names "")
foreach(name IN LISTS QVR_BUILD_NAMES)
  qvr_build_enumerator(${name} enumerator)
  set(QVR_BUILD_ENUM_${name} ${enumerator})
  list(APPEND qvr_enumerators ${enumerator})
  list(APPEND qvr_quoted_names "\"${name}\"")
endforeach()
list(JOIN qvr_enumerators ", " QVR_BUILD_ENUMERATORS)
list(JOIN qvr_quoted_names ", " QVR_BUILD_NAME_STRINGS)

file(CONFIGURE OUTPUT ${QVR_GENERATED_DIR}/qvr_builds.json
  CONTENT "{\"version\": \"${PROJECT_VERSION}\", \"builds\": [${QVR_BUILD_NAME_STRINGS}]}\n")
file(CONFIGURE OUTPUT ${QVR_GENERATED_DIR}/qvr_builds.h CONTENT [[
#pragma once
// Written by the configure from QVR_BUILD_NAMES (cmake/QvrBuilds.cmake).

#include <string_view>

namespace qvr {

enum class Build { @QVR_BUILD_ENUMERATORS@ };

// Indexed by Build: the names of the build directories.
inline constexpr std::string_view kBuildNames[] = {@QVR_BUILD_NAME_STRINGS@};

}  // namespace qvr
]] @ONLY)

add_library(qvr_build_names INTERFACE)
target_include_directories(qvr_build_names INTERFACE ${QVR_GENERATED_DIR})
