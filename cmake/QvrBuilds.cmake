# The four builds of the library. The sources that read kBuild are compiled once
# per build with its own QVR_BUILD value; every other source is compiled once, into
# qvr_common, which has no QVR_BUILD and so no kBuild: a source that reads kBuild
# and is missing from QVR_PER_BUILD_SOURCES does not compile. Each build's shared
# library (build/<name>/libQVRIndicators.so or build-windows/<name>/QVRIndicators.dll)
# and the static library that the unit tests link hold both object sets.
set(QVR_BUILD_NAMES full single-box standard early)
# Per build, the boxes each SWINGRSI line downloads; 0: the build has no download.
set(QVR_BOX_COUNTS 5 1 0 0)
include(cmake/QvrBuildInfo.cmake)
include(cmake/QvrIndicatorClasses.cmake)
include(cmake/QvrExports.cmake)

file(GLOB_RECURSE QVR_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/*.cpp)
if(EMSCRIPTEN)
  # The web builds have no download (a browser has no blocking HTTP request): no net/.
  list(FILTER QVR_SOURCES EXCLUDE REGEX "/net/")
elseif(WIN32)
  list(FILTER QVR_SOURCES EXCLUDE REGEX "/net/http_client_curl\\.cpp$")
else()
  list(FILTER QVR_SOURCES EXCLUDE REGEX "/net/http_client_wininet\\.cpp$")
  find_package(CURL REQUIRED)
endif()
set(QVR_PER_BUILD_SOURCES core/exports.cpp core/key_table.cpp indicators/swing_rsi.cpp indicators/vega.cpp
    components/vega_position_tracker.cpp)
list(TRANSFORM QVR_PER_BUILD_SOURCES PREPEND ${PROJECT_SOURCE_DIR}/src/)
list(REMOVE_ITEM QVR_SOURCES ${QVR_PER_BUILD_SOURCES})

add_library(qvr_common OBJECT ${QVR_SOURCES})
target_include_directories(qvr_common PUBLIC ${QVR_PUBLIC_INCLUDE_DIRS} ${PROJECT_SOURCE_DIR}/src)
target_compile_definitions(qvr_common PUBLIC QVR_BUILDING_LIBRARY QVR_DEFAULT_BOX_SERVER="${QVR_BOX_SERVER}")
set_target_properties(qvr_common PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
if(EMSCRIPTEN)
  target_link_libraries(qvr_common PUBLIC qvr_build_names)
elseif(WIN32)
  target_link_libraries(qvr_common PUBLIC qvr_build_names wininet)
else()
  target_link_libraries(qvr_common PUBLIC qvr_build_names CURL::libcurl)
endif()

foreach(name IN LISTS QVR_BUILD_NAMES)
  if(EMSCRIPTEN AND name IN_LIST QVR_DOWNLOAD_BUILDS)
    continue()
  endif()
  set(obj qvr_objects_${name})
  add_library(${obj} OBJECT ${QVR_PER_BUILD_SOURCES})
  target_link_libraries(${obj} PUBLIC qvr_common)
  target_compile_definitions(${obj} PUBLIC QVR_BUILD=${QVR_BUILD_ENUM_${name}})
  set_target_properties(${obj} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  set(objects $<TARGET_OBJECTS:qvr_common> $<TARGET_OBJECTS:${obj}>)

  if(EMSCRIPTEN)
    qvr_web_module(${name} ${obj})
    continue()
  endif()

  add_library(qvr_static_${name} STATIC ${objects})
  target_link_libraries(qvr_static_${name} PUBLIC ${obj})

  add_library(qvr_${name} SHARED ${objects})
  target_link_libraries(qvr_${name} PRIVATE ${obj})
  set_target_properties(qvr_${name} PROPERTIES
    OUTPUT_NAME QVRIndicators PREFIX "lib"
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/${name}
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/${name}
    ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/${name}/lib)
  qvr_version_library(qvr_${name} ${name})
  if(WIN32)
    # A host needs nothing beside the DLL: the GCC runtime is linked in statically.
    target_sources(qvr_${name} PRIVATE ${QVR_GENERATED_DIR}/QVRIndicators.def)
    set_target_properties(qvr_${name} PROPERTIES PREFIX "")
    target_link_options(qvr_${name} PRIVATE -static -static-libgcc -static-libstdc++)
  else()
    # Only the seven entry points are exported, whatever the C++ runtime headers mark visible.
    target_link_options(qvr_${name} PRIVATE -Wl,--version-script=${QVR_GENERATED_DIR}/QVRIndicators.map -Wl,--no-undefined)
    set_property(TARGET qvr_${name} APPEND PROPERTY LINK_DEPENDS ${QVR_GENERATED_DIR}/QVRIndicators.map)
  endif()
endforeach()
