# Compiles the plain C consumer of the public header as C99 and as C11.
foreach(std c99 c11)
    execute_process(COMMAND ${CC} -std=${std} -Wall -Wextra -Wpedantic -Werror ${EXTRA}
                            -I${INCLUDE} -c ${SOURCE} -o ${OUT}-${std}.o
                    RESULT_VARIABLE rc ERROR_VARIABLE err)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "quorvix.h does not compile as ${std} with ${CC}:\n${err}")
    endif()
endforeach()
