# The site upgrader runs GNU diff from its own folder, under the name "diff".
# This puts a copy of the system's diff beside the programs in the build tree
# (build/bin/diff) and installs it beside the upgrader.
#
# The upgrader must be installed into KOR_UPGRADER_INSTALL_DIR too. That is a
# folder of its own, not bin: a second "diff" in the PATH would shadow the system's.

include(GNUInstallDirs)

find_program(KOR_GNU_DIFF NAMES diff REQUIRED DOC "GNU diff, copied beside the site upgrader")
execute_process(COMMAND ${KOR_GNU_DIFF} --version OUTPUT_VARIABLE _kor_diff_version ERROR_QUIET)
if(NOT _kor_diff_version MATCHES "GNU diffutils")
  message(FATAL_ERROR "${KOR_GNU_DIFF} is not GNU diff; the site upgrader needs GNU diffutils")
endif()

set(KOR_UPGRADER_INSTALL_DIR "${CMAKE_INSTALL_LIBEXECDIR}/storlane" CACHE STRING
    "Folder (relative to the install prefix) of the site upgrader and its diff")

set(KOR_DIFF_TOOL "${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/diff")
add_custom_command(OUTPUT ${KOR_DIFF_TOOL}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}
  COMMAND ${CMAKE_COMMAND} -E copy ${KOR_GNU_DIFF} ${KOR_DIFF_TOOL}
  DEPENDS ${KOR_GNU_DIFF}
  COMMENT "Placing GNU diff beside the site upgrader")
add_custom_target(kor_difftool ALL DEPENDS ${KOR_DIFF_TOOL})

# Everything that links the engine finds the tool in place.
if(TARGET kor_upgrader_merge)
  add_dependencies(kor_upgrader_merge kor_difftool)
endif()

install(PROGRAMS ${KOR_GNU_DIFF} DESTINATION ${KOR_UPGRADER_INSTALL_DIR} RENAME diff)
