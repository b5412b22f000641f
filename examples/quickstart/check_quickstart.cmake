# cmake -DQUICKSTART=<program> -DDIR=<scratch directory> [-DPOSTGRESQL=ON] -P check_quickstart.cmake
# Runs the quickstart on a fresh sample and checks that it succeeds and prints
# the device table, the map tree, a resource's attributes and the zone line.
# With POSTGRESQL the sample goes into a new database of the test cluster
# (COMMDB_TEST_PG_*), read as a new reader role over TCP with its password file.
set(args "${DIR}")
if(POSTGRESQL)
  if("$ENV{COMMDB_TEST_PG_HOST}" STREQUAL "" OR "$ENV{COMMDB_TEST_PG_PORT}" STREQUAL "")
    if("$ENV{COMMDB_TEST_REQUIRE_PG}" STREQUAL "1")
      message(FATAL_ERROR "PostgreSQL is required but COMMDB_TEST_PG_HOST/PORT are not set")
    endif()
    message("quickstart check skipped: no test PostgreSQL")
    return()
  endif()
  string(RANDOM LENGTH 8 ALPHABET "abcdefghijklmnopqrstuvwxyz0123456789" suffix)
  set(args --postgresql "$ENV{COMMDB_TEST_PG_HOST}:$ENV{COMMDB_TEST_PG_PORT}"
      "commdb_qs_${suffix}" "$ENV{COMMDB_TEST_PG_USER}" --reader "commdb_qs_reader_${suffix}"
      --reader-service "127.0.0.1:$ENV{COMMDB_TEST_PG_PORT}" "${DIR}")
endif()
file(REMOVE_RECURSE "${DIR}")
execute_process(COMMAND "${QUICKSTART}" ${args} RESULT_VARIABLE rc OUTPUT_VARIABLE out
                ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "quickstart exited with ${rc}:\n${out}\n${err}")
endif()
set(expected
    "\n1           core-rtr-01    192.0.2.1        02:1a:2b:3c:4d:01"
    "\nS1  Network\n    S2  North site\n        - NE=1  core-rtr-01  device 1  192.0.2.1\n"
    "\n    S3  South site\n        - NE=5  spare-rtr-05  device 5\n        S4  Rack 4  \\(container\\)\n            - NE=3  edge-rtr-03"
    "\nResource 1001 \\(GetResByIID, every attribute\\): NE=1, 11 attribute definitions\n"
    "\n    1  IP address: 192.0.2.1\n"
    "\n    30  Label: core-rtr-01\n"
    "\n    62  City: Uppsala\n"
    "Device 1's zone \\(GetZoneInfo\\): CET, UTC\\+01:00"
    "\nNow \\(UTCTimeToLocalTimeByDevID\\): [0-9-]+ [0-9:]+ UTC is [0-9-]+ [0-9:]+ on device 1\n")
if(POSTGRESQL)
  list(APPEND expected "\nRead as: +role commdb_qs_reader_[a-z0-9]+ from 127.0.0.1:"
       "\nA write as commdb_qs_reader_[a-z0-9]+ is refused \\([^)]*permission denied")
endif()
foreach(pattern IN LISTS expected)
  if(NOT out MATCHES "${pattern}")
    message(FATAL_ERROR "quickstart output lacks \"${pattern}\":\n${out}")
  endif()
endforeach()
if(POSTGRESQL)
  file(READ "${DIR}/commdb.json" config)
  string(JSON password_file GET "${config}" norv common dbserver zemdb passwordFile)
  execute_process(COMMAND stat -c %a "${password_file}" OUTPUT_VARIABLE mode
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT mode STREQUAL "600")
    message(FATAL_ERROR "the password file ${password_file} has mode ${mode}, not 600")
  endif()
endif()
file(REMOVE_RECURSE "${DIR}")
