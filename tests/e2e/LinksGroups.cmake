# Shortcuts of the product's link groups: created, recorded, read back through the shell and
# removed with their component or the product.
add_e2e_program(setup_e2e_links SOURCES LinksTest.cpp GROUPS ShellLinks)
target_link_libraries(setup_e2e_links PRIVATE ole32 uuid shell32)
