# The Debian package: cpack -G DEB in the build folder (or scripts/package.sh) makes
# storlane-addons_<version>_<arch>.deb from the install rules, installed under /usr.
# Shared-library dependencies come from dpkg-shlibdeps; the rest are listed here.
set(CPACK_PACKAGE_NAME "storlane-addons")
set(CPACK_PACKAGE_VENDOR "Korvane")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Add-ons of the Storlane site builder: site upgrader, network wizard, payment modules")
set(CPACK_PACKAGE_DESCRIPTION
  "KorSiteUpgrader merges a site's templates three ways into a new theme and shows the\n merges for review; korsite-merge runs that merge on three files. NetSetupWizard\n derives and proves a shop's publishing settings. Five payment provider modules.\n storlane-host plays the site builder's part and runs a demo upgrade.")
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
include(CPack)
