# One golden merge: CASE.orig, CASE.user and CASE.new (CASE may end in the
# template's extension, e.g. 03_x.html) merged by korsite-merge must give exactly
# CASE.expected and exit with the status in CASE.status (0 when there is none).
get_filename_component(name ${CASE} NAME)
get_filename_component(ext ${CASE} LAST_EXT)
if(NOT ext MATCHES "^\\.(html|htm|txt)$")
  set(ext "")
endif()
set(work ${OUT}/${name})
file(MAKE_DIRECTORY ${work})
foreach(role orig user new)
  file(COPY_FILE ${CASE}.${role} ${work}/${role}${ext})
endforeach()
set(expected_rc 0)
if(EXISTS ${CASE}.status)
  file(STRINGS ${CASE}.status expected_rc LIMIT_COUNT 1)
endif()
# Relative names, so that conflict markers carry the labels orig, user and new.
execute_process(COMMAND ${TOOL} orig${ext} user${ext} new${ext} -o result
  WORKING_DIRECTORY ${work} RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL expected_rc)
  message(FATAL_ERROR "${name}: exit status ${rc}, expected ${expected_rc}: ${err}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${work}/result ${CASE}.expected RESULT_VARIABLE same)
if(NOT same EQUAL 0)
  execute_process(COMMAND diff -u ${CASE}.expected ${work}/result OUTPUT_VARIABLE shown)
  message(FATAL_ERROR "${name}: merge differs from the expected text\n${shown}")
endif()
