# Unattended runs (-q): nothing is shown, every question is answered by its default button and logged.
add_e2e_program(setup_e2e_unattended SOURCES UnattendedTest.cpp GROUPS Unattended)
