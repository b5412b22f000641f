# Writes and installs commdb.pc. Runs at install time, where
# CMAKE_INSTALL_PREFIX is the prefix actually installed into (cmake --install
# --prefix), so the file names the library where it is. Set before it runs:
# COMMDB_PC_TEMPLATE, COMMDB_PC_OUTPUT, PROJECT_VERSION, and COMMDB_PC_LIBDIR
# and COMMDB_PC_INCLUDEDIR as GNUInstallDirs gives them (relative or absolute).
set(COMMDB_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
foreach(_dir LIBDIR INCLUDEDIR)
  set(_given "${COMMDB_PC_${_dir}}")
  if(IS_ABSOLUTE "${_given}")
    set(_full_${_dir} "${_given}")
  else()
    set(COMMDB_PC_${_dir} "\${prefix}/${_given}")
    set(_full_${_dir} "${CMAKE_INSTALL_PREFIX}/${_given}")
  endif()
endforeach()
configure_file("${COMMDB_PC_TEMPLATE}" "${COMMDB_PC_OUTPUT}" @ONLY)
# file(INSTALL) adds DESTDIR and records the file in the install manifest.
file(INSTALL "${COMMDB_PC_OUTPUT}" DESTINATION "${_full_LIBDIR}/pkgconfig")
