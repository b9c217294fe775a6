# The import-table test reads the shipped images as built.
set(TAMILO_TEST_ImportTable_test_DEPENDS TamiloSetup Gallery)

# The DLL the planting test puts beside TamiloSetup.exe under system
# libraries' names. Built into a folder of its own: nothing else may find it.
add_library(planted_dll SHARED ${CMAKE_CURRENT_LIST_DIR}/fixtures/planted.c)
set_target_properties(planted_dll PROPERTIES PREFIX "" OUTPUT_NAME planted
                      RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/planted)
target_link_libraries(planted_dll PRIVATE ${TAMILO_STATIC_LINK})

set(TAMILO_TEST_DllPlanting_test_DEPENDS TamiloSetup planted_dll)
# It runs the real program, which reads the installed flag at start-up, and
# only one setup runs at a time. Wine takes the DLL load order from the Unix
# environment a program was started with, so the test gets the overrides for
# the program it starts: native DLLs before builtin ones for the planted names.
cmake_language(DEFER CALL set_tests_properties setup_DllPlanting_test PROPERTIES RESOURCE_LOCK tamilo_registry TIMEOUT 300
               ENVIRONMENT_MODIFICATION "WINEDLLOVERRIDES=string_append:\\;riched20,gdiplus=n,b")
