# The product's entry in Programs and Features, read back from the prefix's registry.
add_e2e_program(setup_e2e_uninstall_entry SOURCES UninstallEntryTest.cpp GROUPS UninstallEntry)
