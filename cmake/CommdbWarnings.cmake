# Warnings and sanitizers travel on one INTERFACE target, linked PRIVATE by
# every target of ours so that nothing leaks into a consumer's flags.
add_library(commdb_warnings INTERFACE)
target_compile_options(commdb_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wnon-virtual-dtor
  -Woverloaded-virtual -Wformat=2)
# Source positions in log lines (__FILE__) name files relative to the source
# tree, not where the build machine kept it.
target_compile_options(commdb_warnings INTERFACE
  -fmacro-prefix-map=${PROJECT_SOURCE_DIR}/=)
if(COMMDB_WERROR)
  target_compile_options(commdb_warnings INTERFACE -Werror)
endif()

if(COMMDB_SANITIZERS)
  set(_commdb_san "-fsanitize=${COMMDB_SANITIZERS}")
  target_compile_options(commdb_warnings INTERFACE ${_commdb_san} -fno-omit-frame-pointer
    -fno-sanitize-recover=all)
  target_link_options(commdb_warnings INTERFACE ${_commdb_san})
  # Sanitized objects end up in static archives that other targets link, so the
  # whole build, not only our targets, must carry the runtime.
  add_compile_options(${_commdb_san} -fno-omit-frame-pointer)
  add_link_options(${_commdb_san})
endif()
