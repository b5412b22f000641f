# cmake -DQUICKSTART=<program> -DDIR=<scratch directory> -P check_quickstart.cmake
# Runs the quickstart on a fresh sample and checks that it succeeds and prints
# the device table, the map tree and the zone line.
file(REMOVE_RECURSE "${DIR}")
execute_process(COMMAND "${QUICKSTART}" "${DIR}" RESULT_VARIABLE rc OUTPUT_VARIABLE out
                ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "quickstart exited with ${rc}:\n${out}\n${err}")
endif()
foreach(expected
    "\n1           core-rtr-01    192.0.2.1        02:1a:2b:3c:4d:01"
    "\nS1  Network\n    S2  North site\n        - NE=1  core-rtr-01  device 1  192.0.2.1\n"
    "\n    S3  South site\n        - NE=5  spare-rtr-05  device 5\n        S4  Rack 4  \\(container\\)\n            - NE=3  edge-rtr-03"
    "Device 1's zone \\(GetZoneInfo\\): CET, UTC\\+01:00"
    "\nNow \\(UTCTimeToLocalTimeByDevID\\): [0-9-]+ [0-9:]+ UTC is [0-9-]+ [0-9:]+ on device 1\n")
  if(NOT out MATCHES "${expected}")
    message(FATAL_ERROR "quickstart output lacks \"${expected}\":\n${out}")
  endif()
endforeach()
file(REMOVE_RECURSE "${DIR}")
