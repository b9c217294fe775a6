# DLLs the memory-loader tests map from memory. They are built next to the
# test executables, except mm_absent, which must not be found at run time.
set(MM_FIXTURES ${CMAKE_CURRENT_LIST_DIR}/fixtures)

function(mm_fixture name)
  cmake_parse_arguments(F "" "" "SOURCES;LIBS;LINK_OPTIONS" ${ARGN})
  add_library(${name} SHARED ${F_SOURCES})
  set_target_properties(${name} PROPERTIES PREFIX "" OUTPUT_NAME ${name})
  target_link_libraries(${name} PRIVATE ${F_LIBS} ${TAMILO_STATIC_LINK})
  if(F_LINK_OPTIONS)
    target_link_options(${name} PRIVATE ${F_LINK_OPTIONS})
  endif()
endfunction()

mm_fixture(mm_basic SOURCES ${MM_FIXTURES}/mm_basic.c ${MM_FIXTURES}/mm_basic.def LIBS user32 kernel32)
mm_fixture(mm_aligned SOURCES ${MM_FIXTURES}/mm_basic.c ${MM_FIXTURES}/mm_basic.def LIBS user32 kernel32
           LINK_OPTIONS -Wl,--section-alignment=0x2000,--file-alignment=0x400)
mm_fixture(mm_refuse SOURCES ${MM_FIXTURES}/mm_refuse.c LIBS kernel32)
mm_fixture(mm_many SOURCES ${MM_FIXTURES}/mm_many.c)
mm_fixture(mm_sections SOURCES ${MM_FIXTURES}/mm_sections.c)
mm_fixture(mm_throws SOURCES ${MM_FIXTURES}/mm_throws.cpp)
mm_fixture(mm_absent SOURCES ${MM_FIXTURES}/mm_absent.c ${MM_FIXTURES}/mm_absent.def)
set_target_properties(mm_absent PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/not-on-path)
mm_fixture(mm_needs_absent SOURCES ${MM_FIXTURES}/mm_needs_absent.c LIBS mm_absent)

set(TAMILO_TEST_MemoryModule_test_DEPENDS mm_basic mm_aligned mm_refuse mm_many mm_sections mm_throws mm_needs_absent
    mm_absent)
set(TAMILO_TEST_PackedModule_test_DEPENDS mm_basic)
