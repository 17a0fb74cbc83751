# Installed layout: the library, the public headers, a CMake package
# (find_package(PXCore) gives PXCore::pxcore) and pxcore.pc.
include(CMakePackageConfigHelpers)

install(TARGETS pxcore EXPORT PXCoreTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY include/PXCore DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(EXPORT PXCoreTargets
  NAMESPACE PXCore::
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/PXCore)

configure_package_config_file(cmake/PXCoreConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/PXCoreConfig.cmake
  INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/PXCore)
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/PXCoreConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES
  ${CMAKE_CURRENT_BINARY_DIR}/PXCoreConfig.cmake
  ${CMAKE_CURRENT_BINARY_DIR}/PXCoreConfigVersion.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/PXCore)

configure_file(cmake/pxcore.pc.in ${CMAKE_CURRENT_BINARY_DIR}/pxcore.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/pxcore.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
