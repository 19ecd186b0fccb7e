# Where the programs and modules go below the install prefix, and how the installed
# programs find each other: always relative to their own folder, so an installed tree
# works under any prefix and from a staging DESTDIR.
include(GNUInstallDirs)

set(KOR_UPGRADER_INSTALL_DIR "${CMAKE_INSTALL_LIBEXECDIR}/storlane" CACHE STRING
    "Folder (relative to the install prefix) of the site upgrader and its diff")
set(KOR_PLUGIN_INSTALL_DIR "${CMAKE_INSTALL_LIBDIR}/storlane" CACHE STRING
    "Folder (relative to the install prefix) of the wizard library and the payment modules")

# kor_relative_from_bindir(VAR DIR): the path from the installed bin folder to DIR.
function(kor_relative_from_bindir var dir)
  file(RELATIVE_PATH rel "/prefix/${CMAKE_INSTALL_BINDIR}" "/prefix/${dir}")
  set(${var} "${rel}" PARENT_SCOPE)
endfunction()

# kor_install_man(PAGE): installs a man page kept in the source folder (for example
# storlane-host.1), compressed as Debian wants it, into share/man/manN.
function(kor_install_man page)
  get_filename_component(name "${page}" NAME)
  string(REGEX MATCH "[0-9]$" section "${name}")
  set(source "${CMAKE_CURRENT_SOURCE_DIR}/${page}")
  set(out "${CMAKE_BINARY_DIR}/man/${name}.gz")
  add_custom_command(OUTPUT "${out}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_BINARY_DIR}/man"
    COMMAND sh -c "gzip -9n < \"$1\" > \"$2\"" sh "${source}" "${out}"
    DEPENDS "${source}" VERBATIM)
  add_custom_target(man_${name} ALL DEPENDS "${out}")
  install(FILES "${out}" DESTINATION "${CMAKE_INSTALL_MANDIR}/man${section}")
endfunction()
