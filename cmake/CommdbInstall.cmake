include(CMakePackageConfigHelpers)

if(TARGET commdb)
  install(TARGETS commdb EXPORT commdbTargets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/commdb)
  install(EXPORT commdbTargets NAMESPACE commdb:: DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/commdb)
  configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/commdbConfig.cmake.in
    ${PROJECT_BINARY_DIR}/commdbConfig.cmake INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/commdb)
  write_basic_package_version_file(${PROJECT_BINARY_DIR}/commdbConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)
  install(FILES ${PROJECT_BINARY_DIR}/commdbConfig.cmake ${PROJECT_BINARY_DIR}/commdbConfigVersion.cmake
    DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/commdb)

  # The pkg-config file is written at install time: only then is the prefix known.
  list(TRANSFORM ESNACCXX_INCLUDE_DIRS PREPEND "-isystem " OUTPUT_VARIABLE _commdb_system_cflags)
  list(JOIN _commdb_system_cflags " " _commdb_system_cflags)
  install(CODE "
    set(COMMDB_PC_SYSTEM_CFLAGS \"${_commdb_system_cflags}\")
    set(COMMDB_PC_TEMPLATE \"${PROJECT_SOURCE_DIR}/cmake/commdb.pc.in\")
    set(COMMDB_PC_OUTPUT \"${PROJECT_BINARY_DIR}/commdb.pc\")
    set(COMMDB_PC_LIBDIR \"${CMAKE_INSTALL_LIBDIR}\")
    set(COMMDB_PC_INCLUDEDIR \"${CMAKE_INSTALL_INCLUDEDIR}\")
    set(PROJECT_VERSION \"${PROJECT_VERSION}\")
    include(\"${PROJECT_SOURCE_DIR}/cmake/CommdbPkgConfig.cmake\")")
endif()
