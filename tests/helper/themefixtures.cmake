# The theme test reads the committed built-in package beside the test
# executables and builds damaged variants of it with zlib.
configure_file(${CMAKE_SOURCE_DIR}/resources/theme/default.theme ${TAMILO_BIN_DIR}/default.theme COPYONLY)
set(TAMILO_TEST_Theme_test_LIBS ZLIB::ZLIB gdiplus)
