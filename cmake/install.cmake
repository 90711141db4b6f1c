# cmake --install: the engine library, its public headers under
# include/qel, the engine's own data under share/qel/data, a CMake package
# (find_package(qel) gives qel::qelengine) and qel.pc for pkg-config.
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

# What every application of the engine reads at run time.
set(QEL_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/qel/data)
install(DIRECTORY ${QEL_DATA_DIR}/materials/engine_materials DESTINATION ${QEL_INSTALL_DATADIR}/materials)
install(DIRECTORY ${QEL_DATA_DIR}/shaders DESTINATION ${QEL_INSTALL_DATADIR})
install(FILES ${QEL_DATA_DIR}/meshes/sphere.qmdl DESTINATION ${QEL_INSTALL_DATADIR}/meshes)
install(DIRECTORY ${QEL_DATA_DIR}/textures/gui DESTINATION ${QEL_INSTALL_DATADIR}/textures)

install(EXPORT qelTargets NAMESPACE qel:: DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/qel)
configure_package_config_file(${CMAKE_CURRENT_SOURCE_DIR}/cmake/qelConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/qelConfig.cmake
  INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/qel
  PATH_VARS QEL_INSTALL_DATADIR)
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/qelConfigVersion.cmake COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/qelConfig.cmake ${CMAKE_CURRENT_BINARY_DIR}/qelConfigVersion.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/qel)

configure_file(${CMAKE_CURRENT_SOURCE_DIR}/cmake/qel.pc.in ${CMAKE_CURRENT_BINARY_DIR}/qel.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/qel.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
