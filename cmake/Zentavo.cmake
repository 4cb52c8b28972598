# Build helpers shared by every folder.
#
# zt_add_subfolders(): add each folder below this one that has a CMakeLists.txt.
#
# zt_library(NAME [QT] [DEPS targets...] [TEST_DEPS targets...] [LABELS labels...] [QT_TEST_MAIN])
#   One static library per folder from every *.cpp here that is not a test,
#   plus one test program "<NAME>_tests" from every *_test.cpp here. A
#   *_tests.cpp file is a test program the folder adds itself (its own main),
#   kept out of both. Tests get a
#   CTest label equal to the top folder (foundation, platform, crypto, engine...),
#   and the LABELS given besides (net: the suites that open sockets).
#   QT_TEST_MAIN links a test main that creates a QApplication first.
#   Test sources compile with ZT_TEST_COMPILE_OPTIONS; both targets reuse the
#   shared precompiled header of their kind (cmake/Precompiled.cmake) and
#   compile in unity batches (see ZT_UNITY_BUILD below).

include(${CMAKE_CURRENT_LIST_DIR}/Precompiled.cmake)

# Unity builds: every target compiles its sources in batches of
# ZT_UNITY_BATCH_SIZE files, one compiler run per batch, so the headers the
# files share are read and their templates instantiated once per batch.
# Names local to a file (anonymous namespaces, static functions) then meet
# the other files of the batch: a source whose local names clash with a
# neighbour's is listed in ZT_UNITY_EXCLUDE (path from the top folder) and
# compiles alone. A clash shows as a compile error ("redefinition of ...",
# "ambiguous"), never silently, but only in a unity build: a new file
# batched with a neighbour may need an entry here.
# Measured on clean builds without ccache: about 30% less compile CPU time
# for the libraries and tests, so it is on by default. An incremental build
# recompiles a changed file's whole batch; -DZT_UNITY_BUILD=OFF compiles
# every file alone (the sanitizer and fuzz builds keep the default).
# Keep names local to a file distinct from its folder's other files (shared
# test helpers belong in the folder's *_test_support.h).
option(ZT_UNITY_BUILD "Compile the sources of each target in batches" ON)
set(ZT_UNITY_BATCH_SIZE 8 CACHE STRING "Sources per unity batch")
set(CMAKE_UNITY_BUILD ${ZT_UNITY_BUILD})
set(CMAKE_UNITY_BUILD_BATCH_SIZE ${ZT_UNITY_BATCH_SIZE})
set(ZT_UNITY_EXCLUDE
  crypto/cores/serpent.cpp
  crypto/cores/serpent_test.cpp
  engine/base/streams.cpp
  engine/base/variant_exchange_test.cpp
  engine/core/disk_table_session_test.cpp
  engine/core/local_cursor_test.cpp
  engine/core/record_operations_suite_test.cpp
  engine/core/temporary_record_manager.cpp
  engine/storage/data_types_test.cpp
  foundation/controls/panel_test.cpp
  foundation/controls/scrolling/wrappers_test.cpp
  foundation/ebook/ebook_stream.cpp
  foundation/ebook/ebook_stream_test.cpp
  foundation/forms/section/section_rules_test.cpp
  legacy/container/oldformats_test.cpp
  legacy/container/page_file_manager.cpp
  platform/mime/mime_message.cpp
  platform/richtext/rtf/rtf_writer.cpp
)

