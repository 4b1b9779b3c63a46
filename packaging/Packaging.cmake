# `cpack -G DEB` (in the build folder) makes a Debian package of what
# `cmake --install` installs; dpkg-shlibdeps works out its dependencies.
set(CPACK_PACKAGE_NAME tavelo)
set(CPACK_PACKAGE_VENDOR "Tavelo")
set(CPACK_PACKAGE_CONTACT "Tavelo developers <tavelo@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Clipboard history for texts and images")
set(CPACK_PACKAGE_DESCRIPTION
  "Tavelo keeps every copied text and image in a searchable history, finds
the text inside images with Tesseract, and puts any entry back on the
clipboard with one click, from its window, the tray or the command line.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The private libraries are found through the RPATH, as dpkg-shlibdeps needs.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS "${CMAKE_BINARY_DIR}/app")
# Beside the libraries: text recognition's language data ("ara+eng") and the
# SQLite driver that Qt loads at run time.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "tesseract-ocr-eng, tesseract-ocr-ara, libqt6sql6-sqlite")
# The window natively on Wayland; without it Qt runs it through XWayland.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland")
include(CPack)
