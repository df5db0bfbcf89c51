# add_subfolder_projects(): adds every sub-folder of the current folder that has a CMakeLists.txt,
# in name order, so that a new tool, test or benchmark needs no edit of its parent.
function(add_subfolder_projects)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child ${children})
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()
