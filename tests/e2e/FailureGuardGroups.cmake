# The installation's failure guard: setup.exe end to end, and the sequence driven directly where no
# silent run reaches (an identified key-store user, a platform call that fails without a code).
add_e2e_program(setup_e2e_guard SOURCES FailureGuardTest.cpp GROUPS FailureGuard)
add_dependencies(setup_e2e_guard mkstore)
target_compile_definitions(setup_e2e_guard PRIVATE E2E_GUARD_MKSTORE="$<TARGET_FILE:mkstore>")

# The sequence itself with the product's code linked in; the message boxes of a rollback are
# answered by the queue tests' answerer. Named with the e2e groups, whose guard it completes.
add_executable(setup_guard_sequence_tests FailureGuardSequenceTest.cpp
               ${CMAKE_SOURCE_DIR}/tests/engine_queue/MessageBoxAnswerer.cpp)
target_include_directories(setup_guard_sequence_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests/engine_queue)
target_link_libraries(setup_guard_sequence_tests PRIVATE setupcore setupresources e2esupport gtest_main gtest)
add_dependencies(setup_guard_sequence_tests mkstore testdriver)
target_compile_definitions(setup_guard_sequence_tests PRIVATE E2E_GUARD_MKSTORE="$<TARGET_FILE:mkstore>")
add_wine_test(e2e_FailureGuardSequence setup_guard_sequence_tests)
