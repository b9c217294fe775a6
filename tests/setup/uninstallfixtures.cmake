# The uninstaller's end-to-end run installs with dist/<arch>/TamiloSetup.exe
# (whose archives carry Uninstall.exe) and changes the machine's registration.
set(TAMILO_TEST_Uninstall_e2e_test_LIBS shell32 advapi32)
set(TAMILO_TEST_Uninstall_e2e_test_DEPENDS TamiloSetup)
cmake_language(DEFER CALL set_tests_properties setup_Uninstall_e2e_test
               PROPERTIES RESOURCE_LOCK tamilo_registry TIMEOUT 300)
