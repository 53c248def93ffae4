# Small helpers so every subsystem declares its libraries, tests, benchmarks
# and fuzzers the same way.

# kjx_add_library(name SOURCES ... LIBS ...)
function(kjx_add_library name)
    cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
    add_library(${name} STATIC ${A_SOURCES})
    target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${A_LIBS})
endfunction()

# kjx_add_test(name SOURCES ... LIBS ... [LABELS ...])
# A Qt Test executable run offscreen by CTest.
function(kjx_add_test name)
    cmake_parse_arguments(A "" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
    if(KJX_FUZZ)
        return()
    endif()
    add_executable(${name} ${A_SOURCES})
    target_link_libraries(${name} PRIVATE Qt6::Test kjx_testsupport ${A_LIBS})
    add_test(NAME ${name} COMMAND ${name})
    if(NOT A_TIMEOUT)
        set(A_TIMEOUT 300)
    endif()
    set_tests_properties(${name} PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;KJX_SOURCE_DIR=${PROJECT_SOURCE_DIR};KJX_BINARY_DIR=${PROJECT_BINARY_DIR}"
        TIMEOUT ${A_TIMEOUT}
        LABELS "${A_LABELS}")
endfunction()

# kjx_add_bench(name SOURCES ... LIBS ...): built with the tree, run by hand.
function(kjx_add_bench name)
    cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
    if(KJX_FUZZ OR NOT KJX_BENCH)
        return()
    endif()
    add_executable(${name} ${A_SOURCES})
    target_link_libraries(${name} PRIVATE ${A_LIBS})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bench)
endfunction()

# kjx_add_fuzzer(name SOURCES ... LIBS ...): libFuzzer target, only with
# -DKJX_FUZZ=ON and clang. .ci/run runs every binary in <build>/fuzzers.
function(kjx_add_fuzzer name)
    cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
    if(NOT KJX_FUZZ)
        return()
    endif()
    add_executable(${name} ${A_SOURCES})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_libraries(${name} PRIVATE ${A_LIBS})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/fuzzers)
    add_dependencies(fuzzers ${name})
endfunction()
