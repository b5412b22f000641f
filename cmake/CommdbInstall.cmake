include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

if(TARGET commdb)
  install(TARGETS commdb EXPORT commdbTargets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
    INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/commdb)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/commdb)
  install(EXPORT commdbTargets NAMESPACE commdb:: DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/commdb)
  configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/commdbConfig.cmake.in
    ${PROJECT_BINARY_DIR}/commdbConfig.cmake INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/commdb)
  write_basic_package_version_file(${PROJECT_BINARY_DIR}/commdbConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)
  install(FILES ${PROJECT_BINARY_DIR}/commdbConfig.cmake ${PROJECT_BINARY_DIR}/commdbConfigVersion.cmake
    DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/commdb)
endif()
