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

set(header_warnings -Wall -Wextra -pedantic -Werror)
set(c_standards c89 c99 c11)
set(cxx_standards c++98 c++03 c++11 c++14 c++17 c++20)

# quorvix_header_case(NAME COMPILER STANDARD EXPECT FLAGS...)
function(quorvix_header_case name compiler std expect)
    set(flags ${ARGN} -std=${std} ${header_warnings} -I${QUORVIX_INCLUDE_DIR})
    if(std MATCHES "\\+\\+")
        list(PREPEND flags -x c++)
    endif()
    string(REPLACE "+" "x" tag "${std}")
    add_test(NAME header_${name}_${tag} COMMAND ${CMAKE_COMMAND}
        -DCOMPILER=${compiler} "-DFLAGS=${flags}" -DEXPECT=${expect}
        -DSOURCE=${PROJECT_SOURCE_DIR}/tests/header/modes.c
        -DOUT=${CMAKE_BINARY_DIR}/header-check/${name}-${tag}.o
        -P ${PROJECT_SOURCE_DIR}/cmake/check-header.cmake)
endfunction()

foreach(std IN LISTS c_standards)
    quorvix_header_case(mingw_gcc ${CMAKE_C_COMPILER} ${std} "")
endforeach()
foreach(std IN LISTS cxx_standards)
    quorvix_header_case(mingw_gxx ${CMAKE_CXX_COMPILER} ${std} "")
endforeach()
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
endforeach()

# The checks must fire: a 64-bit Windows host stops at the #error, and with
# 8-byte pointers (the #error's test hidden) the layout checks reject the
# records, both as typedef arrays (C89, C++98) and as static assertions.
quorvix_header_case(rejects_win64 ${QUORVIX_CLANG} c89 "32-bit library"
    --target=x86_64-pc-windows-msvc -ffreestanding)
foreach(std c89 c++98 c11 c++11)
    quorvix_header_case(layout_check_fires ${QUORVIX_CLANG} ${std} "bios_size"
        --target=x86_64-linux-gnu -ffreestanding -U__SIZEOF_POINTER__)
endforeach()
