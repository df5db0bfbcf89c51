# Delay-import libraries made from the toolchain's import libraries, so that a program binds
# those DLLs on first use (through its __pfnDliNotifyHook2) instead of having the loader look
# for them by name before any of its code runs.
#
# Included: add_delay_import_libraries(<out-var> <lib>...) makes, for each import library
# lib<lib>.a, an interface target delayimp_<lib> that links the same functions as delay imports,
# and puts the target names in <out-var>.
#
# Run as a script (cmake -P) by those targets' build step: writes a .def of every function in
# IMPORT_LIB (listed by NM; KILL_AT on i686, where the symbols carry a leading underscore and an
# @N that the DLL's names lack), makes the delay-import library OUTPUT from it with DLLTOOL and
# moves its tables out of the import sections with AR and OBJCOPY (see below).

if(CMAKE_SCRIPT_MODE_FILE)
  execute_process(COMMAND ${DLLTOOL} --identify ${IMPORT_LIB}
                  OUTPUT_VARIABLE dll OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0 OR dll STREQUAL "" OR dll MATCHES "[\n/\\\\]")
    message(FATAL_ERROR "${IMPORT_LIB}: cannot tell the one DLL it imports from (${dll})")
  endif()
  execute_process(COMMAND ${NM} ${IMPORT_LIB} OUTPUT_VARIABLE listing RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${NM} ${IMPORT_LIB} failed")
  endif()

  # One member of the archive per import: its __imp_ slot, and a code thunk unless it is data.
  set(exports "")
  set(slot "")
  set(code FALSE)
  string(REPLACE "\n" ";" lines "${listing};member.o:")
  foreach(line IN LISTS lines)
    if(line MATCHES "\\.o:$")
      if(NOT slot STREQUAL "")
        if(code)
          string(APPEND exports "${slot}\n")
        else()
          string(APPEND exports "${slot} DATA\n")
        endif()
      endif()
      set(slot "")
      set(code FALSE)
    elseif(line MATCHES " I __imp_(.+)$")
      set(slot "${CMAKE_MATCH_1}")
      if(KILL_AT)
        string(REGEX REPLACE "^_" "" slot "${slot}")
      endif()
    elseif(line MATCHES " T ")
      set(code TRUE)
    endif()
  endforeach()
  if(exports STREQUAL "")
    message(FATAL_ERROR "${IMPORT_LIB} holds no imports")
  endif()

  # dlltool names the members after its output file: make it in a folder of its own.
  get_filename_component(name "${OUTPUT}" NAME_WE)
  set(work "${OUTPUT}.parts")
  file(REMOVE_RECURSE "${work}")
  file(MAKE_DIRECTORY "${work}")
  file(WRITE "${work}/${name}.def" "LIBRARY ${dll}\nEXPORTS\n${exports}")
  set(kill "")
  if(KILL_AT)
    set(kill -k)
  endif()
  execute_process(COMMAND ${DLLTOOL} ${kill} --def ${name}.def --dllname ${dll} --output-delaylib ${name}.a
                  WORKING_DIRECTORY "${work}" RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${DLLTOOL} could not make the delay imports of ${dll}")
  endif()

  # ld (before binutils 2.45) takes members with .idata$ sections for an ordinary import library
  # and drops the jump stub of a function that is only called through its __imp_ pointer (every
  # call declared dllimport), leaving the pointer null. Moved to .data, where the delay-load
  # helper may also write them, the tables are plain data; a name per member keeps each table
  # in order, as the linker script sorts .data$ sections by name: head, functions, terminator.
  execute_process(COMMAND ${AR} t ${name}.a WORKING_DIRECTORY "${work}" OUTPUT_VARIABLE members RESULT_VARIABLE rc)
  execute_process(COMMAND ${AR} x ${name}.a WORKING_DIRECTORY "${work}" RESULT_VARIABLE rc2)
  if(NOT rc EQUAL 0 OR NOT rc2 EQUAL 0)
    message(FATAL_ERROR "${AR} could not unpack ${work}/${name}.a")
  endif()
  string(REGEX REPLACE "[^A-Za-z0-9]" "_" tag "${dll}")
  string(REPLACE "\n" ";" members "${members}")
  set(objects "")
  foreach(member IN LISTS members)
    if(member STREQUAL "")
      continue()
    endif()
    if(member MATCHES "_h\\.o$")
      set(key a)
    elseif(member MATCHES "_(s[0-9]+)\\.o$")
      set(key ${CMAKE_MATCH_1})
    elseif(member MATCHES "_t\\.o$")
      set(key z)
    else()
      message(FATAL_ERROR "${work}/${name}.a: unexpected member ${member}")
    endif()
    set(renames "")
    foreach(table 2 4 5 6 7)
      list(APPEND renames --rename-section ".idata$${table}=.data$delay_${tag}_${table}_${key}")
    endforeach()
    execute_process(COMMAND ${OBJCOPY} ${renames} ${member} WORKING_DIRECTORY "${work}" RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "${OBJCOPY} failed on ${work}/${member}")
    endif()
    list(APPEND objects ${member})
  endforeach()
  file(REMOVE "${OUTPUT}")
  execute_process(COMMAND ${AR} rcs ${OUTPUT} ${objects} WORKING_DIRECTORY "${work}" RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${AR} could not make ${OUTPUT}")
  endif()
  file(REMOVE_RECURSE "${work}")
  return()
endif()

set(DELAY_LOAD_SCRIPT ${CMAKE_CURRENT_LIST_FILE})

function(add_delay_import_libraries out)
  if(NOT CMAKE_DLLTOOL OR NOT CMAKE_NM OR NOT CMAKE_AR OR NOT CMAKE_OBJCOPY)
    message(FATAL_ERROR "delay-import libraries need the toolchain's dlltool, nm, ar and objcopy")
  endif()
  set(kill_at OFF)
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(kill_at ON)
  endif()
  set(folder ${CMAKE_BINARY_DIR}/delayimp)
  file(MAKE_DIRECTORY ${folder})
  set(targets "")
  foreach(lib IN LISTS ARGN)
    set(target delayimp_${lib})
    if(NOT TARGET ${target})
      find_library(DELAY_IMPORT_LIB_${lib} NAMES ${lib} REQUIRED)
      set(import ${DELAY_IMPORT_LIB_${lib}})
      set(output ${folder}/lib${lib}_delay.a)
      add_custom_command(OUTPUT ${output}
        COMMAND ${CMAKE_COMMAND} -DDLLTOOL=${CMAKE_DLLTOOL} -DNM=${CMAKE_NM} -DAR=${CMAKE_AR}
                -DOBJCOPY=${CMAKE_OBJCOPY} -DIMPORT_LIB=${import}
                -DOUTPUT=${output} -DKILL_AT=${kill_at} -P ${DELAY_LOAD_SCRIPT}
        DEPENDS ${import} ${DELAY_LOAD_SCRIPT}
        COMMENT "Delay-import library for ${lib}"
        VERBATIM)
      add_custom_target(${target}_make DEPENDS ${output})
      add_library(${target} INTERFACE)
      target_link_libraries(${target} INTERFACE ${output})
      add_dependencies(${target} ${target}_make)
    endif()
    list(APPEND targets ${target})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()
