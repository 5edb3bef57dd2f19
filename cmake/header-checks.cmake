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
foreach(std IN LISTS c_standards cxx_standards)
    quorvix_header_case(clang_mingw ${QUORVIX_CLANG} ${std} "" --target=i686-w64-windows-gnu)
    # No Windows SDK here: clang's own <stdint.h> stands in for Visual C++'s.
    quorvix_header_case(clang_msvc ${QUORVIX_CLANG} ${std} ""
        --target=i686-pc-windows-msvc -fms-compatibility -ffreestanding)
endforeach()
set(vc2008 --target=i686-pc-windows-msvc -fms-extensions -fms-compatibility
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

# The checks must fire: a 64-bit Windows host stops at the #error, and with
# 8-byte pointers (the #error's test hidden) the layout checks reject the
# records, both as typedef arrays (C89, C++98) and as static assertions.
quorvix_header_case(rejects_win64 ${QUORVIX_CLANG} c89 "32-bit library"
    --target=x86_64-pc-windows-msvc -ffreestanding)
# As 64-bit Visual C++ sees it: _WIN64 without __SIZEOF_POINTER__.
quorvix_header_case(rejects_win64_msvc ${QUORVIX_CLANG} c89 "32-bit library"
    --target=x86_64-pc-windows-msvc -ffreestanding -U__SIZEOF_POINTER__)
foreach(std c89 c++98 c11 c++11)
    quorvix_header_case(layout_check_fires ${QUORVIX_CLANG} ${std} "bios_size"
        --target=x86_64-linux-gnu -ffreestanding -U__SIZEOF_POINTER__)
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
