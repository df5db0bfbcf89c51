# External programs: the stand-in package from tools/rediststandin, run from the distribution's
# "redist" folder and from cabinets built here with gcab (one cabinet each: gcab cannot span) or, for a set that spans cabinets, by tools/cabspan.
find_program(GCAB_PROGRAM gcab REQUIRED)
set(REDIST_CAB_DIR ${CMAKE_CURRENT_BINARY_DIR}/redistcab)
file(WRITE ${REDIST_CAB_DIR}/in/notes.txt "not a program\r\n")
add_custom_command(
  OUTPUT ${REDIST_CAB_DIR}/programs.cab ${REDIST_CAB_DIR}/other.cab
  COMMAND ${CMAKE_COMMAND} -E make_directory ${REDIST_CAB_DIR}/in
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:rediststandin> ${REDIST_CAB_DIR}/in/cabprog.exe
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:rediststandin> ${REDIST_CAB_DIR}/in/cabfail_5.exe
  COMMAND ${CMAKE_COMMAND} -E rm -f ${REDIST_CAB_DIR}/programs.cab ${REDIST_CAB_DIR}/other.cab
  COMMAND ${GCAB_PROGRAM} -c -n ${REDIST_CAB_DIR}/programs.cab ${REDIST_CAB_DIR}/in/cabprog.exe
          ${REDIST_CAB_DIR}/in/cabfail_5.exe
  COMMAND ${GCAB_PROGRAM} -c -n ${REDIST_CAB_DIR}/other.cab ${REDIST_CAB_DIR}/in/notes.txt
  DEPENDS rediststandin
  VERBATIM)
add_custom_target(redist_cabinets DEPENDS ${REDIST_CAB_DIR}/programs.cab ${REDIST_CAB_DIR}/other.cab)

set(REDIST_SAVED_ARGS ${E2E_ARGS})
list(APPEND E2E_ARGS --rediststandin=$<TARGET_FILE:rediststandin> --programscab=${REDIST_CAB_DIR}/programs.cab
     --othercab=${REDIST_CAB_DIR}/other.cab --cabspan=$<TARGET_FILE:cabspan>)
add_e2e_program(setup_e2e_redist SOURCES RedistTest.cpp GROUPS ExternalPrograms ExternalProgramFaults)
add_dependencies(setup_e2e_redist rediststandin redist_cabinets cabspan)
set(E2E_ARGS ${REDIST_SAVED_ARGS})
