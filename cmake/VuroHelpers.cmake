# Shared helpers. Each area globs its own sources so that adding a file needs no edit of a
# CMakeLists.txt that another area also touches.

# vuro_glob_sources(<out-var> <dir> [EXCLUDE <regex>...])
function(vuro_glob_sources out dir)
  cmake_parse_arguments(ARG "" "" "EXCLUDE" ${ARGN})
  file(GLOB_RECURSE found CONFIGURE_DEPENDS
    "${dir}/*.cpp" "${dir}/*.h" "${dir}/*.hpp" "${dir}/*.c")
  foreach(pattern IN LISTS ARG_EXCLUDE)
    list(FILTER found EXCLUDE REGEX "${pattern}")
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# vuro_gtest(<name> [QT_APP] SOURCES ... LIBS ... [LABELS ...] [TIMEOUT s])
# A GoogleTest executable registered with ctest (one ctest entry per executable, so
# fixtures that start servers start once). QT_APP gives it a main that creates a
# QCoreApplication first, for code that runs on an event loop.
# Test programs that use the kit (directly or through the app) fail a test on any key that names
# no colour, text, text style or picture.
function(vuro_uses_kit out libs)
  set(${out} FALSE PARENT_SCOPE)
  foreach(lib vuro_kit vuro_app vuro_app_qml)
    if(lib IN_LIST libs)
      set(${out} TRUE PARENT_SCOPE)
    endif()
  endforeach()
endfunction()

# The test programs' own sources are compiled with -O1 in the optimised configurations: the
# code they test comes from the libraries, built as configured (-O2); the tests' bodies (many
# lambdas, coroutines and assertion macros) cost much more to optimise than they gain from it.
function(vuro_test_optimisation target)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" OR CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo,Release>:-O1>)
  endif()
endfunction()

# Test programs whose files define the same names in their anonymous namespaces (fixtures, case
# tables, settle helpers): a unity build of them would be one unit with the names twice, so each
# of their files is compiled alone. A new program joins the list, or gives its helpers names of
# their own, when its unity build fails with a redefinition.
set(VURO_UNITY_SKIP test_api_tasks test_api_projects attachment_cache_test test_board_view_maths
  test_api_account test_crdt test_rich_text test_task_detail test_task_panel test_task_runs
  test_task_relations test_task_timeline test_task_viewer)
function(vuro_test_unity target)
  if(target IN_LIST VURO_UNITY_SKIP)
    set_target_properties(${target} PROPERTIES UNITY_BUILD OFF)
  endif()
endfunction()

function(vuro_gtest name)
  cmake_parse_arguments(ARG "QT_APP" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  vuro_uses_kit(uses_kit "${ARG_LIBS}")
  if(uses_kit)
    list(APPEND ARG_SOURCES ${CMAKE_SOURCE_DIR}/tests/unknown_keys_gtest.cpp)
  endif()
  if(ARG_QT_APP)
    add_executable(${name} ${ARG_SOURCES} ${CMAKE_SOURCE_DIR}/tests/gtest_qt_main.cpp)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock vuro_test_support)
  else()
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main
      vuro_test_support)
  endif()
  vuro_test_optimisation(${name})
  vuro_test_unity(${name})
  vuro_use_pch(${name} UI)
  add_test(NAME ${name} COMMAND ${name})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT}
    ENVIRONMENT "VURO_SOURCE_DIR=${CMAKE_SOURCE_DIR};VURO_BINARY_DIR=${CMAKE_BINARY_DIR}")
  if(ARG_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}")
  endif()
endfunction()

# vuro_qtest(<name> [WINDOWS] SOURCES ... LIBS ... [TIMEOUT s])
# A Qt Test executable (event loop, QML or a window). Runs under the Xvfb display and the
# private D-Bus session that `make test` provides. Tests that show windows (WINDOWS, or any
# that links the app's views) take the display one at a time: without a window manager the
# keyboard focus is one for the whole display, and two tests activating their windows at
# once would take it from each other.
function(vuro_qtest name)
  cmake_parse_arguments(ARG "WINDOWS" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  vuro_uses_kit(uses_kit "${ARG_LIBS}")
  if(uses_kit)
    list(APPEND ARG_SOURCES ${CMAKE_SOURCE_DIR}/tests/unknown_keys_qtest.cpp)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} Qt6::Test vuro_test_support)
  vuro_test_optimisation(${name})
  vuro_test_unity(${name})
  vuro_use_pch(${name} UI)
  add_test(NAME ${name} COMMAND ${name})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT}
    ENVIRONMENT "VURO_SOURCE_DIR=${CMAKE_SOURCE_DIR};VURO_BINARY_DIR=${CMAKE_BINARY_DIR}")
  if(ARG_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}")
  endif()
  if(ARG_WINDOWS OR "vuro_areas" IN_LIST ARG_LIBS)
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK display)
  endif()
endfunction()

# vuro_area(<target> [URI <qml-uri> [IMPORTS <uri>...]] [SOURCES <file>...] [EXCLUDE <regex>...]
#           LIBS <lib>...)
# One area of the application: a static library of the folder's sources (all of them, its
# subfolders too, unless SOURCES names them) and, with URI, the QML module of that area with the
# folder's own .qml files. Headers are included by their path from src/ ("realtime/hub.h"),
# so every area sees src/ and the top of the tree, and nothing else. IMPORTS: modules that an
# import of this one brings along.
function(vuro_area target)
  cmake_parse_arguments(ARG "" "URI" "SOURCES;EXCLUDE;LIBS;IMPORTS" ${ARGN})
  if(ARG_SOURCES)
    set(sources ${ARG_SOURCES})
  else()
    vuro_glob_sources(sources ${CMAKE_CURRENT_SOURCE_DIR} EXCLUDE ${ARG_EXCLUDE})
  endif()
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${target} PUBLIC ${ARG_LIBS})
  vuro_use_pch(${target} UI)
  if(NOT ARG_URI)
    return()
  endif()
  file(GLOB qml_files CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} *.qml)
  string(REPLACE "." "/" uri_path ${ARG_URI})
  qt_add_qml_module(${target}
    URI ${ARG_URI}
    VERSION 1.0
    RESOURCE_PREFIX /qt/qml
    OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/qml/${uri_path}
    QML_FILES ${qml_files}
    IMPORTS ${ARG_IMPORTS})
  # The generated type registrations include each registered header by its file name alone:
  # only that generated file looks into the area's folder.
  set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${target}_qmltyperegistrations.cpp
    PROPERTIES INCLUDE_DIRECTORIES ${CMAKE_CURRENT_SOURCE_DIR})
  # At the end of the folder's CMakeLists.txt: it may add more QML files to the module.
  cmake_language(EVAL CODE "cmake_language(DEFER CALL vuro_qml_module_pch [[${target}]])")
endfunction()
