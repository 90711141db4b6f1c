# CPack: the Linux packages that scripts/package_linux.sh makes from the
# install rules, a tarball to unpack anywhere and a Debian package for /usr.
#   qel-<version>-linux-x86_64.tar.gz   bin/ include/ lib/ share/ under one folder
#   qel_<version>_amd64.deb             the same under /usr
set(CPACK_PACKAGE_NAME qel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "QEL engine")
set(CPACK_PACKAGE_CONTACT "QEL engine developers <qel-engine@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "QEL engine: a small real-time 3D engine with its demo and SDK")
set(CPACK_PACKAGE_DESCRIPTION "The demonstration program (qel-demo), the static engine library with its
headers, CMake package and pkg-config file, the model importer qel-import, the
engine's data and the examples' sources.")
set(CPACK_PACKAGE_FILE_NAME qel-${PROJECT_VERSION}-linux-x86_64)
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_IGNORE_FILES "/build" "/dist" "/\\\\.git")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
# The run-time libraries that the demo and qel-import link, found by
# dpkg-shlibdeps; an application built on the static library needs the
# development packages, which are recommended.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "g++, cmake, pkg-config, libsdl2-dev, libx11-dev, libgl-dev, libdevil-dev, libpng-dev, libjpeg62-turbo-dev, libgif-dev, libopenal-dev, libvorbis-dev, libbullet-dev")

# The tarball unpacks into its own folder; the Debian package installs
# under /usr (cmake/package_prefix.cmake, read for each generator).
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/package_prefix.cmake)
include(CPack)
