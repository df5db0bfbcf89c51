# Shared COM modules: the stand-in module comes from tools/comstandin.
set(OCX_SAVED_ARGS ${E2E_ARGS})
list(APPEND E2E_ARGS --comstandin=$<TARGET_FILE:comstandin>)
add_e2e_program(setup_e2e_ocx SOURCES OcxTest.cpp GROUPS SharedModules SharedModuleFaults)
set(E2E_ARGS ${OCX_SAVED_ARGS})
add_dependencies(setup_e2e_ocx comstandin)
