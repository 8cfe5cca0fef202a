# Shared helpers for the layer libraries, tests and benchmarks.

set(QUORVEL_ROOT ${CMAKE_CURRENT_LIST_DIR}/..)

# Debian's ccache, when installed: paths taken relative to the checkout so that clones in other
# folders (CI's fresh clone, work trees) share one cache; the sloppiness lets it cache
# precompiled headers.
find_program(QUORVEL_CCACHE ccache)
if(QUORVEL_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  get_filename_component(quorvel_root_abs ${QUORVEL_ROOT} ABSOLUTE)
  set(launcher ${CMAKE_COMMAND} -E env CCACHE_BASEDIR=${quorvel_root_abs} CCACHE_NOHASHDIR=1
    CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime,system_headers
    ${QUORVEL_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${launcher})
  set(CMAKE_C_COMPILER_LAUNCHER ${launcher})
endif()

# Precompiled Qt headers: one set for the Qt Core layers, one for everything with widgets.
set(QUORVEL_PCH_CORE <QObject> <QString> <QStringList> <QByteArray> <QList> <QHash> <QMap>
  <QSet> <QVariant> <QDateTime> <QJsonDocument> <QJsonObject> <QJsonArray> <QJsonValue>
  <QPointer> <QTimer> <QFile> <QDir> <QUrl> <memory> <optional> <functional> <vector>)
set(QUORVEL_PCH_WIDGETS ${QUORVEL_PCH_CORE} <QWidget> <QPainter> <QPainterPath>
  <QApplication> <QVBoxLayout> <QHBoxLayout> <QLabel> <QFontMetricsF> <QEvent> <QMouseEvent>)

# Every layer library shares one of two precompiled headers (Qt Core, or widgets), built once
# with the layers' own flags.
function(quorvel_layer_pch kind)
  set(pch quorvel_layer_pch_${kind})
  if(TARGET ${pch})
    return()
  endif()
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/${pch}.cpp CONTENT "// precompiled headers of the layer libraries\n")
  add_library(${pch} STATIC ${CMAKE_BINARY_DIR}/${pch}.cpp)
  target_compile_options(${pch} PRIVATE -pthread -Wall -Wextra -Wno-unused-parameter)
  if(kind STREQUAL "widgets")
    target_link_libraries(${pch} PRIVATE Qt6::Widgets)
    target_precompile_headers(${pch} PRIVATE ${QUORVEL_PCH_WIDGETS})
  else()
    target_link_libraries(${pch} PRIVATE Qt6::Core)
    target_precompile_headers(${pch} PRIVATE ${QUORVEL_PCH_CORE})
  endif()
endfunction()

# quorvel_layer(NAME DIRS <dir>... [EXCLUDE <regex>] [LIBS <lib>...] [WIDGETS])
# One static library made of every source under the given folders (globbed, so a new file
# needs no edit here). LIBS are linked PUBLIC; a library's other uses are declared with
# target_link_libraries. The folders are kept on the target (QUORVEL_DIRS, relative to the
# checkout) for the architecture check, which maps every source file to its library.
function(quorvel_layer name)
  cmake_parse_arguments(L "WIDGETS" "EXCLUDE" "DIRS;LIBS" ${ARGN})
  set(sources)
  set(rel_dirs)
  get_filename_component(root_abs ${QUORVEL_ROOT} ABSOLUTE)
  foreach(dir ${L_DIRS})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
      ${dir}/*.cpp ${dir}/*.h ${dir}/*.qrc)
    list(APPEND sources ${found})
    file(RELATIVE_PATH rel ${root_abs} ${dir})
    list(APPEND rel_dirs ${rel})
  endforeach()
  if(L_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${L_EXCLUDE}")
  endif()
  if(NOT sources)
    set(stub ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
    file(CONFIGURE OUTPUT ${stub} CONTENT "// layer has no sources yet\n")
    set(sources ${stub})
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${QUORVEL_ROOT})
  target_link_libraries(${name} PUBLIC ${L_LIBS})
  # -pthread everywhere (some libraries ask for it), so that the shared header fits them all.
  target_compile_options(${name} PRIVATE -pthread -Wall -Wextra -Wno-unused-parameter)
  set_target_properties(${name} PROPERTIES QUORVEL_DIRS "${rel_dirs}")
  set_property(GLOBAL APPEND PROPERTY QUORVEL_LAYERS ${name})
  if(QUORVEL_FUZZ)
    # The fuzz build instruments its layers with flags of their own: a shared header built
    # without them does not fit.
  elseif(L_WIDGETS OR "Qt6::Widgets" IN_LIST L_LIBS)
    quorvel_layer_pch(widgets)
    target_precompile_headers(${name} REUSE_FROM quorvel_layer_pch_widgets)
  elseif(TARGET Qt6::Core)
    quorvel_layer_pch(core)
    target_precompile_headers(${name} REUSE_FROM quorvel_layer_pch_core)
  endif()
endfunction()

# quorvel_feature(<Name> [MODEL_USES <PUBLIC|PRIVATE> <library>...] [VIEWS_USES ...])
# The two libraries of Features/<Name>: quorvel_<name>_model (Model/ and Engine/: state,
# clients, input and output; no widgets), above the link when it names quorvel_link (a client
# the link hosts), and quorvel_<name>_views (Views/ and Drag/: widgets), above the link. Each links only what it names: PUBLIC where its headers include
# that library's, PRIVATE where only its sources do. Views link their own model.
function(quorvel_feature name)
  cmake_parse_arguments(F "" "" "MODEL_USES;VIEWS_USES" ${ARGN})
  string(REGEX REPLACE "([a-z])([A-Z])" "\\1_\\2" snake ${name})
  string(TOLOWER ${snake} snake)
  set(dir ${CMAKE_CURRENT_SOURCE_DIR})
  set(model_dirs)
  foreach(sub Model Engine)
    if(IS_DIRECTORY ${dir}/${sub})
      list(APPEND model_dirs ${dir}/${sub})
    endif()
  endforeach()
  set(view_dirs)
  foreach(sub Views Drag)
    if(IS_DIRECTORY ${dir}/${sub})
      list(APPEND view_dirs ${dir}/${sub})
    endif()
  endforeach()
  if(model_dirs)
    quorvel_layer(quorvel_${snake}_model DIRS ${model_dirs} LIBS Qt6::Core Qt6::Gui QCoro6::Core)
    target_link_libraries(quorvel_${snake}_model ${F_MODEL_USES})
    set_property(GLOBAL APPEND PROPERTY QUORVEL_FEATURE_MODELS quorvel_${snake}_model)
  endif()
  if(view_dirs)
    quorvel_layer(quorvel_${snake}_views DIRS ${view_dirs} LIBS Qt6::Widgets)
    if(model_dirs)
      target_link_libraries(quorvel_${snake}_views PUBLIC quorvel_${snake}_model)
    endif()
    target_link_libraries(quorvel_${snake}_views ${F_VIEWS_USES})
    set_property(GLOBAL APPEND PROPERTY QUORVEL_FEATURE_VIEWS quorvel_${snake}_views)
  endif()
endfunction()

# Tests and benchmarks share one precompiled header, built once with their own flags.
function(quorvel_tool_pch)
  if(TARGET quorvel_tool_pch)
    return()
  endif()
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/quorvel_tool_pch.cpp CONTENT "// precompiled headers of tests and benchmarks\n")
  add_library(quorvel_tool_pch STATIC ${CMAKE_BINARY_DIR}/quorvel_tool_pch.cpp)
  target_link_libraries(quorvel_tool_pch PRIVATE Qt6::Widgets)
  target_compile_options(quorvel_tool_pch PRIVATE -pthread)
  quorvel_tool_flags(quorvel_tool_pch)
  target_precompile_headers(quorvel_tool_pch PRIVATE ${QUORVEL_PCH_WIDGETS})
  # What every test process does besides its cases (tests/support/TestProcess.cpp): a network
  # of its own before main(), and no skip where none is allowed.
  add_library(quorvel_test_process OBJECT ${QUORVEL_ROOT}/tests/support/TestProcess.cpp)
  target_link_libraries(quorvel_test_process PRIVATE Qt6::Test)
  quorvel_tool_flags(quorvel_test_process)
endfunction()

function(quorvel_tool_flags name)
  target_include_directories(${name} PRIVATE ${QUORVEL_ROOT} ${QUORVEL_ROOT}/tests/support)
  target_compile_definitions(${name} PRIVATE
    QUORVEL_SOURCE_DIR="${QUORVEL_ROOT}"
    QUORVEL_SHARED_DIR="${QUORVEL_ROOT}/../shared"
    QUORVEL_BINARY_DIR="${CMAKE_BINARY_DIR}")
endfunction()

# quorvel_test(NAME SOURCES <file>... [LIBS <lib>...] [TIMEOUT s])
# A Qt Test executable run by CTest without a display and with a home of its own, and with a
# session bus address that leads nowhere, so that no test reaches the desktop's keychain; a test
# that needs a session bus starts its own (tests/support/PrivateBus.h). Wherever it is started,
# it runs in a network namespace of its own (tests/support/TestProcess.cpp).
function(quorvel_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  # The same -pthread and Qt modules in every test, so that the shared header fits them all.
  target_link_libraries(${name} PRIVATE Qt6::Test Qt6::Widgets ${T_LIBS})
  target_compile_options(${name} PRIVATE -pthread)
  target_link_options(${name} PRIVATE -pthread)
  quorvel_tool_flags(${name})
  quorvel_tool_pch()
  target_precompile_headers(${name} REUSE_FROM quorvel_tool_pch)
  target_link_libraries(${name} PRIVATE quorvel_test_process)
  add_test(NAME ${name} COMMAND ${name})
  set(home ${CMAKE_BINARY_DIR}/test-home/${name})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT} ENVIRONMENT
    "QT_QPA_PLATFORM=offscreen;QTWEBENGINE_DISABLE_SANDBOX=1;HOME=${home};XDG_CONFIG_HOME=${home}/config;XDG_DATA_HOME=${home}/data;XDG_CACHE_HOME=${home}/cache;XDG_RUNTIME_DIR=${home}/run;DBUS_SESSION_BUS_ADDRESS=unix:path=${home}/run/no-session-bus;QUORVEL_TEST_ARTIFACTS=${CMAKE_BINARY_DIR}/artifacts;QUORVEL_STANDIN=${CMAKE_BINARY_DIR}/tools/standin/quorvel-standin")
  file(MAKE_DIRECTORY ${home}/config ${home}/data ${home}/cache ${home}/run)
  file(CHMOD ${home}/run DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
endfunction()

# quorvel_bench(NAME SOURCES <file>... [LIBS <lib>...])
function(quorvel_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE benchmark::benchmark ${B_LIBS})
  target_include_directories(${name} PRIVATE ${QUORVEL_ROOT})
endfunction()
