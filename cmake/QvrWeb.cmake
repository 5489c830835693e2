# The web builds (emcmake, scripts/web): each build without a download as a
# standalone WebAssembly module, <build>/qvrindicators.wasm, and one ES module over
# them, qvrindicators.mjs with its declarations qvrindicators.d.ts. The full and
# single-box builds are not made: a browser has no blocking HTTP request for the
# download inside a bar. qvrindicators.inline.mjs is the same module carrying the
# .wasm files in itself, for pages opened from file://, which can fetch nothing.

# A C++ exception thrown inside a call must reach the entry point's catch: as
# WebAssembly exceptions (Node 20 and Chromium run them), where emscripten's
# default would abort.
add_compile_options(-fwasm-exceptions)
add_link_options(-fwasm-exceptions)

# One build's module from its objects, into DIR/<build>/qvrindicators.wasm: the seven
# functions and the allocator that the JavaScript side needs to hand strings over.
function(qvr_web_wasm target name objects_target dir)
  add_executable(${target} $<TARGET_OBJECTS:qvr_common> $<TARGET_OBJECTS:${objects_target}>)
  target_link_libraries(${target} PRIVATE ${objects_target})
  list(TRANSFORM QVR_EXPORTS PREPEND _ OUTPUT_VARIABLE exported)
  list(APPEND exported _malloc _free)
  list(JOIN exported "," exported)
  target_link_options(${target} PRIVATE -sSTANDALONE_WASM --no-entry -sALLOW_MEMORY_GROWTH=1
                      -sEXPORTED_FUNCTIONS=${exported} ${ARGN})
  set_target_properties(${target} PROPERTIES OUTPUT_NAME qvrindicators SUFFIX ".wasm"
                        RUNTIME_OUTPUT_DIRECTORY ${dir}/${name})
endfunction()

# Called by QvrBuilds.cmake for each build without a download. The first one is also
# made with its memory capped at 16 MiB, beside a copy of the module in
# limited-memory/, so that the tests reach an allocation failure quickly.
function(qvr_web_module name objects_target)
  qvr_web_wasm(qvr_web_${name} ${name} ${objects_target} ${CMAKE_BINARY_DIR})
  get_property(earlier GLOBAL PROPERTY QVR_WEB_BUILDS)
  set_property(GLOBAL APPEND PROPERTY QVR_WEB_BUILDS ${name})
  if(NOT earlier)
    qvr_web_wasm(qvr_web_limited_memory ${name} ${objects_target} ${CMAKE_BINARY_DIR}/limited-memory
                 -sMAXIMUM_MEMORY=16MB)
  endif()
endfunction()

include(cmake/QvrBuilds.cmake)
get_property(QVR_WEB_BUILDS GLOBAL PROPERTY QVR_WEB_BUILDS)

# The module and its package, with the builds, the functions and the version written in.
list(TRANSFORM QVR_WEB_BUILDS REPLACE "(.+)" "\"\\1\"" OUTPUT_VARIABLE quoted)
list(JOIN quoted ", " QVR_WEB_BUILDS_JS)
list(JOIN quoted " | " QVR_WEB_BUILDS_TS)
list(TRANSFORM QVR_EXPORTS REPLACE "(.+)" "\"\\1\"" OUTPUT_VARIABLE quoted)
list(JOIN quoted ", " QVR_EXPORTS_JS)
foreach(file qvrindicators.mjs qvrindicators.d.ts package.json)
  configure_file(${PROJECT_SOURCE_DIR}/web/${file}.in ${CMAKE_BINARY_DIR}/${file} @ONLY)
endforeach()
configure_file(${CMAKE_BINARY_DIR}/qvrindicators.mjs ${CMAKE_BINARY_DIR}/limited-memory/qvrindicators.mjs COPYONLY)

find_program(QVR_NODE NAMES node nodejs REQUIRED)
set(qvr_web_targets "")
set(qvr_wasm_files "")
foreach(name IN LISTS QVR_WEB_BUILDS)
  list(APPEND qvr_web_targets qvr_web_${name})
  list(APPEND qvr_wasm_files ${name}=$<TARGET_FILE:qvr_web_${name}>)
endforeach()
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/qvrindicators.inline.mjs
  COMMAND ${QVR_NODE} ${PROJECT_SOURCE_DIR}/web/inline.mjs ${CMAKE_BINARY_DIR}/qvrindicators.mjs
          ${CMAKE_BINARY_DIR}/qvrindicators.inline.mjs ${qvr_wasm_files}
  DEPENDS ${PROJECT_SOURCE_DIR}/web/inline.mjs ${CMAKE_BINARY_DIR}/qvrindicators.mjs ${qvr_web_targets}
  COMMENT "Inlining the web builds into qvrindicators.inline.mjs")
add_custom_target(qvr_web_inline ALL DEPENDS ${CMAKE_BINARY_DIR}/qvrindicators.inline.mjs)
