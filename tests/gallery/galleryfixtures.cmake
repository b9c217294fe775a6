# The gallery test starts dist/<arch>/Gallery.exe, so it is built first.
set(TAMILO_TEST_Gallery_test_DEPENDS Gallery)
# The sheet test builds the gallery's describable part in code and reads
# gallery/sheet.xml from beside Gallery.exe.
set(TAMILO_TEST_GallerySheet_test_DEPENDS Gallery)
set(TAMILO_TEST_GallerySheet_test_LIBS gallery_sheet)
