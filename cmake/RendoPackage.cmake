# Installation layout and the Debian packages (cpack -G DEB; scripts/package.sh builds them).
# The workstation's package syousei-rendo:
#   /usr/bin                      the programs
#   /etc/rendo/rendo.ini          the tool's settings (a conffile); the installed program folder
#   /usr/share/rendo              files the programs ship (the progress animation)
#   /usr/lib/<arch>/rendo/firebird  the embedded database engine's settings of the tool
#   /var/lib/rendo/lock           the machine's one lock folder of the embedded engines (group rendo)
#   /usr/share/man/man1           manual pages
#   /usr/share/applications, /usr/share/icons/hicolor   the wizard's desktop entry and icon
# The office server's package syousei-rendo-server (the database server's side of client mode):
#   /usr/lib/<arch>/firebird/3.0/plugins/udr   the file procedures' module, where the server loads it
#   /etc/rendo/file-roots.conf, file-callers.conf   its data roots and callers (conffiles)
#   /usr/sbin/rendo-server        the administrator's set-up command
#   /usr/share/rendo-server       the procedure declarations for a system database
# No file belongs to both: either installs, upgrades and goes without the other.
include(GNUInstallDirs)

set(RENDO_PACKAGE_NAME syousei-rendo)
set(RENDO_SERVER_PACKAGE_NAME syousei-rendo-server)
# Everything not marked otherwise is the workstation's.
set(CMAKE_INSTALL_DEFAULT_COMPONENT_NAME workstation)
set(RENDO_CONF_DIR "${CMAKE_INSTALL_FULL_SYSCONFDIR}/rendo")
set(RENDO_DATA_DIR "${CMAKE_INSTALL_FULL_DATADIR}/rendo")
set(RENDO_ENGINE_DIR "${CMAKE_INSTALL_FULL_LIBDIR}/rendo/firebird")
# A machine's constant, whatever the prefix (db/embedded_engine.h names it too): every build's
# programs on one computer must share it.
set(RENDO_LOCK_DIR "/var/lib/rendo/lock")

# The embedded engine's settings of the tool, made in the build tree for its programs and tests
# and installed as they are. With FIREBIRD pointing at the folder the engine also looks there for
# its messages and its character-set module: the messages are a link to the system's, the module
# a copy (the engine does not load it through a link: its character sets are then "not defined").
set(RENDO_FIREBIRD_CONF "/etc/firebird/3.0/firebird.conf" CACHE FILEPATH "the system's settings of the database engine")
set(RENDO_FIREBIRD_DIR "/usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/firebird/3.0" CACHE PATH "the database engine's own folder")
set(rendo_engine_build_dir "${CMAKE_BINARY_DIR}/firebird")
configure_file(config/firebird.conf.in "${rendo_engine_build_dir}/firebird.conf" @ONLY)
file(MAKE_DIRECTORY "${rendo_engine_build_dir}/intl")
file(CREATE_LINK "${RENDO_FIREBIRD_DIR}/firebird.msg" "${rendo_engine_build_dir}/firebird.msg" SYMBOLIC)
file(CREATE_LINK "${RENDO_FIREBIRD_DIR}/plugins.conf" "${rendo_engine_build_dir}/plugins.conf" SYMBOLIC)
file(REMOVE "${rendo_engine_build_dir}/intl/libfbintl.so")
file(COPY "${RENDO_FIREBIRD_DIR}/intl/libfbintl.so" DESTINATION "${rendo_engine_build_dir}/intl")

# An installed program finds these folders from its own, so the package also runs unpacked into
# another root.
file(RELATIVE_PATH rendo_conf_from_bin "${CMAKE_INSTALL_FULL_BINDIR}" "${RENDO_CONF_DIR}")
file(RELATIVE_PATH rendo_data_from_bin "${CMAKE_INSTALL_FULL_BINDIR}" "${RENDO_DATA_DIR}")
file(RELATIVE_PATH rendo_engine_from_bin "${CMAKE_INSTALL_FULL_BINDIR}" "${RENDO_ENGINE_DIR}")
target_compile_definitions(rendo_platform PRIVATE
  RENDO_CONF_FROM_BIN="${rendo_conf_from_bin}" RENDO_DATA_FROM_BIN="${rendo_data_from_bin}"
  RENDO_ENGINE_FROM_BIN="${rendo_engine_from_bin}" RENDO_BUILD_ENGINE_DIR="${rendo_engine_build_dir}")

