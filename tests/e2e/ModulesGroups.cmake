# The product's own modules run with their switches and the add-on files beside the
# distribution; the module programs are the stand-in from tools/modulestandin.
set(MODULES_SAVED_ARGS ${E2E_ARGS})
list(APPEND E2E_ARGS --modulestandin=$<TARGET_FILE:modulestandin>)
add_e2e_program(setup_e2e_modules SOURCES ModulesTest.cpp GROUPS Modules AddOnFiles)
set(E2E_ARGS ${MODULES_SAVED_ARGS})
add_dependencies(setup_e2e_modules modulestandin)
