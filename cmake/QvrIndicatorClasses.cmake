# The indicator classes, found in the headers of src/indicators: every class there
# derived from Indicator or BoundIndicator. generated/qvr_indicator_classes.h includes
# those headers and lists the classes, so that the key table (src/core/key_table.cpp)
# finds each catalog row's class by name without a hand-kept list.
file(GLOB qvr_indicator_headers CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/indicators/*.h)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${qvr_indicator_headers})
set(qvr_class_includes "")
set(qvr_class_entries "")
foreach(header IN LISTS qvr_indicator_headers)
  file(STRINGS ${header} declarations REGEX "^class [A-Za-z0-9_]+ : public (BoundIndicator<[A-Za-z0-9_]+>|Indicator) {")
  if(NOT declarations)
    continue()
  endif()
  file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR}/src ${header})
  string(APPEND qvr_class_includes "#include \"${relative}\"\n")
  foreach(declaration IN LISTS declarations)
    string(REGEX REPLACE "^class ([A-Za-z0-9_]+) .*" "\\1" class_name "${declaration}")
    string(APPEND qvr_class_entries " X(${class_name})")
  endforeach()
endforeach()
file(CONFIGURE OUTPUT ${QVR_GENERATED_DIR}/qvr_indicator_classes.h CONTENT [[
#pragma once
// Written by the configure from the headers of src/indicators (cmake/QvrIndicatorClasses.cmake).

@qvr_class_includes@
// X(Class) for every indicator class.
#define QVR_FOR_EACH_INDICATOR_CLASS(X)@qvr_class_entries@
]] @ONLY)
