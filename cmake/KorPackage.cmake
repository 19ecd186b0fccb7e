# The Debian package: cpack -G DEB in the build folder (or scripts/package.sh) makes
# storlane-addons_<version>_<arch>.deb from the install rules, installed under /usr.
# Shared-library dependencies come from dpkg-shlibdeps; the rest are listed here.
set(CPACK_PACKAGE_NAME "storlane-addons")
set(CPACK_PACKAGE_VENDOR "Korvane")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Storlane site builder add-ons: site upgrader, network wizard, payment modules")
# One line of the control file each (Debian wants at most 80 characters a line).
set(CPACK_PACKAGE_DESCRIPTION
  "KorSiteUpgrader merges a site's templates three ways into a new theme and shows
the merges for review; korsite-merge runs that merge on three files.
NetSetupWizard derives and proves a shop's publishing settings on its web
server. Five payment provider modules configure the shop's payment providers.
storlane-host plays the site builder's part and runs a demo upgrade.")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_GENERATOR "DEB")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Storlane add-ons developers <storlane-addons@example.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION "web")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Opened by name at run time, so dpkg-shlibdeps cannot see it: the SQLite ODBC driver
# behind the data source. The desktop's caches are refreshed by their own packages'
# triggers when those are installed.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libsqliteodbc")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "shared-mime-info, desktop-file-utils")
set(CPACK_STRIP_FILES ON)
# Folders as Debian wants them (0755), whatever the umask of the build.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# The package's copyright file (machine-readable: our licence, and GNU diff's for the
# copy beside the upgrader) and its changelog, compressed as Debian wants it. Both go
# into every installed tree, so a prefix install says under what terms it runs too.
set(KOR_DOC_INSTALL_DIR "${CMAKE_INSTALL_DATADIR}/doc/${CPACK_PACKAGE_NAME}")
set(_kor_changelog "${CMAKE_BINARY_DIR}/debian/changelog.gz")
add_custom_command(OUTPUT "${_kor_changelog}"
  COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_BINARY_DIR}/debian"
  COMMAND sh -c "gzip -9n < \"$1\" > \"$2\"" sh "${CMAKE_SOURCE_DIR}/debian/changelog" "${_kor_changelog}"
  DEPENDS "${CMAKE_SOURCE_DIR}/debian/changelog" VERBATIM)
add_custom_target(debian_changelog ALL DEPENDS "${_kor_changelog}")
install(FILES "${CMAKE_SOURCE_DIR}/debian/copyright" "${_kor_changelog}" DESTINATION "${KOR_DOC_INSTALL_DIR}")
# What lintian flags on purpose (each with its reason in the file).
install(FILES "${CMAKE_SOURCE_DIR}/debian/storlane-addons.lintian-overrides"
  DESTINATION "${CMAKE_INSTALL_DATADIR}/lintian/overrides" RENAME "${CPACK_PACKAGE_NAME}")
include(CPack)
