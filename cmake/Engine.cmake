# Helpers shared by every engine folder, test folder and program.
#
# engine_library(NAME SOURCES... [DEPS libs...])
#   One static library per engine folder. The folders refer to each other
#   freely (the console prints from core, core is used by the console), so
#   programs and tests link all of them as one whole archive through
#   `engine_all`: that also keeps the static registration records
#   (console functions, classes) that nothing references by name.
#
# engine_test(NAME SOURCES... [LABELS labels...])
#   A GoogleTest program linked against the whole engine, registered with CTest
#   (its tests carry the labels, e.g. "display" for those that start an X server).

find_package(Threads REQUIRED)

set(ENGINE_WARNINGS -Wall -Wextra -Wno-unused-parameter)

add_library(engine_options INTERFACE)
target_compile_options(engine_options INTERFACE
  $<$<COMPILE_LANGUAGE:CXX>:${ENGINE_WARNINGS}>)
target_include_directories(engine_options INTERFACE ${PROJECT_SOURCE_DIR}/engine)
if(ENGINE_SANITIZE)
  target_compile_options(engine_options INTERFACE
    -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(engine_options INTERFACE -fsanitize=address,undefined)
endif()

add_library(engine_all INTERFACE)
set_property(GLOBAL PROPERTY ENGINE_LIBRARIES "")

function(engine_library name)
  cmake_parse_arguments(EL "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${EL_SOURCES})
  target_link_libraries(${name} PUBLIC engine_options ${EL_DEPS})
  target_link_libraries(engine_all INTERFACE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${name}>")
  set_property(GLOBAL APPEND PROPERTY ENGINE_LIBRARIES ${name})
endfunction()

function(engine_test name)
  cmake_parse_arguments(ET "" "" "LABELS" ${ARGN})
  add_executable(${name} ${ET_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE engine_all engine_options GTest::gtest GTest::gtest_main GTest::gmock)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  # GoogleTest's EXPECT macros under an unbraced if trip this warning harmlessly.
  target_compile_options(${name} PRIVATE -Wno-dangling-else)
  set(properties TIMEOUT 300)
  if(ET_LABELS)
    list(APPEND properties LABELS "${ET_LABELS}")
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${properties})
endfunction()

function(engine_bench name)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE engine_all engine_options benchmark::benchmark)
endfunction()
