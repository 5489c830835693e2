# The project's version reaches the public header qvr/version.h, written into the
# build tree (rewritten only when it changes) and installed beside the headers of
# include/, which holds sources only. QVR_PUBLIC_INCLUDE_DIRS is where code of
# this tree finds the public headers.
set(QVR_VERSION_HEADER ${CMAKE_BINARY_DIR}/generated/include/qvr/version.h)
configure_file(${PROJECT_SOURCE_DIR}/cmake/version.h.in ${QVR_VERSION_HEADER} @ONLY)
set(QVR_PUBLIC_INCLUDE_DIRS ${PROJECT_SOURCE_DIR}/include ${CMAKE_BINARY_DIR}/generated/include)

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
