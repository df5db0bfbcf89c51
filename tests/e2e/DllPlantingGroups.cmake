# DLLs planted beside setup.exe: the stand-in DLL and the program that shows the loader of the
# run prefers such DLLs come from tools/planted.
set(DLLPLANTING_SAVED_ARGS ${E2E_ARGS})
list(APPEND E2E_ARGS --planted=$<TARGET_FILE:planted> --plantprobe=$<TARGET_FILE:plantprobe>)
add_e2e_program(setup_e2e_dllplanting SOURCES DllPlantingTest.cpp GROUPS DllPlanting)
set(E2E_ARGS ${DLLPLANTING_SAVED_ARGS})
add_dependencies(setup_e2e_dllplanting planted plantprobe)
