# cellarium_add_test(NAME name SOURCES ... LIBS ...)
# One GoogleTest executable, registered with CTest. Tests run on Qt's
# offscreen platform and with a private temporary folder.
find_package(GTest REQUIRED)

function(cellarium_add_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  set_tests_properties(${T_NAME} PROPERTIES
    # The journals of changes go to a state folder of the build, not the home folder.
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;CELLARIUM_SOURCE_DIR=${PROJECT_SOURCE_DIR};XDG_STATE_HOME=${CMAKE_BINARY_DIR}/test-state"
    TIMEOUT 600)
endfunction()

# Same, with a test main of the caller's own (e.g. one that makes a QApplication).
function(cellarium_add_test_custom_main)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock)
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  set_tests_properties(${T_NAME} PROPERTIES
    # The journals of changes go to a state folder of the build, not the home folder.
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;CELLARIUM_SOURCE_DIR=${PROJECT_SOURCE_DIR};XDG_STATE_HOME=${CMAKE_BINARY_DIR}/test-state"
    TIMEOUT 600)
endfunction()
