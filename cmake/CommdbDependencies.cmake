# Every dependency is a Debian package (scripts/setup installs them).
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
find_package(spdlog REQUIRED)
pkg_check_modules(SQLITE3 REQUIRED IMPORTED_TARGET sqlite3)
pkg_check_modules(ACE REQUIRED IMPORTED_TARGET ACE)
pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)
if(COMMDB_WITH_POSTGRESQL)
  pkg_check_modules(LIBPQ REQUIRED IMPORTED_TARGET libpq)
endif()
if(COMMDB_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()
if(COMMDB_BUILD_BENCHMARKS)
  find_package(benchmark REQUIRED)
endif()

find_program(ESNACC_EXECUTABLE esnacc REQUIRED)
# The ASN.1 runtime: the generated record headers include its headers, so it is
# part of the installed interface too (commdbConfig.cmake and commdb.pc find it
# the same way).
pkg_check_modules(ESNACCXX REQUIRED IMPORTED_TARGET libesnaccxx)
