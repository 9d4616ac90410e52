# The Debian package of Lumora (scripts/package.sh builds it): CPack's DEB generator,
# Depends from dpkg-shlibdeps, stripped programs, section games. Its version, and so the
# file's name (lumora_VERSION_ARCH.deb), is the CMake project's.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lumora)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Lumora developers")
set(CPACK_PACKAGE_CONTACT "Lumora maintainers <maintainers@lumora.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "six glowing comets trailing across a dark window")
# The extended description below the summary; CPack indents it and marks the blank
# line between the paragraphs.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Lumora is a small real-time animation made to be watched: six comets travel
on black along smooth, endlessly joined curves, each leaving a fading trail of
additively blended glowing dots. Space stops and restarts them; Escape or
closing the window ends it. It runs on X11 and natively on Wayland.

The package also holds lumora-saver, the same animation as a screensaver for
xscreensaver and MATE's screensaver or full screen at any resolution, and
lumora-render, which draws it without a window: PNG pictures, a video stream
for an encoder, and CSV traces.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://lumora.org/")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# SDL draws the window's title bar with libdecor's plugin where the compositor does not
# (Weston, GNOME's); Debian only recommends the plugin, and installs often skip those.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libdecor-0-plugin-1-cairo")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_LUMORA_STRIP ${CMAKE_STRIP})
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/PackageStrip.cmake)
# Only what the install rules name; the package is installed below /usr.
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_SOURCE_IGNORE_FILES "/build.*/;/\\\\.git/")
include(CPack)
