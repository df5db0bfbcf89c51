# The wizard of a first installation driven page by page: the sample's key store, a stand-in for
# the program the shell opens a readme with (tools/rediststandin), and the key store's format to
# read the user's entry back.
set(WIZARD_SAVED_ARGS ${E2E_ARGS})
list(APPEND E2E_ARGS --rediststandin=$<TARGET_FILE:rediststandin> --sample=${CMAKE_SOURCE_DIR}/sample)
add_e2e_program(setup_e2e_wizard SOURCES WizardTest.cpp GROUPS Wizard WizardCancel WizardInput)
target_link_libraries(setup_e2e_wizard PRIVATE setup_keystore ole32 version)
add_dependencies(setup_e2e_wizard rediststandin)
set(E2E_ARGS ${WIZARD_SAVED_ARGS})
