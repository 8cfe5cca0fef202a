# What `cmake --install build --prefix DIR` puts under DIR, and the Debian package made of it
# (`cpack -G DEB` in the build folder; scripts/package.sh). Only the application is installed,
# with its web engine part (WebEngine/CMakeLists.txt), desktop entry, icons and AppStream
# metadata; its resources are built into the binary. The stand-ins under tools/ are test and development tooling and stay in the build
# folder.
include(GNUInstallDirs)

# Installing copies what is built and builds nothing itself: the package is made from the
# tree the tests ran on, and scripts/package.sh builds only the application first.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(QUORVEL_PACKAGE_MAINTAINER "The Quorvel developers <developers@quorvel.invalid>" CACHE STRING
  "Maintainer named in the Debian package")

set(packaging ${QUORVEL_ROOT}/packaging)
set(packaging_out ${CMAKE_BINARY_DIR}/packaging)

install(FILES ${packaging}/quorvel-desktop.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
configure_file(${packaging}/com.quorvel.desktop.metainfo.xml ${packaging_out}/com.quorvel.desktop.metainfo.xml @ONLY)
install(FILES ${packaging_out}/com.quorvel.desktop.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size 16 22 24 32 48 64 128 256 512)
  install(FILES ${QUORVEL_ROOT}/Resources/AppIcon/hicolor/${size}x${size}/apps/quorvel-desktop.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES ${QUORVEL_ROOT}/Resources/AppIcon/quorvel-desktop.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# The manual page, and the copyright and changelog files a Debian package carries; gzip -n
# keeps no time stamp in them.
foreach(page changelog quorvel-desktop.1)
  configure_file(${packaging}/${page} ${packaging_out}/${page} @ONLY)
  execute_process(COMMAND gzip -9 -n -c ${packaging_out}/${page} OUTPUT_FILE ${packaging_out}/${page}.gz
    COMMAND_ERROR_IS_FATAL ANY)
endforeach()
install(FILES ${packaging_out}/quorvel-desktop.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${packaging}/copyright ${packaging_out}/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quorvel-desktop)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorvel-desktop)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Quorvel")
set(CPACK_PACKAGE_CONTACT ${QUORVEL_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop window onto coding-agent sessions")
set(CPACK_PACKAGE_DESCRIPTION "Quorvel shows the coding-agent sessions (Claude Code, Codex, a plain
shell) that the Quorvel background service runs in project folders, on this
computer and on computers paired with it: their activity, live terminals,
plans and git changes, their questions to answer and the prompts to send.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The libraries the binary links come from dpkg-shlibdeps (the browser's helper process
# comes with its library); what it loads at run time is named here: the browser's data, the
# speech model, the keychain's library.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6webengine6-data, pocketsphinx-en-us, libsecret-1-0")
# Mail drafts and opening links (xdg-utils), TIFF and WebP pictures, the terminal's wide characters.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, qt6-image-formats-plugins, fonts-droid-fallback")
include(CPack)
