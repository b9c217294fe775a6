# The gallery test starts dist/<arch>/Gallery.exe, so it is built first.
set(TAMILO_TEST_Gallery_test_DEPENDS Gallery)
