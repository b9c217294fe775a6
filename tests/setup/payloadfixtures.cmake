# The payload and install-job tests carry the program's resources (the
# payload among them) as TamiloSetup.exe does.
foreach(t Payload_test InstallJob_test)
  set(TAMILO_TEST_${t}_SOURCES ${CMAKE_BINARY_DIR}/embedded.rc)
  set(TAMILO_TEST_${t}_DEPENDS embedded_resources)
  set(TAMILO_TEST_${t}_LIBS gdiplus)
endforeach()
set(TAMILO_TEST_HelperFromImage_test_DEPENDS embedded_resources)

# HKEY_CLASSES_ROOT\tamilo is the installed flag every one of these reads or
# changes: they take turns.
cmake_language(DEFER CALL set_tests_properties setup_Payload_test setup_InstallJob_test setup_Startup_test
               setup_TamiloSetup_test PROPERTIES RESOURCE_LOCK tamilo_registry)
