# The preview test starts dist/<arch>/UiPreview.exe, so it is built first.
set(TAMILO_TEST_UiPreview_test_DEPENDS UiPreview)
