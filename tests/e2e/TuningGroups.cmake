# The network and reader tuning of a first installation, and the destination's rights for
# everyone: registry values, the load-order group, the log and the messages.
add_e2e_program(setup_e2e_tuning SOURCES TuningTest.cpp GROUPS Tuning)
