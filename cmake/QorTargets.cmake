# Helpers that give every area the same shape: one static library per folder, named after its
# path (common/dsp -> common_dsp), includes from the repository root, warnings on.

set(QOR_WARNINGS -Wall -Wextra)

# Linking: about a hundred and fifty programs (the test programs, benchmarks and tools) each link
# JUCE and most of our libraries. The LLVM linker (scripts/setup.sh installs it) links them in a
# fraction of the default linker's processor time; without it the default linker is used.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld QOR_HAVE_LLD)
if(QOR_HAVE_LLD)
    add_link_options(-fuse-ld=lld)
endif()

# qor_add_library(<name> SOURCES ... [LINK ...])
function(qor_add_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LINK" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_compile_options(${name} PRIVATE ${QOR_WARNINGS})
    target_link_libraries(${name} PUBLIC juce_lib ${ARG_LINK})
    qor_use_pch(${name} library)
endfunction()

# Sanitizer builds run several times slower: every test time-out, each program's here and every
# wait inside the tests (tests/support/Timeouts.h), is scaled by this one factor.
if(QOR_SANITIZE_ADDRESS OR QOR_SANITIZE_THREAD)
    set(QOR_TEST_TIMEOUT_SCALE 10)
else()
    set(QOR_TEST_TIMEOUT_SCALE 1)
endif()

# The test programs' own code is compiled at -O1 in an optimised build: their compiles are most of
# a clean build's processor time, and -O1 cuts a test batch's by about a third against -O3. What
# they test is the libraries, which keep the build type's level; the same code gives the same
# floating-point results at either level (no fast-math, no contraction on the base instruction
# set), so no test checks anything other than before. The benchmarks keep the full level: they
# time code that is inlined into them.
set(QOR_TEST_COMPILE_OPTIONS $<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-O1>)

# Every test program; scripts/common.sh builds this first and the benchmarks after it.
add_custom_target(qor_tests)

# A test program's files go in batches of at most sixteen, spread evenly (27 files: two batches of
# 14, not 12 + 12 + 3). Every batch parses the JUCE and GoogleTest headers again (6 to 9 s without
# the precompiled header), so fewer batches cost less processor time; spread evenly, no batch of a
# program is much longer than its others.
set(QOR_TEST_BATCH_LIMIT 16)

# Spreads a test program's files evenly over the fewest batches of at most QOR_TEST_BATCH_LIMIT,
# unless its folder chose a batch size of its own.
function(qor_spread_test_batches name)
    get_target_property(size ${name} UNITY_BUILD_BATCH_SIZE)
    if(NOT size STREQUAL CMAKE_UNITY_BUILD_BATCH_SIZE)
        return()
    endif()
    get_target_property(files ${name} SOURCES)
    list(FILTER files INCLUDE REGEX "\\.cpp$")
    set(batched)
    foreach(file IN LISTS files)
        get_source_file_property(skip ${file} SKIP_UNITY_BUILD_INCLUSION)
        if(NOT skip)
            list(APPEND batched ${file})
        endif()
    endforeach()
    list(LENGTH batched count)
    if(count GREATER 0)
        math(EXPR batches "(${count} + ${QOR_TEST_BATCH_LIMIT} - 1) / ${QOR_TEST_BATCH_LIMIT}")
        math(EXPR size "(${count} + ${batches} - 1) / ${batches}")
        set_target_properties(${name} PROPERTIES UNITY_BUILD_BATCH_SIZE ${size})
    endif()
endfunction()

# qor_add_test(<name> LABEL <dsp|model|gui|net> [SHARDS <n>] SOURCES ... [LINK ...])
# One test program per area; GUI programs run under xvfb-run. A long program is run as n tests
# (SHARDS, named <name>_<i>_of_<n>), each running every n-th of its tests through GoogleTest's
# sharding (GTEST_TOTAL_SHARDS, GTEST_SHARD_INDEX): together they run each test once, and ctest
# runs them side by side, so the longest program no longer sets the length of the whole run.
function(qor_add_test name)
    cmake_parse_arguments(ARG "" "LABEL;SHARDS" "SOURCES;LINK" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_compile_options(${name} PRIVATE ${QOR_WARNINGS} ${QOR_TEST_COMPILE_OPTIONS})
    target_link_libraries(${name} PRIVATE qor_test_support resources_pack ${ARG_LINK})
    qor_use_pch(${name} tests)
    add_dependencies(qor_tests ${name})
    # Once the folder has added all of the program's files (some add more with target_sources).
    cmake_language(EVAL CODE "cmake_language(DEFER CALL qor_spread_test_batches [[${name}]])")
    set(command $<TARGET_FILE:${name}> --gtest_brief=1)
    set(environment)
    if(ARG_LABEL STREQUAL "gui")
        find_program(XVFB_RUN xvfb-run REQUIRED)
        set(command ${XVFB_RUN} -a -s "-screen 0 1280x1024x24" ${command})
        # OpenGL under a virtual display is slow and unreliable: windows draw in software.
        list(APPEND environment QOR_SOFTWARE_RENDERING=1)
    endif()
    math(EXPR timeout "900 * ${QOR_TEST_TIMEOUT_SCALE}")
    if(ARG_SHARDS AND ARG_SHARDS GREATER 1)
        math(EXPR last "${ARG_SHARDS} - 1")
        foreach(index RANGE ${last})
            math(EXPR number "${index} + 1")
            set(test ${name}_${number}_of_${ARG_SHARDS})
            set(shard_environment ${environment} GTEST_TOTAL_SHARDS=${ARG_SHARDS} GTEST_SHARD_INDEX=${index})
            add_test(NAME ${test} COMMAND ${command})
            set_tests_properties(${test} PROPERTIES LABELS "${ARG_LABEL}" TIMEOUT ${timeout}
                                                    ENVIRONMENT "${shard_environment}")
        endforeach()
    else()
        add_test(NAME ${name} COMMAND ${command})
        set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABEL}" TIMEOUT ${timeout})
        if(environment)
            set_tests_properties(${name} PROPERTIES ENVIRONMENT "${environment}")
        endif()
    endif()
endfunction()

# qor_add_bench(<name> SOURCES ... [LINK ...]): Google Benchmark programs, built but never run by CI.
function(qor_add_bench name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LINK" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_compile_options(${name} PRIVATE ${QOR_WARNINGS})
    target_link_libraries(${name} PRIVATE benchmark::benchmark juce_lib resources_pack ${ARG_LINK})
    qor_use_pch(${name} programs)
endfunction()
