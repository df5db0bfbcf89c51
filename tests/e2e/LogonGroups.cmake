# The logon chain: what setup.exe does with GinaDLL and PrevGina on installation, removal and a
# failed run, and the question about another program's GINA at start. The loader stand-in is
# installed under the loader's name.
set(LOGON_SAVED_E2E_ARGS ${E2E_ARGS})
list(APPEND E2E_ARGS --loader=$<TARGET_FILE:loginstandin>)
add_e2e_program(setup_e2e_logon SOURCES LogonTest.cpp GROUPS LogonChain LogonRollback LogonStartup)
add_dependencies(setup_e2e_logon loginstandin)
set(E2E_ARGS ${LOGON_SAVED_E2E_ARGS})
