# What cmake --install puts under the prefix, and the Debian package cpack -G DEB makes of it.
#   lib/tmall-desktop/   the program folder: the executable, skin.jss, cat.txt, and in modules/ its HTTP
#                        and window modules
#   bin/tmall-desktop    a link to the executable (the program folder stays the real one's folder)
#   bin/skinpack, bin/cat-harvest, the desktop entry, the icons, the metainfo, the manual pages
#   share/doc/tmall-desktop/copyright and changelog.gz
include(GNUInstallDirs)

set(TM_PROGRAM_DIR lib/tmall-desktop)  # this literal path, not the multiarch library folder
install(TARGETS tmall-desktop RUNTIME DESTINATION ${TM_PROGRAM_DIR})
install(TARGETS tmall-desktop-http tmall-desktop-window LIBRARY DESTINATION ${TM_PROGRAM_DIR}/modules)
install(FILES ${TM_DEFAULT_SKIN} ${CMAKE_BINARY_DIR}/cat.txt DESTINATION ${TM_PROGRAM_DIR})
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/install)
file(CREATE_LINK ../${TM_PROGRAM_DIR}/tmall-desktop ${CMAKE_BINARY_DIR}/install/tmall-desktop SYMBOLIC)
install(FILES ${CMAKE_BINARY_DIR}/install/tmall-desktop DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS skinpack cat-harvest RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

install(FILES ${TM_DESKTOP_FILE} DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${TM_METAINFO_FILE} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${TM_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${TM_COPYRIGHT_FILE} ${TM_CHANGELOG} DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tmall-desktop)
foreach(size 16 24 32 48 64 128 256)
  install(FILES ${CMAKE_SOURCE_DIR}/resources/app/icons/icon-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME ${TM_APP_ID}.png)
endforeach()

# The Debian package: tmall-desktop_VERSION_ARCH.deb, its dependencies read from the binaries.
set(CPACK_PACKAGE_NAME tmall-desktop)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${TM_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop shopping client for the Tmall online mall")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION web)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Every text it shows is Chinese.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-wqy-zenhei | fonts-noto-cjk")
set(CPACK_PACKAGE_DESCRIPTION "One skinned window around an embedded web browser that shows the Tmall online
mall, with a toolbar, a product search by category, a brand and shop search
and a status line. Every text it shows is in Simplified Chinese.")
include(CPack)
