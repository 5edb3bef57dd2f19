# quorvix_header_case(NAME COMPILER STANDARD EXPECT FLAGS...): one ctest case
# that compiles tests/header/modes.c, which includes nothing but the public
# header, with COMPILER in one language standard and -pedantic -Werror;
# GCC and clang also with -Wpacked (the records keep their packed attribute
# where it changes nothing, and the header keeps that warning to itself).
# EXPECT empty: the compile must succeed; otherwise a regular expression
# that the failing compile's message must match (cmake/check-header.cmake).
set(QUORVIX_HEADER_WARNINGS -Wall -Wextra -pedantic -Werror)

function(quorvix_header_case name compiler std expect)
    set(flags ${ARGN} -std=${std} ${QUORVIX_HEADER_WARNINGS} -I${QUORVIX_INCLUDE_DIR})
    if(NOT "${ARGN}" MATCHES "windows-msvc")
        list(APPEND flags -Wpacked)
    endif()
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
