# Shared helpers for the layer libraries, tests and benchmarks.

set(QUORVEL_ROOT ${CMAKE_CURRENT_LIST_DIR}/..)
get_filename_component(QUORVEL_ROOT_ABS ${QUORVEL_ROOT} ABSOLUTE)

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

# LLVM's linker (Debian: lld) where it is installed: it links the application, the shared
# library of the layers and the tools in a fraction of the default linker's time. Without it,
# the default linker.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld QUORVEL_HAVE_LLD)
if(QUORVEL_HAVE_LLD)
  add_link_options(-fuse-ld=lld)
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

# The layers are built in batches of sources (unity builds): the headers a layer's files share,
# which are most of what a file costs, are read once per batch instead of once per file. A file
# that cannot share a batch (a name of its own file's unnamed namespace that another file of the
# layer also uses) is listed in QUORVEL_UNITY_ALONE and built by itself. With
# -DQUORVEL_UNITY=OFF every file is compiled alone, which shows a file that compiles only
# because another of its batch included what it needs.
option(QUORVEL_UNITY "Build the layer libraries in batches of sources" ON)
set(QUORVEL_UNITY_BATCH 8 CACHE STRING "Sources per batch of a layer library")
set(QUORVEL_UNITY_ALONE
  Features/Canvas/Model/CanvasMessages.cpp
  Features/Changes/Views/ChangesRows.cpp
  Features/CommandCenter/Views/CommandCenterController.cpp
  Features/CommandCenter/Views/CommandCenterSettingsSheet.cpp
  Features/Pairing/Views/PairPhoneSheet.cpp
  Features/System/Model/KeepAwake.cpp
  Features/Terminal/Views/TerminalView.cpp
  Features/Toolbox/Views/ToolTabView.cpp
  Features/Toolbox/Views/ToolboxTabs.cpp
  Features/Voice/Model/OpenAIRealtimeWire.cpp
  UI/Controls/Switch.cpp
  UI/Selection/SelectionSurface.cpp
  UI/Selection/TextSelectionGroup.cpp)
