# Tests of cellarium_foundation_gui (clipboard, foreground, version, profile).
cellarium_add_test_custom_main(NAME foundation_gui_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/DialogBasesTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/GuiHelpersTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/GuiTestMain.cpp
  LIBS cellarium_foundation_gui)
