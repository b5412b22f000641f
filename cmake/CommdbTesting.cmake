include(GoogleTest)

# commdb_test(<name> SOURCES ... [LIBS ...] [ENV ...] [BACKENDS] [LABELS ...])
#
# Builds one GoogleTest program. With BACKENDS it is registered twice, once per
# database backend: COMMDB_TEST_BACKEND=sqlite and =postgresql (the PostgreSQL
# run needs the server that scripts/test starts; see tests/README.md).
function(commdb_test name)
  cmake_parse_arguments(T "BACKENDS" "TIMEOUT" "SOURCES;LIBS;ENV;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main commdb_warnings)
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  if(T_BACKENDS)
    set(_backends sqlite)
    if(COMMDB_WITH_POSTGRESQL)
      list(APPEND _backends postgresql)
    endif()
    foreach(b IN LISTS _backends)
      add_test(NAME ${name}.${b} COMMAND ${name})
      set_tests_properties(${name}.${b} PROPERTIES
        ENVIRONMENT "COMMDB_TEST_BACKEND=${b};${T_ENV}"
        LABELS "${b};${T_LABELS}" TIMEOUT ${T_TIMEOUT})
    endforeach()
  else()
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT})
    if(T_ENV)
      set_tests_properties(${name} PROPERTIES ENVIRONMENT "${T_ENV}")
    endif()
    if(T_LABELS)
      set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}")
    endif()
  endif()
endfunction()
