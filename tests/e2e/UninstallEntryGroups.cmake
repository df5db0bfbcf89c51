# The product's entry in Programs and Features, read back from the prefix's registry.
# The killed-run tests run the entry's step in their own process: they link the program's layers.
add_e2e_program(setup_e2e_uninstall_entry SOURCES UninstallEntryTest.cpp GROUPS UninstallEntry KilledUninstallEntry)
target_link_libraries(setup_e2e_uninstall_entry PRIVATE setupcore setupresources)
