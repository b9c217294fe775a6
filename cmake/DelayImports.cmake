# Delay-import libraries for the system DLLs that Windows does not list among
# its KnownDLLs on every version the product supports (gdiplus). A program
# that imports such a DLL statically has it looked up before its first line
# runs, in the program's own folder first: the setup runs elevated from
# Downloads, where anything can be planted. Linked against these libraries
# instead, the program loads the DLL on its first call, through the
# delay-load helper of engine/services/DelayLoad.cpp, from the system
# directory.
#
# Only for functions declared without dllimport (GDI+'s flat API is). A call
# through a dllimport declaration reads the import slot directly, and the
# 32-bit linker drops a stub that nothing names, so the slot it should point
# to stays empty and the call jumps to address 0 (the common controls'
# InitCommonControlsEx did).
#
# tamilo_delay_import(<name>) makes ${TAMILO_DELAY_<name>}, the path of
# lib<name>_delay.a, from the toolchain's import library lib<name>.a: the
# names it exports, then dlltool's delay-import library for <name>.dll.

set(TAMILO_DELAY_DIR ${CMAKE_BINARY_DIR}/delayimp)
file(MAKE_DIRECTORY ${TAMILO_DELAY_DIR})

find_program(TAMILO_DLLTOOL NAMES ${TOOLCHAIN_PREFIX}-dlltool REQUIRED)
find_program(TAMILO_NM NAMES ${TOOLCHAIN_PREFIX}-nm REQUIRED)

function(tamilo_delay_import name)
  find_library(TAMILO_IMPORT_LIB_${name} NAMES lib${name}.a REQUIRED)
  set(import_lib ${TAMILO_IMPORT_LIB_${name}})
  set(def ${TAMILO_DELAY_DIR}/${name}.def)
  set(delay_lib ${TAMILO_DELAY_DIR}/lib${name}_delay.a)
  if(NOT EXISTS ${delay_lib} OR ${import_lib} IS_NEWER_THAN ${delay_lib})
    execute_process(COMMAND ${TAMILO_NM} -g ${import_lib} OUTPUT_VARIABLE symbols RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "${TAMILO_NM} could not read ${import_lib}")
    endif()
    # Every "__imp_" symbol is one export; 32-bit names keep their leading
    # underscore and stdcall "@n" here, and dlltool --kill-at drops the "@n"
    # from the name looked up in the DLL.
    string(REGEX MATCHALL "__imp_[^\n]+" imports "${symbols}")
    set(text "LIBRARY ${name}.dll\nEXPORTS\n")
    foreach(symbol ${imports})
      string(REGEX REPLACE "^__imp_" "" export "${symbol}")
      if(TAMILO_ARCH STREQUAL "x86")
        string(REGEX REPLACE "^_" "" export "${export}")
      endif()
      string(APPEND text "  ${export}\n")
    endforeach()
    file(WRITE ${def} "${text}")
    set(kill_at)
    if(TAMILO_ARCH STREQUAL "x86")
      set(kill_at --kill-at)
    endif()
    execute_process(
      COMMAND ${TAMILO_DLLTOOL} ${kill_at} --input-def ${def} --output-delaylib ${delay_lib} --dllname ${name}.dll
      RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "${TAMILO_DLLTOOL} could not make ${delay_lib}")
    endif()
  endif()
  set(TAMILO_DELAY_${name} ${delay_lib} PARENT_SCOPE)
endfunction()
