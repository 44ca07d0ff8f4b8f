# Precompiled headers: JUCE's module headers (and GoogleTest in the test programs) are parsed once
# per build instead of once per batch. A header set
# is compiled by a small donor target and reused by every target compiled with the same flags;
# GCC refuses a header compiled for position-independent libraries (-fPIC) in a program (-fPIE),
# hence one donor per kind:
#   qor_pch_library   every static library of ours (qor_add_library, the test kits)
#   qor_pch_headless  the same without the GUI modules, for the libraries that run without
#                     windows (see QorHeadless.cmake): they cannot use a window class by accident
#   qor_pch_tests     the test programs (qor_add_test), compiled with their optimisation level
#   qor_pch_programs  the benchmarks and the plain programs (tools, the resource generator); Google
#                     Benchmark's header stays out, it makes every program that includes it need
#                     the benchmark library
# With the headers forced into every file, a file that forgets one of its includes still compiles;
# -DQOR_PRECOMPILED_HEADERS=OFF builds without them and shows such a file.
#
# The header pays only while few compilers run at once. Loading it (340 MB, mapped from one file
# by every compiler) took 2.1 s of processor time alone, 2.9 s each with two at once, 4.7 s with
# four and 10 s with eight, against 6 to 9 s to parse the headers it holds: a clean build took
# 8 % less processor time with it at two jobs and far more at eight (README, "Build time"). It is
# on by default where the machine has at most four processors; scripts/common.sh decides by the
# number of jobs it runs instead.
cmake_host_system_information(RESULT QOR_HOST_PROCESSORS QUERY NUMBER_OF_LOGICAL_CORES)
if(QOR_HOST_PROCESSORS LESS_EQUAL 4)
    set(QOR_PCH_DEFAULT ON)
else()
    set(QOR_PCH_DEFAULT OFF)
endif()
option(QOR_PRECOMPILED_HEADERS "Precompile the JUCE and GoogleTest headers" ${QOR_PCH_DEFAULT})

# The JUCE modules most of our files include; the rarely used ones (processors, utils, OpenGL)
# stay out, every file would pay for loading them.
set(QOR_PCH_JUCE_HEADERS
    <juce_core/juce_core.h>
    <juce_events/juce_events.h>
    <juce_data_structures/juce_data_structures.h>
    <juce_graphics/juce_graphics.h>
    <juce_gui_basics/juce_gui_basics.h>
    <juce_gui_extra/juce_gui_extra.h>
    <juce_audio_basics/juce_audio_basics.h>
    <juce_audio_formats/juce_audio_formats.h>
    <juce_audio_devices/juce_audio_devices.h>
    <juce_dsp/juce_dsp.h>)

# The set for the libraries that run without windows.
set(QOR_PCH_HEADLESS_HEADERS ${QOR_PCH_JUCE_HEADERS})
list(REMOVE_ITEM QOR_PCH_HEADLESS_HEADERS <juce_gui_basics/juce_gui_basics.h> <juce_gui_extra/juce_gui_extra.h>)

# qor_pch_donor(<name> <PIC|PIE> <headers...> [LINK <targets...>])
# A target that only compiles the header set, with the flags of the targets that reuse it.
function(qor_pch_donor name kind)
    cmake_parse_arguments(ARG "" "" "HEADERS;LINK;OPTIONS" ${ARGN})
    set(source ${CMAKE_BINARY_DIR}/pch/${name}.cpp)
    file(CONFIGURE OUTPUT ${source} CONTENT "// Compiles the precompiled header of ${name}.\n")
    add_library(${name} OBJECT ${source})
    target_compile_options(${name} PRIVATE ${QOR_WARNINGS} ${ARG_OPTIONS})
    target_link_libraries(${name} PRIVATE juce_lib ${ARG_LINK})
    if(kind STREQUAL "PIE")
        # An object library is compiled as for a shared library (-fPIC); the programs are not.
        set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
        target_compile_options(${name} PRIVATE -fPIE)
    endif()
    if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        # Without a time stamp in it, ccache can reuse the header and what is compiled with it.
        target_compile_options(${name} PRIVATE -Xclang -fno-pch-timestamp)
    endif()
    set_target_properties(${name} PROPERTIES UNITY_BUILD OFF)
    target_precompile_headers(${name} PRIVATE ${ARG_HEADERS})
endfunction()

if(QOR_PRECOMPILED_HEADERS)
    qor_pch_donor(qor_pch_library PIC HEADERS ${QOR_PCH_JUCE_HEADERS})
    qor_pch_donor(qor_pch_headless PIC HEADERS ${QOR_PCH_HEADLESS_HEADERS})
    if(QOR_BUILD_TESTS)
        find_package(GTest REQUIRED)
        qor_pch_donor(qor_pch_tests PIE HEADERS ${QOR_PCH_JUCE_HEADERS} <gtest/gtest.h> LINK GTest::gtest
                      OPTIONS ${QOR_TEST_COMPILE_OPTIONS})
    endif()
    qor_pch_donor(qor_pch_programs PIE HEADERS ${QOR_PCH_JUCE_HEADERS})
endif()

# qor_use_pch(<target> <library|tests|programs>): the target reuses that donor's header.
function(qor_use_pch target kind)
    if(QOR_PRECOMPILED_HEADERS)
        target_precompile_headers(${target} REUSE_FROM qor_pch_${kind})
    endif()
endfunction()

# qor_use_headless_pch(<target>): a library made with qor_add_library takes the header set without
# the GUI modules instead.
function(qor_use_headless_pch target)
    if(QOR_PRECOMPILED_HEADERS)
        set_target_properties(${target} PROPERTIES PRECOMPILE_HEADERS_REUSE_FROM qor_pch_headless)
        add_dependencies(${target} qor_pch_headless)
    endif()
endfunction()
