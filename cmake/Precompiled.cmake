# Shared precompiled headers.
#
# Most of a test's compile time goes into GoogleTest, GoogleMock, Qt and the
# standard headers, and most of a Qt library's into Qt's headers, so targets
# reuse one of three precompiled headers that small carrier targets build once:
#   zt_pch_tests     tests without Qt
#   zt_pch_tests_qt  tests that link Qt
#   zt_pch_qt        libraries that link Qt
# Plain C++ libraries (crypto/, engine/) compile fast without one.
# GCC uses a precompiled header only when the reusing compile has the same
# options (optimisation, -fPIC/-fPIE) and defines every macro the header was
# built with, so the Qt carriers take only Qt Core's macros and the include
# folders of the Qt modules whose headers they hold; -Winvalid-pch reports a
# header that is not used. zt_library() registers its targets; the kinds are
# chosen at the end of the configure step, when every target's links are
# known. Configure with -DZT_PRECOMPILED_HEADERS=OFF to build without them.

option(ZT_PRECOMPILED_HEADERS "Build with shared precompiled headers" ON)

set(ZT_PCH_STD
  <algorithm> <array> <cstdint> <cstring> <functional> <memory> <stdexcept> <string> <string_view> <vector>)
set(ZT_PCH_STD_TESTS ${ZT_PCH_STD}
  <chrono> <cmath> <cstdio> <cstdlib> <filesystem> <fstream> <map> <mutex> <optional> <random> <set>
  <sstream> <thread>)
set(ZT_PCH_GTEST <gtest/gtest.h> <gmock/gmock.h>)
set(ZT_PCH_QT
  <QByteArray> <QDir> <QFile> <QFileInfo> <QHash> <QList> <QMap> <QObject> <QString> <QStringList>
  <QVariant>
  <QApplication> <QColor> <QFont> <QImage> <QKeyEvent> <QLabel> <QMouseEvent> <QPainter> <QPixmap>
  <QScrollBar> <QStyle> <QWidget>)
set(ZT_PCH_QT_TESTS ${ZT_PCH_QT} <QBuffer> <QElapsedTimer> <QTemporaryDir> <QTimer>)

# Compile options of every test source: -Og keeps the test's own code quick
# to build and easy to step through; the code under test keeps the build
# type's optimisation.
set(ZT_TEST_COMPILE_OPTIONS $<$<NOT:$<CONFIG:Debug>>:-Og>)

function(_zt_pch_carrier name kind)
  cmake_parse_arguments(ARG "" "" "LINKS;HEADERS" ${ARGN})
  set(anchor ${CMAKE_BINARY_DIR}/pch/${name}.cpp)
  if(kind STREQUAL "TEST")
    file(CONFIGURE OUTPUT ${anchor} CONTENT "int main() { return 0; }\n")
    add_executable(${name} ${anchor})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/pch)
    target_compile_options(${name} PRIVATE ${ZT_TEST_COMPILE_OPTIONS})
  else()
    file(CONFIGURE OUTPUT ${anchor} CONTENT "// Builds the shared precompiled header.\n")
    add_library(${name} STATIC ${anchor})
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_LINKS})
  if("Qt6::Core" IN_LIST ARG_LINKS)
    target_include_directories(${name} SYSTEM PRIVATE
      $<TARGET_PROPERTY:Qt6::Gui,INTERFACE_INCLUDE_DIRECTORIES>
      $<TARGET_PROPERTY:Qt6::Widgets,INTERFACE_INCLUDE_DIRECTORIES>)
  endif()
  target_precompile_headers(${name} PRIVATE ${ARG_HEADERS})
endfunction()

if(ZT_PRECOMPILED_HEADERS)
  _zt_pch_carrier(zt_pch_tests TEST
    LINKS GTest::gtest GTest::gmock
    HEADERS ${ZT_PCH_GTEST} ${ZT_PCH_STD_TESTS})
  _zt_pch_carrier(zt_pch_tests_qt TEST
    LINKS GTest::gtest GTest::gmock Qt6::Core
    HEADERS ${ZT_PCH_GTEST} ${ZT_PCH_STD_TESTS} ${ZT_PCH_QT_TESTS})
  _zt_pch_carrier(zt_pch_qt LIBRARY
    LINKS Qt6::Core
    HEADERS ${ZT_PCH_STD} ${ZT_PCH_QT})
endif()

# Adds every target that `target` links, directly or through others, to the
# list named by `out` (names only; generator expressions are skipped).
function(_zt_link_closure target out)
  set(seen ${${out}})
  set(queue ${target})
  while(queue)
    list(POP_FRONT queue current)
    if(NOT TARGET ${current})
      continue()
    endif()
    get_target_property(aliased ${current} ALIASED_TARGET)
    if(aliased)
      set(current ${aliased})
    endif()
    get_target_property(imported ${current} IMPORTED)
    set(links)
    if(NOT imported)
      get_target_property(direct ${current} LINK_LIBRARIES)
      if(direct)
        list(APPEND links ${direct})
      endif()
    endif()
    get_target_property(iface ${current} INTERFACE_LINK_LIBRARIES)
    if(iface)
      list(APPEND links ${iface})
    endif()
    foreach(link ${links})
      if(link MATCHES "^\\$<" OR NOT TARGET ${link})
        continue()
      endif()
      if(NOT link IN_LIST seen)
        list(APPEND seen ${link})
        list(APPEND queue ${link})
      endif()
    endforeach()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# Called by zt_library for its library (kind LIBRARY) and test program (TEST).
function(zt_register_pch_user target kind)
  if(NOT ZT_PRECOMPILED_HEADERS)
    return()
  endif()
  set_property(GLOBAL APPEND PROPERTY ZT_PCH_USERS_${kind} ${target})
  get_property(deferred GLOBAL PROPERTY ZT_PCH_DEFERRED)
  if(NOT deferred)
    set_property(GLOBAL PROPERTY ZT_PCH_DEFERRED ON)
    cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _zt_assign_pch)
  endif()
endfunction()

function(_zt_assign_pch)
  foreach(kind TEST LIBRARY)
    get_property(users GLOBAL PROPERTY ZT_PCH_USERS_${kind})
    foreach(target ${users})
      set(closure)
      _zt_link_closure(${target} closure)
      set(qt OFF)
      if("Qt6::Core" IN_LIST closure OR "Qt6::Gui" IN_LIST closure OR "Qt6::Widgets" IN_LIST closure)
        set(qt ON)
      endif()
      if(kind STREQUAL "TEST")
        set(carrier zt_pch_tests)
        if(qt)
          set(carrier zt_pch_tests_qt)
        endif()
      elseif(qt)
        set(carrier zt_pch_qt)
      else()
        set(carrier)
      endif()
      if(carrier)
        set_property(TARGET ${target} PROPERTY PRECOMPILE_HEADERS_REUSE_FROM ${carrier})
        add_dependencies(${target} ${carrier})
      endif()
    endforeach()
  endforeach()
endfunction()
