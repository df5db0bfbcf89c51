# Failed runs and runs that meet the product in a state of another's making.
add_e2e_program(setup_e2e_hardening SOURCES HardeningTest.cpp GROUPS SafeRollback MaintenanceRoad FailedRemoval)

# A full disk needs a drive of its own: the prefix runner mounts a small one as S:.
add_test(NAME e2e_FullDisk
         COMMAND ${CMAKE_COMMAND} -E env SMALL_DRIVE_KB=4096
                 ${WINE_RUN} ${WINE_TEMPLATE_DIR} ${WINE_PREFIX_ROOT}/e2e_FullDisk
                 $<TARGET_FILE:setup_e2e_hardening> ${E2E_ARGS} --gtest_filter=FullDisk.*)
set_tests_properties(e2e_FullDisk PROPERTIES TIMEOUT 600)
