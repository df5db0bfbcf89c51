# A reinstallation's backups over plain files and versioned libraries, newer ones among them
# (the two builds of one library come from the queue tests' fixtures); the system libraries a
# silent run binds.
set(BACKUPS_SAVED_ARGS ${E2E_ARGS})
list(APPEND E2E_ARGS --version1=$<TARGET_FILE:eq_version1> --version2=$<TARGET_FILE:eq_version2>)
add_e2e_program(setup_e2e_backups SOURCES ReinstallBackupsTest.cpp BoundLibrariesTest.cpp GROUPS ReinstallBackups BoundLibraries)
set(E2E_ARGS ${BACKUPS_SAVED_ARGS})
add_dependencies(setup_e2e_backups eq_version1 eq_version2)
target_link_libraries(setup_e2e_backups PRIVATE shell32)
