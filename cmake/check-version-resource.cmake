# Reads a built module's version resource back (windres decompiles it) and
# checks that it is the module's own: OriginalFilename is FILENAME and the
# FileDescription ends with the width it was built for, "(WIDTH)", and
# names no other width.
execute_process(COMMAND ${WINDRES} -i ${MODULE} -O rc OUTPUT_VARIABLE rc ERROR_VARIABLE err RESULT_VARIABLE code)
if(NOT code EQUAL 0)
    message(FATAL_ERROR "${MODULE}: windres could not read its resources: ${err}")
endif()
if(NOT rc MATCHES "VALUE \"FileDescription\", \"([^\"]*)\"")
    message(FATAL_ERROR "${MODULE} has no version resource with a FileDescription")
endif()
set(description "${CMAKE_MATCH_1}")
if(NOT description MATCHES " \\(${WIDTH}\\)$")
    message(FATAL_ERROR "${MODULE}: FileDescription '${description}' does not end with '(${WIDTH})'")
endif()
foreach(other 32-bit 64-bit)
    if(NOT other STREQUAL WIDTH AND description MATCHES "${other}")
        message(FATAL_ERROR "${MODULE}: FileDescription '${description}' names ${other}")
    endif()
endforeach()
if(NOT rc MATCHES "VALUE \"OriginalFilename\", \"${FILENAME}\"")
    message(FATAL_ERROR "${MODULE}: OriginalFilename is not ${FILENAME}")
endif()
message(STATUS "${MODULE}: ${description}")
