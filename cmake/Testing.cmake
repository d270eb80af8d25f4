# corvel_add_test(NAME name SOURCES ... LIBS ...): a GoogleTest executable registered with CTest.
if(CORVEL_TESTS)
  if(WIN32)
    if(NOT TARGET gtest_main)
      set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
      add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
    endif()
    set(CORVEL_GTEST_LIBS gtest_main gmock)
  else()
    find_package(GTest REQUIRED)
    set(CORVEL_GTEST_LIBS GTest::gtest_main GTest::gmock)
  endif()
  include(GoogleTest)
endif()

# Tests run with a home of their own in the build folder, so that nothing they (or a library
# under them) write lands in the user's. CTest runs each test through this command.
set(CORVEL_TEST_HOME ${CMAKE_BINARY_DIR}/test-home)
file(MAKE_DIRECTORY ${CORVEL_TEST_HOME})
set(CORVEL_TEST_RUNNER env HOME=${CORVEL_TEST_HOME} XDG_CONFIG_HOME=${CORVEL_TEST_HOME}/.config
  XDG_DATA_HOME=${CORVEL_TEST_HOME}/.local/share XDG_CACHE_HOME=${CORVEL_TEST_HOME}/.cache)

function(corvel_add_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} ${CORVEL_GTEST_LIBS})
  target_compile_definitions(${T_NAME} PRIVATE
    CORVEL_SOURCE_DIR="${PROJECT_SOURCE_DIR}" CORVEL_SHARED_DIR="${PROJECT_SOURCE_DIR}/../shared")
  if(WIN32)
    # Win32 tests run under Wine from tools/test-win32, not through CTest discovery.
    set_property(GLOBAL APPEND PROPERTY CORVEL_WIN32_TESTS ${T_NAME})
  else()
    set_target_properties(${T_NAME} PROPERTIES CROSSCOMPILING_EMULATOR "${CORVEL_TEST_RUNNER}")
    gtest_discover_tests(${T_NAME} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES)
  endif()
endfunction()
