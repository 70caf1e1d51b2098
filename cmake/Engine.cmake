# Helpers shared by every engine folder, test folder and program.
#
# engine_library(NAME SOURCES... [DEPS libs...])
#   One static library per engine folder. The folders follow an order
#   (engine/CMakeLists.txt), but a few lower ones still call up it (the
#   console prints from core, core is used by the console), so programs
#   and tests link all of them as one whole archive through `engine_all`:
#   that also keeps the static registration records (console functions,
#   classes) that nothing references by name.
#   With ENGINE_SHARED_TESTS (on except in Release builds), test and fuzz
#   programs (those with the target property ENGINE_SHARED) take the same
#   archives as one shared library instead, so a build holds the engine once
#   rather than once per test program; the game and the tools stay static.
#
# engine_outside_libraries(NAME libraries...)
#   The outside libraries an engine folder calls (zlib, libpng, ODE, SDL,
#   OpenGL ...). Elsewhere than Linux the folder links them. On Linux the
#   folder takes their headers and definitions only, and a program links
#   them through engine_all, unless it has the target property
#   ENGINE_OPENS_LIBRARIES_ON_USE: it then takes the stubs of
#   engine/platformX86UNIX/openOnUse, which open each library on its first
#   call (scriptc: a script run needs none of them).
#
# engine_finish()
#   Called once after the engine folders: builds that shared library.
#
# engine_test(NAME SOURCES... [LABELS labels...] [TIMEOUT seconds])
#   A GoogleTest program linked against the whole engine, registered with CTest
#   (its tests carry the labels, e.g. "display" for those that start an X server,
#   and a time-out of 300 s unless TIMEOUT gives another).
#
# engine_fuzz_target(NAME SOURCES... [LIBS libs...])
#   A fuzz target (tests/fuzz/fuzzTarget.h): a libFuzzer program when
#   ENGINE_FUZZ is on (clang), a replay program otherwise; CTest writes its
#   seeds and replays them ("fuzz_NAME_seeds"). Targets are listed in
#   tests/fuzz/CMakeLists.txt.

find_package(Threads REQUIRED)

set(ENGINE_WARNINGS -Wall -Wextra -Wno-unused-parameter)

add_library(engine_options INTERFACE)
target_compile_options(engine_options INTERFACE
  $<$<COMPILE_LANGUAGE:CXX>:${ENGINE_WARNINGS}>)
target_include_directories(engine_options INTERFACE ${PROJECT_SOURCE_DIR}/engine)
if(WIN32)
  # One program file that needs no DLLs beside it; GLEW, liblzma and the
  # benchmark library are linked statically, which their headers must know.
  target_link_options(engine_options INTERFACE -static -static-libgcc -static-libstdc++)
  target_compile_definitions(engine_options INTERFACE GLEW_STATIC LZMA_API_STATIC BENCHMARK_STATIC_DEFINE
    _USE_MATH_DEFINES)
  # Every folder sees the cross-built headers, as /usr/include on Linux.
  target_include_directories(engine_options SYSTEM INTERFACE ${WINDOWS_DEPS_PREFIX}/include)
