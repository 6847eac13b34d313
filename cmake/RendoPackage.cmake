# Installation layout and the Debian package (cpack -G DEB; scripts/package.sh builds it).
#   /usr/bin                      the programs
#   /etc/rendo/rendo.ini          the tool's settings (a conffile); the installed program folder
#   /usr/share/rendo              files the programs ship (the progress animation)
#   /usr/lib/<arch>/rendo/firebird  the embedded database engine's settings of the tool
#   /var/lib/rendo/lock           the machine's one lock folder of the embedded engines (group rendo)
#   /usr/share/man/man1           manual pages
#   /usr/share/applications, /usr/share/icons/hicolor   the wizard's desktop entry and icon
include(GNUInstallDirs)

set(RENDO_PACKAGE_NAME syousei-rendo)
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

# The server-side procedures, when the build makes them: where the Firebird server of Debian
# loads UDR plugins from.
if(TARGET rendo_udr)
  install(TARGETS rendo_udr LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/firebird/3.0/plugins/udr)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "depreciation schedules of the accounting data for the consolidated tax return")
set(CPACK_PACKAGE_DESCRIPTION "The linkage tool that runs beside the Orvane accounting package: it
reads one company's fixed-asset ledger from the package's Firebird
databases and writes the fiscal year's corporate-tax depreciation
schedules into the Shift_JIS intermediate XML file that the
consolidated corporate-tax return package imports.
.
rendo-wizard is the wizard an operator uses, rendo-export the same
export for scripts and batch work, and rendo-demo builds a stand-alone
demo environment.")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Not found through the shared libraries: the embedded database engine is a plugin of the client
# library, and the demo's fonts are only drawn by the wizard. postinst sets the lock folder's ACL
# with setfacl.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "firebird3.0-server-core, firebird3.0-common, adduser, acl")
# fcitx5 with its Qt 6 front end and a Japanese engine: Japanese typed into the wizard's fields.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-ipafont-gothic, libxml2-utils, fcitx5, fcitx5-frontend-qt6, fcitx5-mozc | fcitx5-anthy")
file(WRITE ${CMAKE_BINARY_DIR}/packaging/conffiles "${RENDO_CONF_DIR}/rendo.ini\n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_BINARY_DIR}/packaging/conffiles
  ${PROJECT_SOURCE_DIR}/packaging/postinst ${PROJECT_SOURCE_DIR}/packaging/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
