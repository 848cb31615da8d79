# Precompiled headers (GCC): the standard library, Qt, QCoro and nlohmann/json make up about nine
# tenths of what each of our source files reads. Two headers are precompiled once each, in a
# small library of their own, and every library, area and test program reuses one of them
# (REUSE_FROM) instead of reading those headers again:
#   vuro_pch_core   cmake/pch/core.h: std, Qt Core and Network, QCoro, nlohmann (sdk, query cache)
#   vuro_pch_ui     cmake/pch/ui.h: core.h with Qt Gui, Qml and Quick (kit, areas, tests)
# A precompiled header serves a file only if both are compiled with the same options and every
# macro defined on the precompiled header's command line is defined the same way for the file:
# the two libraries link Qt6::Core alone (QT_CORE_LIB and QT_NO_DEBUG, which every user links
# too) and see the other modules' headers only through their include folders. CMake compiles
# the users with -Winvalid-pch: a file that cannot use it fails the build (-Werror) instead of
# silently reading the headers again.
# Off by default (-DVURO_PCH=ON turns it on; other compilers never: clang's precompiled headers
# must match exactly): with GCC 12 it did not pay. Measured on 48 files of every kind (sdk,
# areas, tests, generated moc, type registration and QML cache files), cold, CPU seconds:
# 518 without, 552 with (and 36 once for the two headers). Loading a 170-200 MB precompiled
# header costs about 3.3 s per file (an empty file went from 0.1 to 3.4 s); reading the headers
# it replaces cost about as much: our heavy files spend their time instantiating templates and
# optimising, not parsing (src/task/model.cpp 26.6 s without, 24.2 s with). Worth measuring
# again with another compiler or a smaller header.
set(VURO_PCH_ENABLED FALSE)
if(VURO_PCH AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(VURO_PCH_ENABLED TRUE)
endif()
# The C++ files that qmlcachegen makes of our QML (one per .qml file, about a fifth of all files
# compiled) are another matter: each reads the same Qt Qml headers, about 150,000 lines, to
# compile a few small functions. Precompiled (cmake/pch/qml.h) they cost about half: 2.7 instead
# of 5.0 CPU seconds each, measured cold. On by default (GCC); every QML module gets it from
# vuro_qml_module_pch (vuro_area calls it).
# A unity build reads those headers once per batch of the files already, and a batch that mixed
# them with the target's own files could not use the header: no precompiled header then.
set(VURO_QMLCACHE_PCH_ENABLED FALSE)
if(VURO_QMLCACHE_PCH AND NOT VURO_UNITY AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(VURO_QMLCACHE_PCH_ENABLED TRUE)
endif()

set(VURO_PCH_QUIET -Wno-array-bounds -Wno-stringop-overread -Wno-stringop-overflow -Wno-restrict)

function(vuro_pch_host target header)
  add_library(${target} STATIC ${CMAKE_SOURCE_DIR}/cmake/pch/host.cpp)
  set_target_properties(${target} PROPERTIES AUTOMOC OFF AUTORCC OFF AUTOUIC OFF)
  target_link_libraries(${target} PRIVATE Qt6::Core)
  foreach(lib IN LISTS ARGN)
    target_include_directories(${target} SYSTEM PRIVATE
      $<TARGET_PROPERTY:${lib},INTERFACE_INCLUDE_DIRECTORIES>)
  endforeach()
  target_compile_options(${target} PRIVATE ${VURO_PCH_CCACHE_OPTIONS})
  target_precompile_headers(${target} PRIVATE ${CMAKE_SOURCE_DIR}/cmake/pch/${header})
endfunction()
if(VURO_PCH_ENABLED)
  vuro_pch_host(vuro_pch_core core.h Qt6::Network QCoro6::Core nlohmann_json::nlohmann_json)
  vuro_pch_host(vuro_pch_ui ui.h Qt6::Network QCoro6::Core nlohmann_json::nlohmann_json Qt6::Gui
    Qt6::Qml Qt6::Quick)
  # Most of its users get -pthread (it defines _REENTRANT) from vuro_base's libraries; all of them
  # compile with it, so that one header serves them all.
  target_compile_options(vuro_pch_ui PRIVATE -pthread)
endif()

# vuro_use_pch(<target> CORE|UI): the target's C++ files use that precompiled header. Every
# library, area and test program calls it (vuro_area, vuro_gtest and vuro_qtest do), so a new
# one gets it by default. The target must link Qt6::Core, directly or through our libraries.
function(vuro_use_pch target kind)
  if(NOT VURO_PCH_ENABLED)
    return()
  endif()
  # GCC 12 does not keep quiet about the standard library's own code read from a precompiled
  # header: its flow-based warnings (false positives on std::string's inlined copies, which it
  # keeps to itself without one) then stop the build. Those are off in files that use one; a
  # -DVURO_PCH=OFF build still reports them in our code.
  target_compile_options(${target} PRIVATE
    $<$<COMPILE_LANGUAGE:CXX>:${VURO_PCH_QUIET};${VURO_PCH_CCACHE_OPTIONS}>)
  if(kind STREQUAL "CORE")
    target_precompile_headers(${target} REUSE_FROM vuro_pch_core)
  elseif(kind STREQUAL "UI")
    target_compile_options(${target} PRIVATE -pthread)
    target_precompile_headers(${target} REUSE_FROM vuro_pch_ui)
  else()
    message(FATAL_ERROR "vuro_use_pch: CORE or UI, not ${kind}")
  endif()
endfunction()

if(VURO_QMLCACHE_PCH_ENABLED AND NOT VURO_PCH_ENABLED)
  vuro_pch_host(vuro_pch_qml qml.h Qt6::Qml)
  target_compile_options(vuro_pch_qml PRIVATE -pthread)
endif()

# vuro_qml_module_pch(<target>): after qt_add_qml_module, the QML cache's C++ files of the target
# use cmake/pch/qml.h; its other files (ours, moc's, the type registrations) do not.
# With VURO_PCH those files use the general header like the rest of the target.
function(vuro_qml_module_pch target)
  if(NOT VURO_QMLCACHE_PCH_ENABLED OR VURO_PCH_ENABLED)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  set(cache_sources)
  foreach(source IN LISTS sources)
    if(source MATCHES "/\\.rcc/qmlcache/.*_qml\\.cpp$")
      list(APPEND cache_sources ${source})
    else()
      set_property(SOURCE ${source} PROPERTY SKIP_PRECOMPILE_HEADERS ON)
    endif()
  endforeach()
  if(NOT cache_sources)
    return()
  endif()
  # Added to the target after this runs.
  set_property(SOURCE ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/mocs_compilation.cpp
    ${CMAKE_CURRENT_BINARY_DIR}/${target}_qmltyperegistrations.cpp
    ${CMAKE_CURRENT_BINARY_DIR}/.rcc/qmlcache/${target}_qmlcache_loader.cpp
    PROPERTY SKIP_PRECOMPILE_HEADERS ON)
  set_property(SOURCE ${cache_sources} APPEND PROPERTY COMPILE_OPTIONS -pthread ${VURO_PCH_QUIET}
    ${VURO_PCH_CCACHE_OPTIONS})
  target_precompile_headers(${target} REUSE_FROM vuro_pch_qml)
endfunction()
