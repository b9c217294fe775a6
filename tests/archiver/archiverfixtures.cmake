# The archiver tests run the built rarshow.exe beside them and build their
# archives with zlib; the parser is tested from the archiver's library.
set(TAMILO_TEST_Archiver_test_DEPENDS rarshow)
set(TAMILO_TEST_Archiver_test_LIBS archiver_lib ZLIB::ZLIB)
