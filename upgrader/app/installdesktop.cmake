# Install step of the ".ksu" document type: writes the desktop entry for the prefix
# this install uses and refreshes the desktop's caches in a live tree.
# Set before it runs: KOR_DESKTOP_IN, KOR_DESKTOP_WORK, KOR_INSTALL_BINDIR, KOR_INSTALL_DATADIR.

# The Exec key quotes a program path that holds a blank, quote or backslash.
set(_host "${CMAKE_INSTALL_PREFIX}/${KOR_INSTALL_BINDIR}/storlane-host")
if(_host MATCHES "[ \"\\\\`$]")
  string(REGEX REPLACE "([\"\\\\`$])" "\\\\\\1" _host "${_host}")
  set(_host "\"${_host}\"")
endif()
set(KOR_HOST_EXEC "${_host}")
# One work folder per destination, so that installs side by side do not meet.
string(MD5 _key "$ENV{DESTDIR}|${CMAKE_INSTALL_PREFIX}")
configure_file("${KOR_DESKTOP_IN}" "${KOR_DESKTOP_WORK}/${_key}/korsiteupgrader.desktop" @ONLY)
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${KOR_INSTALL_DATADIR}/applications" TYPE FILE
     FILES "${KOR_DESKTOP_WORK}/${_key}/korsiteupgrader.desktop")

# Under a DESTDIR the package manager's triggers refresh the caches; a private prefix
# has none to refresh. Only an existing cache is brought up to date.
if("$ENV{DESTDIR}" STREQUAL "")
  set(_share "${CMAKE_INSTALL_PREFIX}/${KOR_INSTALL_DATADIR}")
  foreach(_pair "mime/mime.cache|update-mime-database" "applications/mimeinfo.cache|update-desktop-database"
                "icons/hicolor/icon-theme.cache|gtk-update-icon-cache")
    string(REPLACE "|" ";" _pair "${_pair}")
    list(GET _pair 0 _cache)
    list(GET _pair 1 _tool_name)
    if(EXISTS "${_share}/${_cache}")
      get_filename_component(_dir "${_share}/${_cache}" DIRECTORY)
      find_program(_tool_${_tool_name} ${_tool_name})
      if(_tool_${_tool_name})
        message(STATUS "Refreshing ${_dir}")
        execute_process(COMMAND "${_tool_${_tool_name}}" "${_dir}")
      endif()
    endif()
  endforeach()
endif()
