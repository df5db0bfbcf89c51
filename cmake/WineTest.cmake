# Every test runs under Wine, each in a fresh prefix copied from one template.
set(WINE_TEMPLATE_DIR "${CMAKE_SOURCE_DIR}/build/wine-template" CACHE PATH "Template Wine prefix shared by all test runs")
set(WINE_PREFIX_ROOT "${CMAKE_BINARY_DIR}/wine-prefixes" CACHE PATH "Where fresh per-test prefixes are made")
set(WINE_RUN "${CMAKE_SOURCE_DIR}/tests/wine/run-in-prefix.sh")

# add_wine_test(<name> <target> [args...]): runs the target's executable in its own prefix.
function(add_wine_test name target)
  add_test(NAME ${name}
           COMMAND ${WINE_RUN} "${WINE_TEMPLATE_DIR}" "${WINE_PREFIX_ROOT}/${name}" $<TARGET_FILE:${target}> ${ARGN})
  set_tests_properties(${name} PROPERTIES TIMEOUT 600)
endfunction()
