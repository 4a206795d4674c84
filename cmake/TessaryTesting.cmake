# Test suites: one executable per folder, one CTest entry per test class.
#
# A QtTest suite compiles every *.cpp of its folder together with tests/support; each
# file Test<Name>.cpp holds the class Test<Name>, registered with TESSARY_TEST_CLASS. CTest
# runs the executable once per class ("suite TestName") so a failure names its class.
# Every test runs in a working folder and TMPDIR of its own under the build tree, with
# the offscreen platform, so tests never see each other's files nor a display.

function(_tessary_test_env test_name)
  string(MAKE_C_IDENTIFIER "${test_name}" _id)
  set(_dir ${CMAKE_BINARY_DIR}/testrun/${_id})
  file(MAKE_DIRECTORY ${_dir}/tmp ${_dir}/run)
  file(CHMOD ${_dir}/run DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
  set_tests_properties(${test_name} PROPERTIES
    WORKING_DIRECTORY ${_dir}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TMPDIR=${_dir}/tmp;TESSARY_BIN_DIR=${TESSARY_BIN_DIR};TESSARY_SOURCE_DIR=${CMAKE_SOURCE_DIR};XDG_DATA_HOME=${_dir}/xdg;XDG_RUNTIME_DIR=${_dir}/run"
    TIMEOUT 600)
endfunction()

# tessary_qt_suite(NAME <suite> DIR <folder> LIBS <libs...>)
function(tessary_qt_suite)
  cmake_parse_arguments(S "" "NAME;DIR" "LIBS" ${ARGN})
  file(GLOB _sources CONFIGURE_DEPENDS ${S_DIR}/*.cpp ${S_DIR}/*.h)
  add_executable(${S_NAME} ${_sources} $<TARGET_OBJECTS:tessary_test_support>)
  target_include_directories(${S_NAME} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support ${S_DIR})
  target_link_libraries(${S_NAME} PRIVATE Qt5::Test Qt5::Widgets ${S_LIBS})
  # The windows' tests drive code that is built optimised; their own code runs once. Left
  # unoptimised and with line tables only, it builds in about two thirds of the time, and a
  # failure's backtrace still names file and line.
  target_compile_options(${S_NAME} PRIVATE -O0 -g1)
  set_target_properties(${S_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  file(GLOB _classes CONFIGURE_DEPENDS ${S_DIR}/Test*.cpp)
  foreach(_file ${_classes})
    get_filename_component(_class ${_file} NAME_WE)
    add_test(NAME ${S_NAME}.${_class} COMMAND ${S_NAME} ${_class})
    _tessary_test_env(${S_NAME}.${_class})
  endforeach()
endfunction()

# tessary_gtest_suite(NAME <suite> DIR <folder> LIBS <libs...>): plain C++ code, GoogleTest.
function(tessary_gtest_suite)
  cmake_parse_arguments(S "" "NAME;DIR" "LIBS" ${ARGN})
  find_package(GTest REQUIRED)
  file(GLOB _sources CONFIGURE_DEPENDS ${S_DIR}/*.cpp ${S_DIR}/*.h)
  add_executable(${S_NAME} ${_sources})
  target_include_directories(${S_NAME} PRIVATE ${S_DIR})
  target_link_libraries(${S_NAME} PRIVATE GTest::gtest GTest::gtest_main ${S_LIBS})
  set_target_properties(${S_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  add_test(NAME ${S_NAME} COMMAND ${S_NAME})
  _tessary_test_env(${S_NAME})
endfunction()

# tessary_test_env(<test>): give a hand-written add_test the same isolation.
function(tessary_test_env test_name)
  _tessary_test_env(${test_name})
endfunction()