function(quorvel_unity name)
  if(NOT QUORVEL_UNITY)
    return()
  endif()
  set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${QUORVEL_UNITY_BATCH})
  # In a batch, a source is no longer the file being compiled, and GCC then warns of every
  # coroutine whose frame holds a type of that source's unnamed namespace, as it would in a
  # header; here it is only that source's own.
  target_compile_options(${name} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  get_target_property(sources ${name} SOURCES)
  foreach(src ${sources})
    file(RELATIVE_PATH rel ${QUORVEL_ROOT_ABS} ${src})
    if(rel IN_LIST QUORVEL_UNITY_ALONE)
      set_source_files_properties(${src} TARGET_DIRECTORY ${name} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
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
  quorvel_unity(${name})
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
  quorvel_test_code(quorvel_tool_pch)
  # With the protocol's headers, which nearly every test reads (Qt Core only, like the rest of
  # the header): a third of a test file's compile time was spent reading them.
  file(GLOB protocol_headers CONFIGURE_DEPENDS ${QUORVEL_ROOT}/Protocol/*.h)
  target_precompile_headers(quorvel_tool_pch PRIVATE ${QUORVEL_PCH_WIDGETS} ${protocol_headers})
  # The tests of the assembled application (those that read the composition root) share a
  # larger one: the same, with the application's own headers, which are most of such a test
  # file's time. Compiled as a test that links the application is (its include folders and
  # definitions), without Qt Test's, whose test folder differs in every test.
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/quorvel_app_test_pch.cpp CONTENT "// precompiled headers of the application's tests\n")
  add_library(quorvel_app_test_pch STATIC ${CMAKE_BINARY_DIR}/quorvel_app_test_pch.cpp)
  target_link_libraries(quorvel_app_test_pch PRIVATE Qt6::Widgets)
  target_compile_options(quorvel_app_test_pch PRIVATE -pthread)
  foreach(prop INCLUDE_DIRECTORIES COMPILE_DEFINITIONS COMPILE_OPTIONS)
    set_property(TARGET quorvel_app_test_pch APPEND PROPERTY ${prop} "$<TARGET_PROPERTY:quorvel_app,INTERFACE_${prop}>")
  endforeach()
  target_include_directories(quorvel_app_test_pch PRIVATE $<TARGET_PROPERTY:Qt6::Test,INTERFACE_INCLUDE_DIRECTORIES>)
  quorvel_tool_flags(quorvel_app_test_pch)
  quorvel_test_code(quorvel_app_test_pch)
  target_precompile_headers(quorvel_app_test_pch PRIVATE ${QUORVEL_PCH_WIDGETS} ${protocol_headers}
    ${QUORVEL_ROOT}/App/Application.h ${QUORVEL_ROOT}/App/MainWindow.h ${QUORVEL_ROOT}/Link/MacLink.h)
  # These two hold the project's own headers, and the compiler cache once handed back one made
  # from an older copy of such a header (its tests then met the class twice): they are always
  # compiled, some 20 s of a build.
  set_property(TARGET quorvel_tool_pch quorvel_app_test_pch PROPERTY CXX_COMPILER_LAUNCHER "")
  # What every test process does besides its cases (tests/support/TestProcess.cpp): a network
  # of its own before main(), and no skip where none is allowed.
  add_library(quorvel_test_process OBJECT ${QUORVEL_ROOT}/tests/support/TestProcess.cpp)
  target_link_libraries(quorvel_test_process PRIVATE Qt6::Test)
  quorvel_tool_flags(quorvel_test_process)
  quorvel_test_code(quorvel_test_process)
endfunction()

# The code the tests share (the stand-ins as child processes, private buses and X servers,
# what a picture shows, the assembled application and its peers): compiled once into a static
# library that every test and benchmark links, instead of inline in each test file that includes
# its header. An archive: a program takes only the parts it calls. What those parts call in the
# layers is the program's own link (the shared library of the layers, or the static ones), so
# the library itself links no layer; it only compiles against them.
set(QUORVEL_TEST_SUPPORT_SOURCES
  tests/support/PeerProcess.cpp
  tests/support/PictureProbe.cpp
  tests/support/PrivateBus.cpp
  tests/support/ShownText.cpp
  tests/support/Standin.cpp
  tests/support/TestApplication.cpp
  tests/support/TestArtifacts.cpp
  tests/support/Xvfb.cpp
  tests/application/ApplicationPeers.cpp
  tests/connection/ConnectionPeers.cpp
  tests/link/LinkPeers.cpp
  tests/shell/RunningApp.cpp)
function(quorvel_test_support)
  if(TARGET quorvel_test_support)
    return()
  endif()
  quorvel_tool_pch()
  set(sources)
  foreach(src ${QUORVEL_TEST_SUPPORT_SOURCES})
    list(APPEND sources ${QUORVEL_ROOT}/${src})
  endforeach()
  add_library(quorvel_test_support STATIC ${sources})
  set_target_properties(quorvel_test_support PROPERTIES AUTOMOC OFF)
  target_link_libraries(quorvel_test_support PRIVATE Qt6::Test Qt6::Widgets Qt6::Network Qt6::WebSockets QCoro6::Core)
  target_compile_options(quorvel_test_support PRIVATE -pthread)
  foreach(prop INCLUDE_DIRECTORIES COMPILE_DEFINITIONS COMPILE_OPTIONS)
    set_property(TARGET quorvel_test_support APPEND PROPERTY ${prop} "$<TARGET_PROPERTY:quorvel_app,INTERFACE_${prop}>")
  endforeach()
  quorvel_tool_flags(quorvel_test_support)
  quorvel_test_code(quorvel_test_support)
  target_precompile_headers(quorvel_test_support REUSE_FROM quorvel_tool_pch)
endfunction()

# Whether a test's sources read the composition root (App/Application.h), themselves or through
# the tests' own headers: those compile with the application's shared header. Read from the
# sources at configure time, so that no test names it.
function(quorvel_reads_app out)
  set(reads OFF)
  set(pending ${ARGN})
  set(seen)
  while(pending)
    list(POP_FRONT pending file)
    if(NOT IS_ABSOLUTE ${file})
      set(file ${CMAKE_CURRENT_SOURCE_DIR}/${file})
    endif()
    if(file IN_LIST seen OR NOT EXISTS ${file} OR NOT file MATCHES "\\.(cpp|h)$")
      continue()
    endif()
    list(APPEND seen ${file})
    file(STRINGS ${file} includes REGEX "^#include \"")
    get_filename_component(dir ${file} DIRECTORY)
    foreach(line ${includes})
      string(REGEX REPLACE "^#include \"([^\"]*)\".*" "\\1" name "${line}")
      if(name STREQUAL "App/Application.h")
        set(reads ON)
        break()
      endif()
      # The tests' own headers only: the layers' are read by the layers' files.
      foreach(base ${dir} ${QUORVEL_ROOT_ABS}/tests/support ${QUORVEL_ROOT_ABS})
        get_filename_component(candidate ${base}/${name} ABSOLUTE)
        if(EXISTS ${candidate} AND candidate MATCHES "/tests/")
          list(APPEND pending ${candidate})
          break()
        endif()
      endforeach()
    endforeach()
    if(reads)
      break()
    endif()
  endwhile()
  set(${out} ${reads} PARENT_SCOPE)
endfunction()

# The shared header a test's or test objects' sources are compiled with.
function(quorvel_test_pch name)
  quorvel_tool_pch()
  get_target_property(sources ${name} SOURCES)
  quorvel_reads_app(reads ${sources})
  if(reads)
    target_precompile_headers(${name} REUSE_FROM quorvel_app_test_pch)
  else()
    target_precompile_headers(${name} REUSE_FROM quorvel_tool_pch)
  endif()
endfunction()

# The tests' own code (and the shared header it is compiled with) at -O1 in a Release build:
# it compiles in a quarter less time than at -O2, and what the tests check is the layers' code,
# which stays at -O2 in the shared library; C++ means the same at either level.
function(quorvel_test_code name)
  target_compile_options(${name} PRIVATE $<$<CONFIG:Release>:-O1>)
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
  # The shared test code first: what it calls in the layers comes after it.
  quorvel_test_support()
  target_link_libraries(${name} PRIVATE quorvel_test_support Qt6::Test Qt6::Widgets ${T_LIBS})
  target_compile_options(${name} PRIVATE -pthread)
  target_link_options(${name} PRIVATE -pthread)
  quorvel_tool_flags(${name})
  quorvel_test_code(${name})
  quorvel_test_pch(${name})
  # The moc output of a test's headers is mostly empty (its own moc is included by its source),
  # and reading the shared header costs more than such a file.
  set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${name}_autogen/mocs_compilation.cpp
    PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  target_link_libraries(${name} PRIVATE quorvel_test_process)
  set_property(GLOBAL APPEND PROPERTY QUORVEL_TEST_TARGETS ${name})
  add_test(NAME ${name} COMMAND ${name})
  set(home ${CMAKE_BINARY_DIR}/test-home/${name})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  # The longest tests first where CTest has not timed them yet (a new build folder), so that
  # none of them starts last and runs alone: its limit is the measure of how long it runs.
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT} COST ${T_TIMEOUT} ENVIRONMENT
    "QT_QPA_PLATFORM=offscreen;QTWEBENGINE_DISABLE_SANDBOX=1;HOME=${home};XDG_CONFIG_HOME=${home}/config;XDG_DATA_HOME=${home}/data;XDG_CACHE_HOME=${home}/cache;XDG_RUNTIME_DIR=${home}/run;DBUS_SESSION_BUS_ADDRESS=unix:path=${home}/run/no-session-bus;QUORVEL_TEST_ARTIFACTS=${CMAKE_BINARY_DIR}/artifacts;QUORVEL_STANDIN=${CMAKE_BINARY_DIR}/tools/standin/quorvel-standin")
  file(MAKE_DIRECTORY ${home}/config ${home}/data ${home}/cache ${home}/run)
  file(CHMOD ${home}/run DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
endfunction()

# quorvel_test_objects(NAME SOURCES <file>... [LIBS <lib>...])
# A test's sources compiled once for several test programs, each still a process of its own:
# a program names $<TARGET_OBJECTS:NAME> among its SOURCES, and what differs between the
# programs is in a small source of each. Compiled as a test's own sources are (the same flags,
# the shared header, LIBS' include folders and definitions); each program links for itself.
function(quorvel_test_objects name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} OBJECT ${T_SOURCES})
  target_link_libraries(${name} PRIVATE Qt6::Test Qt6::Widgets ${T_LIBS})
  target_compile_options(${name} PRIVATE -pthread)
  quorvel_tool_flags(${name})
  quorvel_test_code(${name})
  quorvel_test_pch(${name})
  set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${name}_autogen/mocs_compilation.cpp
    PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
endfunction()

# quorvel_bench(NAME SOURCES <file>... [LIBS <lib>...])
function(quorvel_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${name} ${B_SOURCES})
  set_property(GLOBAL APPEND PROPERTY QUORVEL_BENCH_TARGETS ${name})
  quorvel_test_support()
  target_link_libraries(${name} PRIVATE quorvel_test_support benchmark::benchmark ${B_LIBS})
  target_include_directories(${name} PRIVATE ${QUORVEL_ROOT})
endfunction()

# The tests link one shared library made of every layer library's objects (libquorvel-layers.so,
# in the build tree only) instead of a static copy each: a test's link reads one library instead
# of writing some 18 MB, and a change in a layer relinks that library once, not every test that
# uses it. The application still links the static layers, so what is installed is the same.
# Called once, at the end of the top CMakeLists.txt, when every target is known: each test's
# own lines (quorvel_test, target_link_libraries) stay as they are, and what they name is read
# from the targets here.
option(QUORVEL_TESTS_SHARED_LAYERS "Link the tests against one shared library of the layers" ON)

# The items that linking the given items statically reaches, less the layers themselves: what a
# program must still name when the layers come from the shared library. Out: <out>_links, and
# <out>_layers (whether any layer was reached).
function(quorvel_layer_closure out)
  get_property(layers GLOBAL PROPERTY QUORVEL_LAYERS)
  set(links)
  set(found OFF)
  set(seen)
  set(stack ${ARGN})
  while(stack)
    list(POP_FRONT stack item)
    if(item MATCHES "^::@")
      continue()  # the folder marks of target_link_libraries called from another folder
    endif()
    set(only OFF)
    if(item MATCHES "^\\$<LINK_ONLY:(.*)>$")
      set(item ${CMAKE_MATCH_1})
      set(only ON)
    endif()
    if(item IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${item})
    set(expand OFF)
    if(TARGET ${item} AND item MATCHES "^quorvel_")
      get_target_property(type ${item} TYPE)
      get_target_property(imported ${item} IMPORTED)
      if(item IN_LIST layers AND NOT type STREQUAL "SHARED_LIBRARY")
        set(expand ON)
        set(found ON)
      elseif(type STREQUAL "INTERFACE_LIBRARY" AND NOT imported)
        set(expand ON)  # the groups of layers: quorvel_models, quorvel_engines...
      endif()
    endif()
    if(expand)
      get_target_property(next ${item} INTERFACE_LINK_LIBRARIES)
      if(next)
        list(APPEND stack ${next})
      endif()
    elseif(only)
      list(APPEND links "$<LINK_ONLY:${item}>")
    else()
      list(APPEND links ${item})
    endif()
  endwhile()
  set(${out}_links ${links} PARENT_SCOPE)
  set(${out}_layers ${found} PARENT_SCOPE)
endfunction()

function(quorvel_link_tests_shared)
  if(NOT QUORVEL_TESTS_SHARED_LAYERS OR QUORVEL_FUZZ)
    return()
  endif()
  get_property(layers GLOBAL PROPERTY QUORVEL_LAYERS)
  set(static_layers)
  set(archives)
  foreach(layer ${layers})
    get_target_property(type ${layer} TYPE)
    if(type STREQUAL "STATIC_LIBRARY")
      list(APPEND static_layers ${layer})
      get_target_property(sources ${layer} SOURCES)
      list(FILTER sources INCLUDE REGEX "\\.(cpp|qrc)$")
      if(sources)  # a layer of headers only has no archive
        list(APPEND archives $<TARGET_FILE:${layer}>)
      endif()
      # Objects that go into a shared library. Qt's targets ask that of everything that uses
      # Qt already; the others (the terminal core) keep the code they had as a program's
      # objects: calls within the library are not made interposable.
      quorvel_layer_closure(uses ${layer})
      if(NOT uses_links MATCHES "Qt6::")
        set_target_properties(${layer} PROPERTIES POSITION_INDEPENDENT_CODE ON)
        target_compile_options(${layer} PRIVATE -fno-semantic-interposition)
      endif()
    endif()
  endforeach()

  # Every object of every static layer, then the layers as targets, so that what they use is
  # linked as each layer's own folder names it (nothing more is taken from their archives).
  # Their resources come with them.
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/quorvel_layers_shared.cpp CONTENT "// every layer library, for the tests\n")
  add_library(quorvel_layers_shared SHARED ${CMAKE_BINARY_DIR}/quorvel_layers_shared.cpp)
  set_target_properties(quorvel_layers_shared PROPERTIES OUTPUT_NAME quorvel-layers
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib AUTOMOC OFF)
  target_link_libraries(quorvel_layers_shared PRIVATE
    -Wl,--whole-archive ${archives} -Wl,--no-whole-archive ${static_layers})
  # Everything the layers use is named, so a missing use shows when this is linked.
  target_link_options(quorvel_layers_shared PRIVATE -Wl,--no-undefined)

  # Each test that names layers (or groups of them, or the application's library) links the
  # shared library instead; their usage requirements (include folders, definitions, options)
  # are read from the layers themselves, so a test's sources compile exactly as before, and the
  # other libraries the layers reach are linked as before (so those found in a layer's folder
  # are GLOBAL). The resources are the shared library's.
  get_property(tests GLOBAL PROPERTY QUORVEL_TEST_TARGETS)
  foreach(test ${tests})
    get_target_property(libs ${test} LINK_LIBRARIES)
    set(kept)
    set(layered)
    foreach(lib ${libs})
      if(lib MATCHES "^::@")
        continue()
      endif()
      quorvel_layer_closure(one ${lib})
      if(one_layers)
        list(APPEND layered ${lib})
      else()
        list(APPEND kept ${lib})
      endif()
    endforeach()
    if(NOT layered)
      continue()
    endif()
    quorvel_layer_closure(reached ${layered})
    set(links)
    foreach(lib ${kept} ${reached_links})
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" name "${lib}")
      if(name STREQUAL "quorvel_resources")
        continue()
      endif()
      list(APPEND links ${lib})
    endforeach()
    foreach(lib ${reached_links})
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" name "${lib}")
      if(name MATCHES "::" AND NOT TARGET ${name})
        message(FATAL_ERROR "${name}, which a layer library links, is not known outside its folder, "
          "so the tests cannot link it: give its find_package or pkg_check_modules GLOBAL.")
      endif()
    endforeach()
    set_property(TARGET ${test} PROPERTY LINK_LIBRARIES quorvel_layers_shared ${links})
    foreach(lib ${layered})
      foreach(prop INCLUDE_DIRECTORIES COMPILE_DEFINITIONS COMPILE_OPTIONS LINK_OPTIONS)
        set_property(TARGET ${test} APPEND PROPERTY ${prop} "$<TARGET_PROPERTY:${lib},INTERFACE_${prop}>")
      endforeach()
    endforeach()
    # A layer's change relinks the shared library, not the tests.
    set_target_properties(${test} PROPERTIES LINK_DEPENDS_NO_SHARED ON)
  endforeach()
endfunction()
