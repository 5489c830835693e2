# Writes the key catalog of one build as the replay tool prints it:
# cmake -DTOOL=qvr-replay -DBUILD=full -DOUTPUT=full.json -P write_catalog.cmake
get_filename_component(dir ${OUTPUT} DIRECTORY)
file(MAKE_DIRECTORY ${dir})
execute_process(COMMAND ${TOOL} --list --json --build ${BUILD} OUTPUT_FILE ${OUTPUT}.part
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${TOOL} --list --json --build ${BUILD} failed: ${status}")
endif()
file(RENAME ${OUTPUT}.part ${OUTPUT})
