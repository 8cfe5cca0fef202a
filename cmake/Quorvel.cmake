# Shared helpers for the layer libraries, tests and benchmarks.

set(QUORVEL_ROOT ${CMAKE_CURRENT_LIST_DIR}/..)

# quorvel_layer(NAME DIRS <dir>... [EXCLUDE <regex>] [LIBS <lib>...])
# One static library made of every source under the given folders.
function(quorvel_layer name)
  cmake_parse_arguments(L "" "EXCLUDE" "DIRS;LIBS" ${ARGN})
  set(sources)
  foreach(dir ${L_DIRS})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
      ${dir}/*.cpp ${dir}/*.h ${dir}/*.qrc)
    list(APPEND sources ${found})
  endforeach()
  if(L_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${L_EXCLUDE}")
  endif()
  if(NOT sources)
    set(stub ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
    file(WRITE ${stub} "// layer has no sources yet\n")
    set(sources ${stub})
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${QUORVEL_ROOT})
  target_link_libraries(${name} PUBLIC ${L_LIBS})
  target_compile_options(${name} PRIVATE -Wall -Wextra -Wno-unused-parameter)
endfunction()

# quorvel_test(NAME SOURCES <file>... [LIBS <lib>...] [TIMEOUT s])
# A Qt Test executable run by CTest without a display and with a home of its own.
function(quorvel_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE Qt6::Test ${T_LIBS})
  target_include_directories(${name} PRIVATE ${QUORVEL_ROOT} ${QUORVEL_ROOT}/tests/support)
  target_compile_definitions(${name} PRIVATE
    QUORVEL_SOURCE_DIR="${QUORVEL_ROOT}"
    QUORVEL_SHARED_DIR="${QUORVEL_ROOT}/../shared"
    QUORVEL_BINARY_DIR="${CMAKE_BINARY_DIR}")
  add_test(NAME ${name} COMMAND ${name})
  set(home ${CMAKE_BINARY_DIR}/test-home/${name})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT} ENVIRONMENT
    "QT_QPA_PLATFORM=offscreen;QTWEBENGINE_DISABLE_SANDBOX=1;HOME=${home};XDG_CONFIG_HOME=${home}/config;XDG_DATA_HOME=${home}/data;XDG_CACHE_HOME=${home}/cache;XDG_RUNTIME_DIR=${home}/run;QUORVEL_TEST_ARTIFACTS=${CMAKE_BINARY_DIR}/artifacts;QUORVEL_STANDIN=${CMAKE_BINARY_DIR}/tools/standin/quorvel-standin")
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
