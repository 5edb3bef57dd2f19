# Checks that a host linked with the import library takes VEXOIoControl from
# QUORVIX.dll by name.
execute_process(COMMAND ${OBJDUMP} -p ${MODULE} OUTPUT_VARIABLE dump RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "objdump failed on ${MODULE}")
endif()
if(NOT dump MATCHES "DLL Name: QUORVIX\\.dll\n[^\n]*\n[ \t]+[0-9a-fA-F]+[ \t]+[0-9]+[ \t]+VEXOIoControl\n")
    message(FATAL_ERROR "${MODULE} does not import VEXOIoControl from QUORVIX.dll by name")
endif()