endif()
if(ENGINE_SANITIZE)
  target_compile_options(engine_options INTERFACE
    -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(engine_options INTERFACE -fsanitize=address,undefined)
endif()

# Fuzzing needs clang: coverage instrumentation for the whole engine, and a
# libFuzzer program per target. The same build serves the sanitizer tests.
option(ENGINE_FUZZ "Build the fuzz targets as libFuzzer programs (clang only)" OFF)
if(ENGINE_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "ENGINE_FUZZ needs clang (CXX=clang++)")
  endif()
  target_compile_options(engine_options INTERFACE -fsanitize=fuzzer-no-link)
endif()

if(CMAKE_BUILD_TYPE STREQUAL "Release" OR WIN32)
  set(engine_shared_default OFF)
else()
  set(engine_shared_default ON)
endif()
option(ENGINE_SHARED_TESTS "Link test and fuzz programs against one shared engine library" ${engine_shared_default})

# engine_static: every engine archive, whole. engine_all picks it, or the
# shared library's usage (engine_shared_usage), by the linking program's
# ENGINE_SHARED property.
add_library(engine_static INTERFACE)
add_library(engine_all INTERFACE)
set(engine_wants_shared "$<AND:$<BOOL:${ENGINE_SHARED_TESTS}>,$<BOOL:$<TARGET_PROPERTY:ENGINE_SHARED>>>")
target_link_libraries(engine_all INTERFACE
  "$<$<NOT:${engine_wants_shared}>:engine_static>"
  "$<${engine_wants_shared}:engine_shared_usage>")
set_property(GLOBAL PROPERTY ENGINE_LIBRARIES "")

add_library(engine_outside_libraries INTERFACE)

function(engine_outside_libraries name)
  if(WIN32)
    target_link_libraries(${name} PUBLIC ${ARGN})
    return()
  endif()
  foreach(library IN LISTS ARGN)
    if(TARGET ${library})
      target_include_directories(${name} SYSTEM PUBLIC $<TARGET_PROPERTY:${library},INTERFACE_INCLUDE_DIRECTORIES>)
      target_compile_definitions(${name} PUBLIC $<TARGET_PROPERTY:${library},INTERFACE_COMPILE_DEFINITIONS>)
    endif()
  endforeach()
  target_link_libraries(engine_outside_libraries INTERFACE ${ARGN})
endfunction()

function(engine_library name)
  cmake_parse_arguments(EL "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${EL_SOURCES})
  target_link_libraries(${name} PUBLIC engine_options ${EL_DEPS})
  target_link_libraries(engine_static INTERFACE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${name}>")
  if(ENGINE_SHARED_TESTS)
    set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
    # Position-independent code must not cost the inlining of the engine's
    # own functions (GCC would otherwise allow them to be interposed).
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${name} PRIVATE -fno-semantic-interposition)
    endif()
  endif()
  set_property(GLOBAL APPEND PROPERTY ENGINE_LIBRARIES ${name})
endfunction()

function(engine_finish)
  add_library(engine_shared_usage INTERFACE)
  if(NOT ENGINE_SHARED_TESTS)
    return()
  endif()
  get_property(libraries GLOBAL PROPERTY ENGINE_LIBRARIES)
  add_library(engine_shared SHARED ${PROJECT_SOURCE_DIR}/cmake/engineShared.cpp)
  target_link_libraries(engine_shared PRIVATE engine_static)
  set_target_properties(engine_shared PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib)
  target_link_libraries(engine_shared_usage INTERFACE engine_shared)
  # What the archives ask of their users (includes, definitions, outside
  # libraries) passes on; the archives themselves live in the shared library.
  foreach(library IN LISTS libraries)
    get_target_property(deps ${library} INTERFACE_LINK_LIBRARIES)
    foreach(dep IN LISTS deps)
      if(dep IN_LIST libraries)
        message(FATAL_ERROR "engine library ${library} links engine library ${dep}: engine_all links them all")
      endif()
      target_link_libraries(engine_shared_usage INTERFACE ${dep})
    endforeach()
    target_include_directories(engine_shared_usage INTERFACE $<TARGET_PROPERTY:${library},INTERFACE_INCLUDE_DIRECTORIES>)
    target_compile_definitions(engine_shared_usage INTERFACE $<TARGET_PROPERTY:${library},INTERFACE_COMPILE_DEFINITIONS>)
  endforeach()
endfunction()

function(engine_test name)
  cmake_parse_arguments(ET "" "TIMEOUT" "LABELS" ${ARGN})
  add_executable(${name} ${ET_UNPARSED_ARGUMENTS})
  set_target_properties(${name} PROPERTIES ENGINE_SHARED ON)
  target_link_libraries(${name} PRIVATE engine_all engine_options test_support GTest::gtest GTest::gtest_main GTest::gmock)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  # GoogleTest's EXPECT macros under an unbraced if trip this warning harmlessly.
  target_compile_options(${name} PRIVATE -Wno-dangling-else)
  if(NOT ET_TIMEOUT)
    set(ET_TIMEOUT 300)
  endif()
  set(properties TIMEOUT ${ET_TIMEOUT})
  if(ET_LABELS)
    list(APPEND properties LABELS "${ET_LABELS}")
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${properties})
endfunction()

# A test that opens windows: it starts its own Xvfb (tests/platform/xvfbServer)
# and carries the label "display".
function(engine_display_test name)
  engine_test(${name} ${ARGN}
    ${PROJECT_SOURCE_DIR}/tests/platform/xvfbServer.cpp
    ${PROJECT_SOURCE_DIR}/tests/console/consoleTestSupport.cpp
    LABELS display)
endfunction()

function(engine_bench name)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE engine_all engine_options benchmark::benchmark)
endfunction()

set_property(GLOBAL PROPERTY ENGINE_FUZZ_TARGETS "")

function(engine_fuzz_target name)
  # READER X: the shared source's reader to build (defines FUZZ_X).
  cmake_parse_arguments(EF "" "READER" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${PROJECT_SOURCE_DIR}/tests/fuzz/fuzzMain.cpp ${EF_SOURCES})
  set_target_properties(${name} PROPERTIES ENGINE_SHARED ON)
  target_link_libraries(${name} PRIVATE engine_all engine_options test_support ${EF_LIBS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/tests/fuzz)
  if(EF_READER)
    target_compile_definitions(${name} PRIVATE FUZZ_${EF_READER})
  endif()
  if(ENGINE_FUZZ)
    target_compile_definitions(${name} PRIVATE ENGINE_LIBFUZZER)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  endif()
  set(seeds ${CMAKE_BINARY_DIR}/fuzz/${name}/seeds)
  add_test(NAME fuzz_${name}_seeds
    COMMAND sh -c "rm -rf '${seeds}' && FUZZ_WRITE_SEEDS='${seeds}' \"$0\" && \"$0\" -runs=0 '${seeds}'"
            $<TARGET_FILE:${name}>)
  set_tests_properties(fuzz_${name}_seeds PROPERTIES TIMEOUT 300 LABELS fuzz)
  set_property(GLOBAL APPEND PROPERTY ENGINE_FUZZ_TARGETS "${name}=$<TARGET_FILE:${name}>")
endfunction()

# Writes build/fuzz-targets.txt (one "name=program" a line) for tools/run-fuzz.sh.
function(engine_write_fuzz_list)
  get_property(targets GLOBAL PROPERTY ENGINE_FUZZ_TARGETS)
  list(JOIN targets "\n" content)
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/fuzz-targets.txt CONTENT "${content}\n")
endfunction()
