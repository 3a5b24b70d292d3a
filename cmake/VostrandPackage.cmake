# The Debian package: `cpack -G DEB` in a build folder (scripts/package.sh does the build and
# checks what went in). Shared libraries the programs link are declared by dpkg-shlibdeps;
# what is only loaded at run time (Qt plugins, translations) is declared here.
set(CPACK_PACKAGE_NAME vostrandnet)
set(CPACK_PACKAGE_VENDOR "VostrandNet")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Polling, recording and charting of Vostrand instrument networks")
set(CPACK_PACKAGE_DESCRIPTION
    "VostrandNet polls networks of Vostrand industrial instruments (Modbus RTU/ASCII/TCP and the \
maker's own protocol), shows live sensor lists and chart recorders, records daily data files \
and a database, and serves its data to other copies over TCP. The package holds the program, \
its helper library, the instrument simulator, the languages, the desktop entry and file \
types, and a systemd unit for an unattended station (not enabled).")
set(CPACK_PACKAGE_CONTACT "VostrandNet developers <devel@vostrandnet.invalid>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_PACKAGE_NAME vostrandnet)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT) # vostrandnet_VERSION_ARCH.deb
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, so invisible to dpkg-shlibdeps: the SQLite driver of the database, the
# window system plugins, the SVG icon engine, Qt's own translations (standard buttons and
# dialogs); adduser for the station's user; the MIME database and desktop-entry cache that
# register the file types.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libqt6sql6-sqlite, qt6-qpa-plugins, libqt6svg6, qt6-translations-l10n, adduser, \
shared-mime-info, desktop-file-utils")
# A PostgreSQL database is a choice in the settings, not a need.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libqt6sql6-psql, xdg-utils")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA "${CMAKE_CURRENT_LIST_DIR}/deb/postinst;${CMAKE_CURRENT_LIST_DIR}/deb/postrm")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# cpack packages what is built and never starts a build of every test and benchmark first;
# scripts/package.sh builds what goes in.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(CPACK_GENERATOR DEB)
include(CPack)
