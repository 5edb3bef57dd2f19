# The public header in every mode that hosts build with: one ctest case per
# compiler and language standard, each compiling tests/header/modes.c with
# -pedantic -Werror.  Then cases in which the layout checks must fire.
find_program(QUORVIX_CLANG NAMES clang-14 clang REQUIRED)

# Visual C++ 2008 emulated by clang: _MSC_VER 1500 and an include path that
# holds nothing but clang's own stddef.h, so any other header fails.
execute_process(COMMAND ${QUORVIX_CLANG} -print-resource-dir
                OUTPUT_VARIABLE clang_resource OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
set(vc2008_include ${CMAKE_BINARY_DIR}/header-check/vc2008-include)
file(COPY ${clang_resource}/include/stddef.h DESTINATION ${vc2008_include})

include(${CMAKE_CURRENT_LIST_DIR}/header-case.cmake)
set(c_standards c89 c99 c11)
set(cxx_standards c++98 c++03 c++11 c++14 c++17 c++20)

foreach(std IN LISTS c_standards)
    quorvix_header_case(mingw_gcc ${CMAKE_C_COMPILER} ${std} "")
endforeach()
foreach(std IN LISTS cxx_standards)
    quorvix_header_case(mingw_gxx ${CMAKE_CXX_COMPILER} ${std} "")
endforeach()
# Hosts that pack every struct (-fpack-struct) and hosts that define the
# function themselves (no dllimport).
quorvix_header_case(mingw_gcc_pack_struct ${CMAKE_C_COMPILER} c99 "" -fpack-struct)
quorvix_header_case(mingw_gcc_no_dllimport ${CMAKE_C_COMPILER} c99 "" -DQUORVIX_NO_DLLIMPORT)
# clang and emulated Visual C++ for this preset's width (QUORVIX_ARCH).
foreach(std IN LISTS c_standards cxx_standards)
    quorvix_header_case(clang_mingw ${QUORVIX_CLANG} ${std} "" --target=${QUORVIX_ARCH}-w64-windows-gnu)
    # No Windows SDK here: clang's own <stdint.h> stands in for Visual C++'s.
    quorvix_header_case(clang_msvc ${QUORVIX_CLANG} ${std} ""
        --target=${QUORVIX_ARCH}-pc-windows-msvc -fms-compatibility -ffreestanding)
endforeach()
set(vc2008 --target=${QUORVIX_ARCH}-pc-windows-msvc -fms-extensions -fms-compatibility
    -fms-compatibility-version=15.00 -nostdinc -isystem ${vc2008_include})
foreach(std c89 c++98)
    quorvix_header_case(vc2008 ${QUORVIX_CLANG} ${std} "" ${vc2008})
    # A host that brings its own fixed-size types for that compiler.
    quorvix_header_case(vc2008_own_stdint ${QUORVIX_CLANG} ${std} "" ${vc2008} -DQUORVIX_HAVE_STDINT_TYPES)
    # Its uint32_t as unsigned long, not the header's unsigned __int32: the
    # header must leave the host's types alone, or the two typedefs clash.
    quorvix_header_case(vc2008_own_stdint_long ${QUORVIX_CLANG} ${std} "" ${vc2008}
        -DQUORVIX_HAVE_STDINT_TYPES -DMODES_UINT32_IS_LONG)
endforeach()

# -Wpacked stays the host's after the header (its pragmas are popped).
quorvix_header_case(packed_warning_outside ${CMAKE_C_COMPILER} c99 "packed attribute is unnecessary"
    -DMODES_UNNECESSARY_PACKED)

# Arm64EC hosts load the x64 DLL.  clang 14 has no Arm64EC target: the
# ARM64 one with the macros Visual C++ defines for /arm64EC (_M_ARM64EC,
# _M_X64 and _M_AMD64, not _M_ARM64) stands in for it.
foreach(std c89 c11 c++98 c++11)
    quorvix_header_case(arm64ec ${QUORVIX_CLANG} ${std} "" --target=aarch64-pc-windows-msvc -ffreestanding
        -U_M_ARM64 -D_M_ARM64EC=1 -D_M_X64=100 -D_M_AMD64=100)
endforeach()

# Targets the library is not built for stop at one #error, with no failed
# layout check after it (SOLE_ERROR): native ARM64 Windows, as Visual C++
# and as MinGW see it, and pointers of 2 bytes.
quorvix_header_case(rejects_arm64_msvc ${QUORVIX_CLANG} c89 "no native ARM build.*Arm64EC"
    --target=aarch64-pc-windows-msvc -ffreestanding)
quorvix_header_case(rejects_arm64_mingw ${QUORVIX_CLANG} c11 "no native ARM build.*Arm64EC"
    --target=aarch64-w64-windows-gnu -ffreestanding)
quorvix_header_case(rejects_16_bit_pointers ${QUORVIX_CLANG} c89 "pointers must be 4 or 8 bytes"
    --target=msp430 -ffreestanding)
# Neither a pointer size nor a Windows target to tell the width by.
quorvix_header_case(rejects_unknown_width ${QUORVIX_CLANG} c89 "cannot tell the host's pointer size"
    --target=x86_64-linux-gnu -ffreestanding -U__SIZEOF_POINTER__)
set_tests_properties(header_rejects_arm64_msvc_c89 header_rejects_arm64_mingw_c11
    header_rejects_16_bit_pointers_c89 header_rejects_unknown_width_c89 PROPERTIES ENVIRONMENT SOLE_ERROR=1)

# The layout checks must fire when the records are not of the width the
# header takes them for: 8-byte pointers where Visual C++'s macros say x86
# (no _WIN64), and 4-byte ones where they say x64; both as typedef arrays
# (C89, C++98) and as static assertions.
foreach(std c89 c++98 c11 c++11)
    quorvix_header_case(layout_check_fires_x86 ${QUORVIX_CLANG} ${std} "bios_size([^_]|$)"
        --target=x86_64-pc-windows-msvc -ffreestanding -U__SIZEOF_POINTER__ -U_WIN64)
    quorvix_header_case(layout_check_fires_x64 ${QUORVIX_CLANG} ${std} "bios_size_x64"
        --target=i686-pc-windows-msvc -ffreestanding -U__SIZEOF_POINTER__ -D_WIN64)
endforeach()

# The helper itself: called without a compiler it fails instead of passing
# a compile that never ran.
add_test(NAME header_helper_needs_a_compiler COMMAND ${CMAKE_COMMAND}
    -DSOURCE=${PROJECT_SOURCE_DIR}/tests/header/modes.c -DOUT=${CMAKE_BINARY_DIR}/header-check/none.o
    -P ${PROJECT_SOURCE_DIR}/cmake/check-header.cmake)
set_tests_properties(header_helper_needs_a_compiler PROPERTIES PASS_REGULAR_EXPRESSION "COMPILER is not set")
# Nor without EXPECT: an unset EXPECT would take the "must fail" branch and
# match any message, so a compile that failed would pass.
add_test(NAME header_helper_needs_expect COMMAND ${CMAKE_COMMAND}
    -DCOMPILER=${CMAKE_C_COMPILER} -DSOURCE=${PROJECT_SOURCE_DIR}/tests/header/modes.c
    -DOUT=${CMAKE_BINARY_DIR}/header-check/no-expect.o
    -P ${PROJECT_SOURCE_DIR}/cmake/check-header.cmake)
set_tests_properties(header_helper_needs_expect PROPERTIES PASS_REGULAR_EXPRESSION "EXPECT is not set")
