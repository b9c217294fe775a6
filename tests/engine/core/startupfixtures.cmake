# The start-up test carries the program's own resources, so loadAppIcons finds
# the real icon group in the test's image.
set(TAMILO_TEST_EngineStartup_test_SOURCES ${CMAKE_BINARY_DIR}/embedded.rc)
