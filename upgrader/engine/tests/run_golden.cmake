# One golden merge: korsite-merge CASE.orig CASE.user CASE.new must write exactly
# CASE.expected and exit with the status in CASE.status (0 when there is none).
get_filename_component(name ${CASE} NAME)
file(MAKE_DIRECTORY ${OUT})
set(result ${OUT}/${name})
set(expected_rc 0)
if(EXISTS ${CASE}.status)
  file(STRINGS ${CASE}.status expected_rc LIMIT_COUNT 1)
endif()
execute_process(COMMAND ${TOOL} ${CASE}.orig ${CASE}.user ${CASE}.new -o ${result}
  RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL expected_rc)
  message(FATAL_ERROR "${name}: exit status ${rc}, expected ${expected_rc}: ${err}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${result} ${CASE}.expected RESULT_VARIABLE same)
if(NOT same EQUAL 0)
  execute_process(COMMAND diff -u ${CASE}.expected ${result} OUTPUT_VARIABLE shown)
  message(FATAL_ERROR "${name}: merge differs from the expected text\n${shown}")
endif()
