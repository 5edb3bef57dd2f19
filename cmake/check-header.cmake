# Compiles one source that includes the public header in one language mode.
#   COMPILER  the compiler
#   FLAGS     its flags (a ;-list: target, standard, warnings, include path)
#   SOURCE    the file to compile
#   OUT       the object it compiles to (thrown away)
#   EXPECT    empty: the compile must succeed.  Otherwise a regular
#             expression: the compile must fail with a message matching it.
foreach(var COMPILER SOURCE OUT)
    if(NOT ${var})
        message(FATAL_ERROR "check-header.cmake: ${var} is not set (-D${var}=...)")
    endif()
endforeach()
# EXPECT may be empty but must be given: unset, it would read as a regular
# expression that every message matches.
if(NOT DEFINED EXPECT)
    message(FATAL_ERROR "check-header.cmake: EXPECT is not set (-DEXPECT= for a compile that must succeed)")
endif()
get_filename_component(out_dir "${OUT}" DIRECTORY)
file(MAKE_DIRECTORY "${out_dir}")
execute_process(COMMAND ${COMPILER} ${FLAGS} -c ${SOURCE} -o ${OUT}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(REPLACE ";" " " shown "${COMPILER} ${FLAGS}")
if(EXPECT STREQUAL "")
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "quorvix.h does not compile with\n  ${shown}\n${out}${err}")
    endif()
    message(STATUS "compiles: ${shown}")
else()
    if(rc EQUAL 0)
        message(FATAL_ERROR "expected the compile to fail (${EXPECT}), but it succeeded:\n  ${shown}")
    endif()
    if(NOT "${out}${err}" MATCHES "${EXPECT}")
        message(FATAL_ERROR "the compile failed, but not with '${EXPECT}':\n  ${shown}\n${out}${err}")
    endif()
    # SOLE_ERROR in the environment: the expected message is the only error
    # (an #error followed by a cascade of failed layout checks is not).
    string(REGEX MATCHALL "error:" errors "${out}${err}")
    list(LENGTH errors error_count)
    if("$ENV{SOLE_ERROR}" AND NOT error_count EQUAL 1)
        message(FATAL_ERROR "expected one error, got ${error_count}:\n  ${shown}\n${out}${err}")
    endif()
    message(STATUS "rejected as expected (${EXPECT}): ${shown}")
endif()
