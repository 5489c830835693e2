# The four builds of the library. Each compiles the whole source tree once with its
# own QVR_BUILD value, into an object library that feeds both the shared library
# (build/<name>/libQVRIndicators.so or build-windows/<name>/QVRIndicators.dll) and a
# static library that the unit tests link.
set(QVR_BUILD_NAMES full single-box standard early)
set(QVR_BUILD_ENUM_full Full)
set(QVR_BUILD_ENUM_single-box SingleBox)
set(QVR_BUILD_ENUM_standard Standard)
set(QVR_BUILD_ENUM_early Early)

file(GLOB_RECURSE QVR_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/*.cpp)
if(WIN32)
  list(FILTER QVR_SOURCES EXCLUDE REGEX "/net/http_client_curl\\.cpp$")
else()
  list(FILTER QVR_SOURCES EXCLUDE REGEX "/net/http_client_wininet\\.cpp$")
  find_package(CURL REQUIRED)
endif()

foreach(name IN LISTS QVR_BUILD_NAMES)
  set(obj qvr_objects_${name})
  add_library(${obj} OBJECT ${QVR_SOURCES})
  target_include_directories(${obj} PUBLIC ${PROJECT_SOURCE_DIR}/include ${PROJECT_SOURCE_DIR}/src)
  target_compile_definitions(${obj} PUBLIC QVR_BUILD=${QVR_BUILD_ENUM_${name}} QVR_BUILDING_LIBRARY
                                     QVR_DEFAULT_BOX_SERVER="${QVR_BOX_SERVER}")
  set_target_properties(${obj} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  if(WIN32)
    target_link_libraries(${obj} PUBLIC wininet)
  else()
    target_link_libraries(${obj} PUBLIC CURL::libcurl)
  endif()

  add_library(qvr_static_${name} STATIC $<TARGET_OBJECTS:${obj}>)
  target_link_libraries(qvr_static_${name} PUBLIC ${obj})

  add_library(qvr_${name} SHARED $<TARGET_OBJECTS:${obj}>)
  target_link_libraries(qvr_${name} PRIVATE ${obj})
  set_target_properties(qvr_${name} PROPERTIES
    OUTPUT_NAME QVRIndicators PREFIX "lib"
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/${name}
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/${name}
    ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/${name}/lib)
  qvr_version_library(qvr_${name} ${name})
  if(WIN32)
    # A host needs nothing beside the DLL: the GCC runtime is linked in statically.
    set_target_properties(qvr_${name} PROPERTIES PREFIX "")
    target_link_options(qvr_${name} PRIVATE -static -static-libgcc -static-libstdc++)
  else()
    # Only the seven entry points are exported, whatever the C++ runtime headers mark visible.
    target_link_options(qvr_${name} PRIVATE
      -Wl,--version-script=${PROJECT_SOURCE_DIR}/src/core/exports.map -Wl,--no-undefined)
    set_property(TARGET qvr_${name} APPEND PROPERTY LINK_DEPENDS ${PROJECT_SOURCE_DIR}/src/core/exports.map)
  endif()
endforeach()
