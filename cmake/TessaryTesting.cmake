# Test suites: one executable per folder, one CTest entry per test class.
#
# A QtTest suite compiles every *.cpp of its folder together with tests/support; each
# file Test<Name>.cpp holds the class Test<Name>, registered with TESSARY_TEST_CLASS. CTest
# runs the executable once per class ("suite TestName") so a failure names its class.
#
# Every test runs through tests/support/run-in-own-folder.sh: a folder made for that one run
# under build/testrun/<test>/, with its own TMPDIR and XDG folders, and the test program
# linked into it, so the settings file the program keeps beside itself is that run's alone.
# Two ctest runs of one build tree therefore never meet. Tests use the offscreen platform.

set(TESSARY_TEST_LAUNCHER ${CMAKE_SOURCE_DIR}/tests/support/run-in-own-folder.sh)

function(_tessary_test_properties test_name)
  set_tests_properties(${test_name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TESSARY_BIN_DIR=${TESSARY_BIN_DIR};TESSARY_SOURCE_DIR=${CMAKE_SOURCE_DIR}"
    TIMEOUT 600)
endfunction()

# tessary_add_test(NAME <test> COMMAND <program> [args...] [HERE] [WITH <files...>])
#   HERE: the program runs from a link in the test's folder (what it keeps beside itself is
#         then the run's own); a target name is taken as its built file.
#   WITH: further files linked beside it (a helper the program looks for in its own folder).
function(tessary_add_test)
  cmake_parse_arguments(T "HERE" "NAME" "COMMAND;WITH" ${ARGN})
  list(POP_FRONT T_COMMAND _program)
  if(TARGET ${_program})
    set(_program $<TARGET_FILE:${_program}>)
  endif()
  set(_options)
  if(T_HERE)
    list(APPEND _options --here)
  endif()
  foreach(_file ${T_WITH})
    list(APPEND _options --with ${_file})
  endforeach()
  string(MAKE_C_IDENTIFIER "${T_NAME}" _id)
  add_test(NAME ${T_NAME}
    COMMAND /bin/sh ${TESSARY_TEST_LAUNCHER} ${CMAKE_BINARY_DIR}/testrun/${_id} ${_options} -- ${_program} ${T_COMMAND})
  _tessary_test_properties(${T_NAME})
endfunction()

# tessary_add_fuzz_test(NAME <test> FUZZER <file> CORPUS <folder> RUNS <n> [OPTIONS <libFuzzer options...>]
#                       [ENVIRONMENT <VAR=value...>])
#   A libFuzzer run that does the same every time (tests/support/run-fuzzer.sh): a fixed seed and
#   number of runs over the checked-in corpus, which keeps every input that ever failed.
#   scripts/fuzz runs the same target open-ended, from what build/fuzz/<test>.target says.
function(tessary_add_fuzz_test)
  cmake_parse_arguments(F "" "NAME;FUZZER;CORPUS;RUNS" "OPTIONS;ENVIRONMENT" ${ARGN})
  tessary_add_test(NAME ${F_NAME} COMMAND /bin/sh ${CMAKE_SOURCE_DIR}/tests/support/run-fuzzer.sh ${F_FUZZER} ${F_CORPUS}
    ${F_RUNS} ${F_OPTIONS})
  if(F_ENVIRONMENT)
    set_property(TEST ${F_NAME} APPEND PROPERTY ENVIRONMENT ${F_ENVIRONMENT})
  endif()
  string(JOIN " " _options ${F_OPTIONS})
  set(_description "fuzzer='${F_FUZZER}'\ncorpus='${F_CORPUS}'\noptions='${_options}'\n")
  foreach(_variable ${F_ENVIRONMENT})
    string(APPEND _description "export '${_variable}'\n")
  endforeach()
  file(WRITE ${CMAKE_BINARY_DIR}/fuzz/${F_NAME}.target "${_description}")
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
    tessary_add_test(NAME ${S_NAME}.${_class} COMMAND ${S_NAME} ${_class} HERE)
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
  tessary_add_test(NAME ${S_NAME} COMMAND ${S_NAME} HERE)
  # The engine's suites run the system's tools hundreds of times: tests_velnarjobs took 260 s on
  # a half-busy machine and passed 600 s on one whose every core was busy building. Long
  # entries start first.
  set_tests_properties(${S_NAME} PROPERTIES TIMEOUT 1200 COST 500)
endfunction()
