# The project's version reaches the public header include/qvr/version.h, written
# here (and rewritten only when it changes) so that the source tree's include
# folder is complete for hosts that use it directly.
configure_file(${PROJECT_SOURCE_DIR}/cmake/version.h.in ${PROJECT_SOURCE_DIR}/include/qvr/version.h @ONLY)

# Windows version resources take four numbers: the version's three and 0.
set(QVR_RESOURCE_VERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0)
if(WIN32)
  enable_language(RC)
endif()

# Versions one build's shared library: the soname libQVRIndicators.so.MAJOR and the
# real name libQVRIndicators.so.MAJOR.MINOR.PATCH on Linux, a version resource naming
# the build in the DLL on Windows.
function(qvr_version_library target build)
  if(WIN32)
    set(QVR_RC_BUILD ${build})
    string(REPLACE "." "," QVR_RC_VERSION_COMMAS ${QVR_RESOURCE_VERSION})
    set(rc ${CMAKE_BINARY_DIR}/generated/${build}/version.rc)
    configure_file(${PROJECT_SOURCE_DIR}/cmake/version.rc.in ${rc} @ONLY)
    target_sources(${target} PRIVATE ${rc})
  else()
    set_target_properties(${target} PROPERTIES VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR})
  endif()
endfunction()
