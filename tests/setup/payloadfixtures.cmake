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

# The wizard test carries the program's pictures, as TamiloSetup.exe does,
# and reads the installed flag while building the pages.
set(TAMILO_TEST_Wizard_test_SOURCES ${CMAKE_BINARY_DIR}/embedded.rc)
set(TAMILO_TEST_Wizard_test_DEPENDS embedded_resources)
set(TAMILO_TEST_Wizard_test_LIBS gdiplus)
cmake_language(DEFER CALL set_tests_properties setup_Wizard_test PROPERTIES RESOURCE_LOCK tamilo_registry)
# The accessibility test builds the same pages: the custom-install link is
# there only while no installation is on the machine.
cmake_language(DEFER CALL set_tests_properties setup_WizardAccessibility_test PROPERTIES RESOURCE_LOCK tamilo_registry)

# The end-to-end tests run dist/<arch>/TamiloSetup.exe and install for real.
# The hardening runs plant copies of the genuine archiver and archive.
set(TAMILO_TEST_Wizard_e2e_test_LIBS shell32 advapi32)
set(TAMILO_TEST_Hardening_e2e_test_LIBS shell32 advapi32)
cmake_language(DEFER CALL set_tests_properties setup_Wizard_e2e_test setup_Hardening_e2e_test
               PROPERTIES RESOURCE_LOCK tamilo_registry TIMEOUT 300)

# The program once more, built for the custom-installation run: its folder
# dialog answers from the environment (see setup/main.cpp).
add_executable(TamiloSetupSeam WIN32 ${CMAKE_SOURCE_DIR}/setup/main.cpp ${CMAKE_BINARY_DIR}/embedded.rc)
target_include_directories(TamiloSetupSeam PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_definitions(TamiloSetupSeam PRIVATE TAMILO_FOLDER_CHOOSER_SEAM)
target_link_libraries(TamiloSetupSeam PRIVATE setup_lib ${TAMILO_STATIC_LINK})
add_dependencies(TamiloSetupSeam vavez embedded_resources)
set_target_properties(TamiloSetupSeam PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${TAMILO_BIN_DIR})
tamilo_product_target(TamiloSetupSeam)
set(TAMILO_TEST_Wizard_e2e_test_DEPENDS TamiloSetup TamiloSetupSeam)
set(TAMILO_TEST_Hardening_e2e_test_DEPENDS TamiloSetup TamiloSetupSeam rarshow payload_archives)