set(rendo_programs rendo-export rendo-demo)
if(TARGET rendo-wizard)
  list(APPEND rendo_programs rendo-wizard)
endif()
install(TARGETS ${rendo_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# It holds the default database password: not for every account (postinst gives it to the group
# rendo).
install(FILES config/rendo.ini DESTINATION ${RENDO_CONF_DIR} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ)
# The links stay links: they point at the system engine's files.
install(DIRECTORY "${rendo_engine_build_dir}/" DESTINATION ${RENDO_ENGINE_DIR})
# Empty and root's in the package; postinst gives it to the group rendo (setgid, with a default ACL
# that keeps the engine's files usable by the whole group).
install(DIRECTORY DESTINATION ${RENDO_LOCK_DIR}
  DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)

set(CPACK_PACKAGE_NAME ${RENDO_PACKAGE_NAME})
set(CPACK_PACKAGE_CONTACT "Syousei Rendo developers <rendo@syousei.example>")
foreach(page rendo-export rendo-demo rendo-wizard)
  if(page STREQUAL "rendo-wizard" AND NOT TARGET rendo-wizard)
    continue()
  endif()
  configure_file(packaging/man/${page}.1 ${CMAKE_BINARY_DIR}/packaging/${page}.1 @ONLY)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/packaging/${page}.1.gz
    COMMAND gzip -9nf -k ${page}.1
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/packaging
    DEPENDS ${CMAKE_BINARY_DIR}/packaging/${page}.1)
  list(APPEND rendo_packaging_files ${CMAKE_BINARY_DIR}/packaging/${page}.1.gz)
  install(FILES ${CMAKE_BINARY_DIR}/packaging/${page}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()

configure_file(packaging/changelog.in ${CMAKE_BINARY_DIR}/packaging/changelog @ONLY)
# A native package (a version without a Debian revision) names it changelog.gz.
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/packaging/changelog.gz
  COMMAND gzip -9nf -k changelog
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/packaging
  DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog)
list(APPEND rendo_packaging_files ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
# The compressed pages and changelog are made by the normal build, so that install finds them.
add_custom_target(rendo_packaging_files ALL DEPENDS ${rendo_packaging_files})
set(rendo_doc_dir ${CMAKE_INSTALL_DATADIR}/doc/${RENDO_PACKAGE_NAME})
install(FILES ${CMAKE_BINARY_DIR}/packaging/changelog.gz packaging/copyright DESTINATION ${rendo_doc_dir})

if(TARGET rendo-wizard)
  install(FILES apps/rendo-wizard/progress.png DESTINATION ${RENDO_DATA_DIR})
  install(FILES packaging/rendo-wizard.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES packaging/rendo-wizard.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
endif()

# The server's package: the file procedures where the Firebird server of Debian loads UDR modules.
install(TARGETS rendo_udr LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/firebird/3.0/plugins/udr COMPONENT server)
install(FILES packaging/server/file-roots.conf packaging/server/file-callers.conf
  DESTINATION ${RENDO_CONF_DIR} COMPONENT server)
configure_file(packaging/server/rendo-server ${CMAKE_BINARY_DIR}/packaging/server/rendo-server @ONLY)
install(PROGRAMS ${CMAKE_BINARY_DIR}/packaging/server/rendo-server DESTINATION ${CMAKE_INSTALL_SBINDIR} COMPONENT server)
install(FILES sql/system_server_procedures.sql DESTINATION ${CMAKE_INSTALL_DATADIR}/rendo-server COMPONENT server)
configure_file(packaging/server/rendo-server.8 ${CMAKE_BINARY_DIR}/packaging/server/rendo-server.8 @ONLY)
configure_file(packaging/server/changelog.in ${CMAKE_BINARY_DIR}/packaging/server/changelog @ONLY)
foreach(file rendo-server.8 changelog)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/packaging/server/${file}.gz
    COMMAND gzip -9nf -k ${file}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/packaging/server
    DEPENDS ${CMAKE_BINARY_DIR}/packaging/server/${file})
  list(APPEND rendo_server_packaging_files ${CMAKE_BINARY_DIR}/packaging/server/${file}.gz)
endforeach()
add_custom_target(rendo_server_packaging_files ALL DEPENDS ${rendo_server_packaging_files})
install(FILES ${CMAKE_BINARY_DIR}/packaging/server/rendo-server.8.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man8 COMPONENT server)
install(FILES ${CMAKE_BINARY_DIR}/packaging/server/changelog.gz packaging/copyright
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${RENDO_SERVER_PACKAGE_NAME} COMPONENT server)

set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL workstation server)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_WORKSTATION_PACKAGE_NAME ${RENDO_PACKAGE_NAME})
set(CPACK_DEBIAN_WORKSTATION_DESCRIPTION "depreciation schedules of the accounting data for the consolidated tax return
The linkage tool that runs beside the Orvane accounting package: it
reads one company's fixed-asset ledger from the package's Firebird
databases and writes the fiscal year's corporate-tax depreciation
schedules into the Shift_JIS intermediate XML file that the
consolidated corporate-tax return package imports.
.
rendo-wizard is the wizard an operator uses, rendo-export the same
export for scripts and batch work, and rendo-demo builds a stand-alone
demo environment. In client mode the data lives on an office server
that runs syousei-rendo-server.")
set(CPACK_DEBIAN_SERVER_PACKAGE_NAME ${RENDO_SERVER_PACKAGE_NAME})
set(CPACK_DEBIAN_SERVER_DESCRIPTION "office database server side of the depreciation linkage tool
The Firebird 3 server of an office whose workstations run the linkage
tool in client mode: the module of the file procedures that the
workstations call to check, make, copy and remove the data folders on
the server's disk, confined to the data roots of
/etc/rendo/file-roots.conf and to the callers of
/etc/rendo/file-callers.conf, their declarations for a system
database, and rendo-server, which sets the server up for the tool.")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Not found through the shared libraries: the embedded database engine is a plugin of the client
# library, and the demo's fonts are only drawn by the wizard. postinst sets the lock folder's ACL
# with setfacl.
set(CPACK_DEBIAN_WORKSTATION_PACKAGE_DEPENDS "firebird3.0-server-core, firebird3.0-common, adduser, acl")
# fcitx5 with its Qt 6 front end and a Japanese engine: Japanese typed into the wizard's fields.
set(CPACK_DEBIAN_WORKSTATION_PACKAGE_RECOMMENDS "fonts-ipafont-gothic, libxml2-utils, fcitx5, fcitx5-frontend-qt6, fcitx5-mozc | fcitx5-anthy")
set(CPACK_DEBIAN_WORKSTATION_PACKAGE_SUGGESTS ${RENDO_SERVER_PACKAGE_NAME})
file(WRITE ${CMAKE_BINARY_DIR}/packaging/conffiles "${RENDO_CONF_DIR}/rendo.ini\n")
set(CPACK_DEBIAN_WORKSTATION_PACKAGE_CONTROL_EXTRA ${CMAKE_BINARY_DIR}/packaging/conffiles
  ${PROJECT_SOURCE_DIR}/packaging/postinst ${PROJECT_SOURCE_DIR}/packaging/postrm)
# rendo-server runs isql-fb. The workstation package of 0.1 shipped the module itself.
set(CPACK_DEBIAN_SERVER_PACKAGE_DEPENDS "firebird3.0-server, firebird3.0-utils")
set(CPACK_DEBIAN_SERVER_PACKAGE_BREAKS "${RENDO_PACKAGE_NAME} (<< 0.2.0)")
set(CPACK_DEBIAN_SERVER_PACKAGE_REPLACES "${RENDO_PACKAGE_NAME} (<< 0.2.0)")
file(WRITE ${CMAKE_BINARY_DIR}/packaging/server/conffiles
  "${RENDO_CONF_DIR}/file-roots.conf\n${RENDO_CONF_DIR}/file-callers.conf\n")
set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_EXTRA ${CMAKE_BINARY_DIR}/packaging/server/conffiles
  ${PROJECT_SOURCE_DIR}/packaging/server/postinst ${PROJECT_SOURCE_DIR}/packaging/server/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
