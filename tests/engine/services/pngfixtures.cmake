# The PNG decoder's test compares every picture the program carries with
# GDI+'s decoding of it: they are copied beside the test executables, named
# after their path below resources/.
file(GLOB_RECURSE TAMILO_ARTWORK_PNGS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/*.png)
foreach(png ${TAMILO_ARTWORK_PNGS})
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR}/resources ${png})
  string(REPLACE "/" "-" flat ${rel})
  configure_file(${png} ${TAMILO_BIN_DIR}/artwork/${flat} COPYONLY)
endforeach()
set(TAMILO_TEST_PngDecode_test_LIBS ZLIB::ZLIB)
