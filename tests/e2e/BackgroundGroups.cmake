# The background window of interactive runs: its title, the billboards of the copy (one of them
# taken out of a cabinet the build makes), its close box, and -w.
find_program(GCAB_PROGRAM gcab REQUIRED)
set(BACKGROUND_CAB ${CMAKE_CURRENT_BINARY_DIR}/billboards/pictures.cab)
add_custom_command(
  OUTPUT ${BACKGROUND_CAB}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/billboards
  COMMAND ${CMAKE_COMMAND} -E rm -f ${BACKGROUND_CAB}
  COMMAND ${GCAB_PROGRAM} -c -n ${BACKGROUND_CAB} ${CMAKE_SOURCE_DIR}/sample/billboard1.bmp
  DEPENDS ${CMAKE_SOURCE_DIR}/sample/billboard1.bmp
  VERBATIM)
add_custom_target(background_billboard_cabinet DEPENDS ${BACKGROUND_CAB})

add_executable(setup_e2e_background BackgroundTest.cpp)
target_link_libraries(setup_e2e_background PRIVATE e2eproduct gtest_main gtest)
add_dependencies(setup_e2e_background setup testdriver background_billboard_cabinet)
add_wine_test(e2e_Background setup_e2e_background ${E2E_ARGS} --billboardcab=${BACKGROUND_CAB}
              --gtest_filter=BackgroundRun.*)
