# A library's exported functions are the ones its public header declares with
# its API macro. From that list come the linker's version script
# (generated/<name>.map), the Windows module definition (generated/<name>.def) and
# the list <VAR>, which the export checks compare the built library with.
function(qvr_exports header macro name var)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${header})
  file(STRINGS ${header} declarations REGEX "^${macro} ")
  set(exports "")
  foreach(line IN LISTS declarations)
    if(NOT line MATCHES "[ *](QVR_[A-Za-z0-9_]+)\\(")
      message(FATAL_ERROR "no function name in this declaration of ${header}: ${line}")
    endif()
    list(APPEND exports ${CMAKE_MATCH_1})
  endforeach()
  if(NOT exports)
    message(FATAL_ERROR "${header} declares no ${macro} function")
  endif()
  list(JOIN exports ";\n    " map_names)
  file(CONFIGURE OUTPUT ${QVR_GENERATED_DIR}/${name}.map CONTENT "{\n  global:\n    ${map_names};\n  local:\n    *;\n};\n")
  list(JOIN exports "\n  " def_names)
  file(CONFIGURE OUTPUT ${QVR_GENERATED_DIR}/${name}.def CONTENT "EXPORTS\n  ${def_names}\n")
  set(${var} ${exports} PARENT_SCOPE)
endfunction()

qvr_exports(${PROJECT_SOURCE_DIR}/include/qvr/indicators.h QVR_API QVRIndicators QVR_EXPORTS)
qvr_exports(${PROJECT_SOURCE_DIR}/include/qvr/engine.h QVR_ENGINE_API qvrengine QVR_ENGINE_EXPORTS)
