# The exported functions are the ones the public header declares with QVR_API.
# From that list come the linker's version script (generated/exports.map), the
# Windows module definition (generated/QVRIndicators.def) and QVR_EXPORTS, which
# the export checks compare each built library with.
set(qvr_header ${PROJECT_SOURCE_DIR}/include/qvr/indicators.h)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${qvr_header})
file(STRINGS ${qvr_header} qvr_declarations REGEX "^QVR_API ")
set(QVR_EXPORTS "")
foreach(line IN LISTS qvr_declarations)
  if(NOT line MATCHES "[ *](QVR_[A-Za-z0-9_]+)\\(")
    message(FATAL_ERROR "no function name in this declaration of ${qvr_header}: ${line}")
  endif()
  list(APPEND QVR_EXPORTS ${CMAKE_MATCH_1})
endforeach()
if(NOT QVR_EXPORTS)
  message(FATAL_ERROR "${qvr_header} declares no QVR_API function")
endif()

list(JOIN QVR_EXPORTS ";\n    " qvr_map_names)
file(CONFIGURE OUTPUT ${QVR_GENERATED_DIR}/exports.map CONTENT
  "{\n  global:\n    ${qvr_map_names};\n  local:\n    *;\n};\n")
list(JOIN QVR_EXPORTS "\n  " qvr_def_names)
file(CONFIGURE OUTPUT ${QVR_GENERATED_DIR}/QVRIndicators.def CONTENT "EXPORTS\n  ${qvr_def_names}\n")
