# The Debian package (cmake --build build --target package):
# build/tarnwick_<version>_<arch>.deb, its run-time dependencies computed
# from the executables by dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarnwick)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${TARNWICK_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "screen capture from the notification area")
# The control file's long description, in lines of at most 80 columns.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
       "Tarnwick lives in the notification area of an X11 desktop and captures the"
       "whole screen (Print Screen), a rectangle that follows the mouse, or the active"
       "window (Scroll Lock) into JPEG or BMP files named by time and date."
       "Captures can be uploaded to an image host, with the link copied to the"
       "clipboard, and a command line makes captures from scripts and key bindings.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                                WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${TARNWICK_HOME_PAGE})
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Qt loads its Wayland platform plugin at run time, and the program loads
# libpng when it first puts a picture on the clipboard, so dpkg-shlibdeps
# sees neither; without the plugin the program cannot start on Wayland. The rest are used
# when present: captures and the clipboard on Wayland, the system's
# authorities for HTTPS uploads.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-wayland, libpng16-16")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "grim, wl-clipboard, xdg-desktop-portal, ca-certificates")
# The pictures folder comes from xdg-user-dirs' file; the receiver runs on PHP.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "xdg-user-dirs, php-cli, nginx, php-fpm")
include(CPack)
