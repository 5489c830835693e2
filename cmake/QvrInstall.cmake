# What `cmake --install` puts under a prefix. Every path in the installed package
# files is relative to the file itself, so a prefix or an unpacked archive works
# wherever it lands:
#   include/qvr/                          the public headers
#   lib/qvrindicators/<build>/            each build's library under the one name hosts load, and its
#                                         engine (libqvrengine.so, Linux)
#   bin/qvr-replay                        finds the libraries at ../lib/qvrindicators/<build>/
#   bin/qvr-box-server                    serves box files to the full and single-box builds
#   lib/cmake/QVRIndicators/              config, version and exported targets
#   lib/pkgconfig/                        qvrindicators.pc (the full build), qvrindicators-<build>.pc,
#                                         qvrengine.pc, qvrengine-<build>.pc
#   share/doc/qvrindicators/              README, LICENSE, CHANGELOG, the key reference
include(CMakePackageConfigHelpers)

set(QVR_INSTALL_BINDIR bin)
set(QVR_INSTALL_LIBRARYDIR lib/qvrindicators)
set(QVR_INSTALL_CMAKEDIR lib/cmake/${PROJECT_NAME})
set(QVR_INSTALL_PCDIR lib/pkgconfig)
set(QVR_INSTALL_DOCDIR share/doc/qvrindicators)
# The first build, full, is the one a consumer gets by the package's plain name.
list(GET QVR_BUILD_NAMES 0 QVR_MAIN_BUILD)

# Builds everything that the install rules take, and only that: scripts/package builds it.
add_custom_target(qvr_installed)
function(qvr_install_program target)
  install(TARGETS ${target} RUNTIME DESTINATION ${QVR_INSTALL_BINDIR})
  add_dependencies(qvr_installed ${target})
endfunction()

file(RELATIVE_PATH qvr_libraries_from_program /${QVR_INSTALL_BINDIR} /${QVR_INSTALL_LIBRARYDIR})
target_compile_definitions(qvr-replay PRIVATE QVR_INSTALLED_LIBRARY_DIRECTORY="${qvr_libraries_from_program}/")
qvr_install_program(qvr-replay)

file(GLOB qvr_public_headers ${PROJECT_SOURCE_DIR}/include/qvr/*.h ${PROJECT_SOURCE_DIR}/include/qvr/*.hpp)
install(FILES ${qvr_public_headers} ${QVR_VERSION_HEADER} DESTINATION include/qvr)

file(RELATIVE_PATH qvr_prefix_from_pc /${QVR_INSTALL_PCDIR} /)
string(REGEX REPLACE "/$" "" qvr_prefix_from_pc ${qvr_prefix_from_pc})
foreach(name IN LISTS QVR_BUILD_NAMES)
  add_dependencies(qvr_installed qvr_${name})
  set_target_properties(qvr_${name} PROPERTIES EXPORT_NAME ${name})
  install(TARGETS qvr_${name} EXPORT QVRIndicatorsTargets
    LIBRARY DESTINATION ${QVR_INSTALL_LIBRARYDIR}/${name}
    RUNTIME DESTINATION ${QVR_INSTALL_LIBRARYDIR}/${name}
    ARCHIVE DESTINATION ${QVR_INSTALL_LIBRARYDIR}/${name}
    INCLUDES DESTINATION include)
  set(QVR_PC_BUILD ${name})
  set(pc_kinds qvrindicators)
  if(TARGET qvr_engine_${name})
    add_dependencies(qvr_installed qvr_engine_${name})
    set_target_properties(qvr_engine_${name} PROPERTIES EXPORT_NAME engine-${name})
    install(TARGETS qvr_engine_${name} EXPORT QVRIndicatorsTargets
      LIBRARY DESTINATION ${QVR_INSTALL_LIBRARYDIR}/${name}
      INCLUDES DESTINATION include)
    list(APPEND pc_kinds qvrengine)
  endif()
  foreach(kind IN LISTS pc_kinds)
    set(pc ${CMAKE_BINARY_DIR}/generated/pkgconfig/${kind}-${name}.pc)
    configure_file(${PROJECT_SOURCE_DIR}/cmake/${kind}.pc.in ${pc} @ONLY)
    install(FILES ${pc} DESTINATION ${QVR_INSTALL_PCDIR})
    if(name STREQUAL QVR_MAIN_BUILD)
      install(FILES ${pc} DESTINATION ${QVR_INSTALL_PCDIR} RENAME ${kind}.pc)
    endif()
  endforeach()
endforeach()

install(EXPORT QVRIndicatorsTargets NAMESPACE ${PROJECT_NAME}:: DESTINATION ${QVR_INSTALL_CMAKEDIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/QVRIndicatorsConfig.cmake.in
  ${CMAKE_BINARY_DIR}/generated/cmake/${PROJECT_NAME}Config.cmake INSTALL_DESTINATION ${QVR_INSTALL_CMAKEDIR})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/generated/cmake/${PROJECT_NAME}ConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/generated/cmake/${PROJECT_NAME}Config.cmake
  ${CMAKE_BINARY_DIR}/generated/cmake/${PROJECT_NAME}ConfigVersion.cmake DESTINATION ${QVR_INSTALL_CMAKEDIR})

install(FILES README.md LICENSE CHANGELOG.md docs/keys.md DESTINATION ${QVR_INSTALL_DOCDIR})
