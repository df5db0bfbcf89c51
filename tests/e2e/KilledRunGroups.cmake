# A run killed in the middle of its commit and the next start that rolls it back; one suite per
# case, so that each runs in a prefix of its own and in parallel with the others.
add_e2e_program(setup_e2e_killed SOURCES KilledRunTest.cpp GROUPS KilledFirstInstallation KilledReinstall KilledReinstallMovedAside KilledRemoveAll)
