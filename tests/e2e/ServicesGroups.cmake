# The components' services against the prefix's service manager; the service program is the
# stand-in from tools/servicestandin.
set(SERVICES_SAVED_ARGS ${E2E_ARGS})
list(APPEND E2E_ARGS --servicestandin=$<TARGET_FILE:servicestandin>)
add_e2e_program(setup_e2e_services SOURCES ServicesTest.cpp GROUPS Services ServiceProbeRun)
set(E2E_ARGS ${SERVICES_SAVED_ARGS})
add_dependencies(setup_e2e_services servicestandin)