function(_zt_unity_exclusions)
  foreach(source ${ARGN})
    file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${source})
    if(relative IN_LIST ZT_UNITY_EXCLUDE)
      set_source_files_properties(${source} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
endfunction()

function(zt_add_subfolders)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

function(zt_top_label out)
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  string(REGEX REPLACE "/.*" "" top "${rel}")
  set(${out} ${top} PARENT_SCOPE)
endfunction()

# Every gtest program that CTest runs whole (a program named *_tests) reports
# tests that skipped, with none failing, as a skip: the program exits with
# code 77 then (testing/skip_exit_code.cpp) and its entry takes that code as
# "skipped". Other commands are added as they stand.
function(add_test)
  _add_test(${ARGV})
  if(NOT ARGV0 STREQUAL "NAME")
    return()
  endif()
  cmake_parse_arguments(ZT_TEST "" "NAME" "COMMAND" ${ARGV})
  if(NOT ZT_TEST_COMMAND)
    return()
  endif()
  list(GET ZT_TEST_COMMAND 0 program)
  if(TARGET ${program} AND program MATCHES "_tests$")
    get_target_property(kind ${program} TYPE)
    if(kind STREQUAL "EXECUTABLE")
      target_link_libraries(${program} PRIVATE zt_gtest_skip_code)
      set_tests_properties(${ZT_TEST_NAME} PROPERTIES SKIP_RETURN_CODE 77)
    endif()
  endif()
endfunction()

function(zt_library name)
  cmake_parse_arguments(ARG "QT_TEST_MAIN" "" "DEPS;TEST_DEPS;LABELS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  # *_tests.cpp: a test program of its own that the folder adds itself.
  file(GLOB own_programs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_tests.cpp)
  if(tests OR own_programs)
    list(REMOVE_ITEM sources ${tests} ${own_programs})
  endif()
  file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  _zt_unity_exclusions(${sources} ${tests})
  add_library(${name} STATIC ${sources} ${headers})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} Threads::Threads)
  if(NOT sources)
    set_target_properties(${name} PROPERTIES LINKER_LANGUAGE CXX)
  else()
    zt_register_pch_user(${name} LIBRARY)
  endif()

  if(tests)
    zt_top_label(label)
    add_executable(${name}_tests ${tests})
    set_target_properties(${name}_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    target_link_libraries(${name}_tests PRIVATE ${name} ${ARG_TEST_DEPS} GTest::gtest GTest::gmock zt_gtest_skip_code)
    target_compile_options(${name}_tests PRIVATE ${ZT_TEST_COMPILE_OPTIONS})
    zt_register_pch_user(${name}_tests TEST)
    if(ARG_QT_TEST_MAIN)
      target_link_libraries(${name}_tests PRIVATE zt_qt_test_main)
    else()
      target_link_libraries(${name}_tests PRIVATE GTest::gtest_main)
    endif()
    target_compile_definitions(${name}_tests PRIVATE
      ZT_SOURCE_DIR="${CMAKE_SOURCE_DIR}" ZT_BINARY_DIR="${CMAKE_BINARY_DIR}"
      ZT_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/testdata")
    gtest_discover_tests(${name}_tests
      DISCOVERY_MODE PRE_TEST
      WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
      PROPERTIES LABELS ${label} ENVIRONMENT "QT_QPA_PLATFORM=offscreen" SKIP_RETURN_CODE 77)
    # Further labels: a CTest include file run after the discovered tests'
    # own sets them on the list those leave behind.
    if(ARG_LABELS)
      set(labels_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_tests_labels.cmake)
      file(WRITE ${labels_file}
        "if(${name}_tests_TESTS)\n"
        "  set_tests_properties(\${${name}_tests_TESTS} PROPERTIES LABELS \"${label};${ARG_LABELS}\")\n"
        "endif()\n")
      set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${labels_file})
    endif()
  endif()
endfunction()

# zt_benchmark(NAME SOURCES files... DEPS targets...)
#   A Google Benchmark program in build/bench/. ctest runs it once as
#   bench_once.NAME (label bench): every benchmark on the small data of
#   ZT_BENCH_QUICK, with the shortest time, failing on any error; its
#   figures mean nothing there.
function(zt_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main)
  add_test(NAME bench_once.${name} COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/bench/run_once.py $<TARGET_FILE:${name}>)
  set_tests_properties(bench_once.${name} PROPERTIES LABELS bench TIMEOUT 300
                       ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# zt_program_artwork(NAME PROGRAM program TABLE file ROLES file FUNCTION name [ICON resource])
#   A static library holding one program's pictures: the build's artwork tool
#   makes every entry of TABLE as the role map ROLES says (icon-theme pictures,
#   composed icons, the program's SVG drawings in the folder "artwork" beside
#   the tables) into build/artwork/<program>/ and compiles them into the
#   library; FUNCTION() returns the set for UseProgramResources. ICON names
#   the "ICON" entry that is the program's own icon: it is written beside the
#   program as well (build/bin/<program>.png), for its desktop entries.
set(ZT_ICON_THEMES /usr/share/icons/breeze:/usr/share/icons/Adwaita CACHE STRING
    "The freedesktop icon themes the programs' pictures come from, searched in order")
function(zt_program_artwork name)
  cmake_parse_arguments(ARG "" "PROGRAM;TABLE;ROLES;FUNCTION;ICON" "" ${ARGN})
  set(source ${CMAKE_CURRENT_BINARY_DIR}/${ARG_PROGRAM}_artwork.cpp)
  set(drawings ${CMAKE_CURRENT_SOURCE_DIR}/artwork)
  file(GLOB drawing_files CONFIGURE_DEPENDS ${drawings}/*.svg)
  set(copy_icon)
  if(ARG_ICON)
    string(TOLOWER ${ARG_ICON} icon)
    set(copy_icon COMMAND ${CMAKE_COMMAND} -E copy_if_different
        ${CMAKE_BINARY_DIR}/artwork/${ARG_PROGRAM}/icon/${icon}.png ${CMAKE_BINARY_DIR}/bin/${ARG_PROGRAM}.png)
  endif()
  add_custom_command(OUTPUT ${source}
    COMMAND zt_artwork --program ${ARG_PROGRAM} --table ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_TABLE}
            --roles ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_ROLES} --themes ${ZT_ICON_THEMES} --drawings ${drawings}
            --png-folder ${CMAKE_BINARY_DIR}/artwork/${ARG_PROGRAM}
            --source ${source} --function ${ARG_FUNCTION}
    ${copy_icon}
    DEPENDS zt_artwork ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_TABLE} ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_ROLES}
            ${drawing_files}
    COMMENT "Drawing the pictures of ${ARG_PROGRAM}"
    VERBATIM)
  add_library(${name} STATIC ${source})
  target_link_libraries(${name} PUBLIC foundation_controls)
endfunction()
