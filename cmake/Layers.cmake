# The setup program is built in layers, each folder one static library that links only the
# layers below it:
#
#   base  <-  script  <-  components  <-  engine  <-  integration  <-  wizard  <-  app
#   base  <-  keystore  <-  engine
#
# add_setup_layer(<folder> [USES <layer>...]) makes the library setup_<folder> from the sources
# its folder adds with target_sources, and the program layer_check_<folder>, which links every
# object of that library with only the layers it names: a call that reaches a layer above does
# not link there, so the build breaks at the layer that made it.
function(add_setup_layer folder)
  cmake_parse_arguments(LAYER "" "" "USES" ${ARGN})
  add_library(setup_${folder} STATIC)
  target_include_directories(setup_${folder} PUBLIC ${CMAKE_SOURCE_DIR})
  foreach(lower IN LISTS LAYER_USES)
    target_link_libraries(setup_${folder} PUBLIC setup_${lower})
  endforeach()
  add_subdirectory(${CMAKE_SOURCE_DIR}/${folder} ${CMAKE_BINARY_DIR}/${folder})
  add_executable(layer_check_${folder} ${CMAKE_SOURCE_DIR}/cmake/LayerCheck.cpp)
  target_link_libraries(layer_check_${folder} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,setup_${folder}>")
  set_target_properties(layer_check_${folder} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/layercheck)
endfunction()
