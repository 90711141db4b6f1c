# cmake --install: the engine library, its public headers under
# include/qel, the data under share/qel/data, a CMake package
# (find_package(qel) gives qel::qelengine) and qel.pc for pkg-config; the
# demo (bin/qel-demo), qel-import and the examples' sources. The packages
# (scripts/package_linux.sh) are made from the same rules.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

install(TARGETS qelengine EXPORT qelTargets ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})

# Public headers keep their folders; the helpers private to one subsystem
# stay behind.
foreach(dir ${QEL_ENGINE_DIRS})
  file(GLOB headers ${CMAKE_CURRENT_SOURCE_DIR}/src/${dir}/*.h)
  list(FILTER headers EXCLUDE REGEX "(_internal|_local|image_decoders|gui_draw|message_box|pointer_warp)\\.h$")
  install(FILES ${headers} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/qel/${dir})
endforeach()
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/src/qel.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/qel)

# The data: what every application of the engine reads at run time (the
# renderer's materials, the standard shaders, the light-proxy sphere, the
# GUI skin) and the demo's content (models, textures, materials, the
# impact sound), which the demo and the examples use.
set(QEL_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/qel/data)
install(DIRECTORY ${QEL_DATA_DIR}/ DESTINATION ${QEL_INSTALL_DATADIR})

# The demo, run by bin/qel-demo from a working directory of its own (it
# reads qel_conf.txt and data/ from there), and the model importer: each
# when it has been built (an install after building only the library
# leaves them out).
if(QEL_BUILD_DEMO)
  install(TARGETS qel RUNTIME DESTINATION ${CMAKE_INSTALL_LIBDIR}/qel OPTIONAL)
  install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/qel_conf.txt DESTINATION ${CMAKE_INSTALL_DATADIR}/qel)
  configure_file(${CMAKE_CURRENT_SOURCE_DIR}/cmake/qel-demo.in ${CMAKE_CURRENT_BINARY_DIR}/qel-demo @ONLY)
  install(PROGRAMS ${CMAKE_CURRENT_BINARY_DIR}/qel-demo DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
if(QEL_BUILD_TOOLS)
  install(TARGETS qel-import RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} OPTIONAL)
endif()
# The examples' sources, to build against the installed engine.
install(DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/examples/ DESTINATION ${CMAKE_INSTALL_DATADIR}/qel/examples)

install(EXPORT qelTargets NAMESPACE qel:: DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/qel)
configure_package_config_file(${CMAKE_CURRENT_SOURCE_DIR}/cmake/qelConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/qelConfig.cmake
  INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/qel
  PATH_VARS QEL_INSTALL_DATADIR)
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/qelConfigVersion.cmake COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/qelConfig.cmake ${CMAKE_CURRENT_BINARY_DIR}/qelConfigVersion.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/qel)

# The prefix as seen from the .pc file's folder, however deep the library
# folder is (lib, or lib/x86_64-linux-gnu).
file(RELATIVE_PATH QEL_PC_PREFIX ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
string(REGEX REPLACE "/$" "" QEL_PC_PREFIX "${QEL_PC_PREFIX}")
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/cmake/qel.pc.in ${CMAKE_CURRENT_BINARY_DIR}/qel.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/qel.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
include(${CMAKE_CURRENT_LIST_DIR}/package.cmake)
