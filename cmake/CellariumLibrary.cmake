# cellarium_add_test(NAME name [SHARDS n] SOURCES ... LIBS ...)
# One GoogleTest executable, registered with CTest. Tests run on Qt's
# offscreen platform, each program in a room of its own (see below).
find_package(GTest REQUIRED)

# Registers a test program with CTest. tests/run-in-own-room.sh gives it a
# fresh HOME, XDG folders and TMPDIR below rooms/<name> of the build, so
# no test writes into the user's home or /tmp, and the user's svn or Qt
# settings never reach a test (as root with a build other accounts may not
# pass through, TMPDIR is a folder made in /tmp for the run, removed after it). Each program writes its results as XML into
# test-results/, where scripts/test reads what was skipped.
function(cellarium_register_test name)
  add_test(NAME ${name}
           COMMAND ${PROJECT_SOURCE_DIR}/tests/run-in-own-room.sh ${CMAKE_BINARY_DIR}/rooms/${name}
                   $<TARGET_FILE:${name}>)
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;CELLARIUM_SOURCE_DIR=${PROJECT_SOURCE_DIR};GTEST_OUTPUT=xml:${CMAKE_BINARY_DIR}/test-results/${name}.xml"
    TIMEOUT 600)
endfunction()

# Registers a long program as @shards CTest entries, each running its share of
# the cases (GoogleTest's sharding) in a room of its own: no entry nears the
# time limit on a small machine, and the shares run side by side.
function(cellarium_register_sharded_test name shards)
  math(EXPR last "${shards} - 1")
  foreach(index RANGE ${last})
    set(entry ${name}_${index})
    add_test(NAME ${entry}
             COMMAND ${PROJECT_SOURCE_DIR}/tests/run-in-own-room.sh ${CMAKE_BINARY_DIR}/rooms/${entry}
                     $<TARGET_FILE:${name}>)
    set_tests_properties(${entry} PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;CELLARIUM_SOURCE_DIR=${PROJECT_SOURCE_DIR};GTEST_OUTPUT=xml:${CMAKE_BINARY_DIR}/test-results/${entry}.xml;GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${index}"
      TIMEOUT 600)
  endforeach()
endfunction()

function(cellarium_add_test)
  cmake_parse_arguments(T "" "NAME;SHARDS" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  if(T_SHARDS)
    cellarium_register_sharded_test(${T_NAME} ${T_SHARDS})
  else()
    cellarium_register_test(${T_NAME})
  endif()
endfunction()

# Same, with a test main of the caller's own (e.g. one that makes a QApplication).
function(cellarium_add_test_custom_main)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock)
  cellarium_register_test(${T_NAME})
endfunction()
