# The helper-library test carries the program's own resources (the embedded
# helper library among them), as TamiloSetup.exe does.
set(TAMILO_TEST_HelperFromImage_test_SOURCES ${CMAKE_BINARY_DIR}/embedded.rc)
