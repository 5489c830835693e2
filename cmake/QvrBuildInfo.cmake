# The build names of QVR_BUILD_NAMES and their box counts (QVR_BOX_COUNTS), written
# for the code outside CMake:
#   generated/qvr_builds.h     the Build enum, each build's name and box count, for C++;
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

list(LENGTH QVR_BUILD_NAMES qvr_build_count)
list(LENGTH QVR_BOX_COUNTS qvr_box_count_count)
if(NOT qvr_build_count EQUAL qvr_box_count_count)
  message(FATAL_ERROR "QVR_BOX_COUNTS (${QVR_BOX_COUNTS}) needs one count for each of ${QVR_BUILD_NAMES}")
endif()
set(qvr_enumerators "")
set(qvr_quoted_names "")
# The builds that download boxes, for the tests of the download.
set(QVR_DOWNLOAD_BUILDS "")
foreach(name count IN ZIP_LISTS QVR_BUILD_NAMES QVR_BOX_COUNTS)
  qvr_build_enumerator(${name} enumerator)
  set(QVR_BUILD_ENUM_${name} ${enumerator})
  list(APPEND qvr_enumerators ${enumerator})
  list(APPEND qvr_quoted_names "\"${name}\"")
  if(count GREATER 0)
    list(APPEND QVR_DOWNLOAD_BUILDS ${name})
  endif()
endforeach()
list(JOIN qvr_enumerators ", " QVR_BUILD_ENUMERATORS)
list(JOIN qvr_quoted_names ", " QVR_BUILD_NAME_STRINGS)
list(JOIN QVR_BOX_COUNTS ", " QVR_BOX_COUNT_NUMBERS)

file(CONFIGURE OUTPUT ${QVR_GENERATED_DIR}/qvr_builds.json
  CONTENT "{\"version\": \"${PROJECT_VERSION}\", \"builds\": [${QVR_BUILD_NAME_STRINGS}]}\n")
file(CONFIGURE OUTPUT ${QVR_GENERATED_DIR}/qvr_builds.h CONTENT [[
#pragma once
// Written by the configure from QVR_BUILD_NAMES (cmake/QvrBuilds.cmake).

#include <string_view>

namespace qvr {

enum class Build { @QVR_BUILD_ENUMERATORS@ };

// Indexed by Build: the names of the build directories, and the boxes each
// line of a SWINGRSI download carries (0: no download).
inline constexpr std::string_view kBuildNames[] = {@QVR_BUILD_NAME_STRINGS@};
inline constexpr int kBoxCounts[] = {@QVR_BOX_COUNT_NUMBERS@};

}  // namespace qvr
]] @ONLY)

add_library(qvr_build_names INTERFACE)
target_include_directories(qvr_build_names INTERFACE ${QVR_GENERATED_DIR})
