# The checks of what ships must fire: tests/package/pe_fixture.c linked as
# the shipped DLLs are (DllMain the entry, no start-up code), once as it
# should be and once for each fault, each checked by cmake/check-pe.cmake
# or cmake/check-frames.cmake with this width's facts.  The good one must
# pass, so that each failure is its fault's.  A message may be wrapped
# where it has a space (CMake wraps long errors).
#   name | link or compile options | the check's message
set(cases
    "good||"
    "no_nx_compat|-Wl,--disable-nxcompat|DllCharacteristics lack NX_COMPAT"
    "no_dynamic_base|-Wl,--disable-dynamicbase|DllCharacteristics lack DYNAMIC_BASE"
    "entry_point_0|-Wl,--entry,quorvix_no_such_entry|entry point 0"
    "subsystem_6_0|-Wl,--major-subsystem-version,6,--minor-subsystem-version,0|Subsystem version 6.0"
    "second_export|-DQUORVIX_FIXTURE_SECOND_EXPORT|exports 'VEXOIoControl@1[;]VexoSecond@2'")
if(QUORVIX_POINTER_SIZE EQUAL 8)
    list(APPEND cases "no_high_entropy_va|-Wl,--disable-high-entropy-va|DllCharacteristics lack HIGH_ENTROPY_VA")
endif()
# Every fixture is built by one case, which holds the build tree's lock
# (package_zip builds in it too): two builds at once in one Ninja tree would
# race on its logs.
set(fixtures "")
set(allow ${CMAKE_BINARY_DIR}/pe-check-cases/imports.allow)
file(WRITE ${allow} "KERNEL32.dll GetCurrentThreadId\n")
foreach(case IN LISTS cases)
    string(REPLACE "|" ";" case "${case}")
    list(GET case 0 name)
    list(GET case 1 options)
    list(GET case 2 message)
    set(target pe_fixture_${name})
    add_library(${target} SHARED EXCLUDE_FROM_ALL ${PROJECT_SOURCE_DIR}/tests/package/pe_fixture.c)
    set_target_properties(${target} PROPERTIES PREFIX "" LINKER_LANGUAGE C
        LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/pe-check-cases RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/pe-check-cases)
    if(options MATCHES "^-D")
        target_compile_definitions(${target} PRIVATE ${options})
        quorvix_dll_entry(${target})
    elseif(name STREQUAL "entry_point_0")
        target_link_options(${target} PRIVATE -nostartfiles ${options})
    else()
        quorvix_dll_entry(${target})
        target_link_options(${target} PRIVATE ${options})
    endif()
    list(APPEND fixtures ${target})
    add_test(NAME pe_check_case_${name} COMMAND ${CMAKE_COMMAND}
        -DOBJDUMP=${QUORVIX_OBJDUMP} -DFORMAT=${QUORVIX_PE_FORMAT} -DMAX_VERSION=${QUORVIX_PE_MAX_VERSION}
        -DMAGIC=${QUORVIX_PE_MAGIC} -DMACHINE=${QUORVIX_PE_MACHINE}
        "-DCHARACTERISTICS=${QUORVIX_PE_CHARACTERISTICS}"
        -DMODULE=$<TARGET_FILE:${target}> -DALLOWLIST=${allow} -DEXPORTS=VEXOIoControl@1
        -P ${PROJECT_SOURCE_DIR}/cmake/check-pe.cmake)
    set_tests_properties(pe_check_case_${name} PROPERTIES FIXTURES_REQUIRED pe_fixtures)
    if(message)
        string(REPLACE " " "[ \n]+" message "${message}")
        set_tests_properties(pe_check_case_${name} PROPERTIES PASS_REGULAR_EXPRESSION "${message}")
    endif()
endforeach()

# The other width's facts on the good DLL: its magic, and its machine,
# each on its own (the format given right, so that the check under test is
# the one that answers).
file(READ ${QUORVIX_WIDTHS_FILE} widths)
math(EXPR other "12 - ${QUORVIX_POINTER_SIZE}")
string(JSON other_magic GET "${widths}" ${other} pe_magic)
string(JSON other_machine GET "${widths}" ${other} machine)
foreach(fact "MAGIC=${other_magic}|is not ${other_magic}" "MACHINE=${other_machine}|not ${other_machine}")
    string(REPLACE "|" ";" fact "${fact}")
    list(GET fact 0 define)
    list(GET fact 1 message)
    string(REGEX REPLACE "=.*" "" key "${define}")
    string(REPLACE "+" "[+]" message "${message}")
    string(REPLACE " " "[ \n]+" message "${message}")
    add_test(NAME pe_check_case_other_width_${key} COMMAND ${CMAKE_COMMAND}
        -DOBJDUMP=${QUORVIX_OBJDUMP} -DFORMAT=${QUORVIX_PE_FORMAT} -DMAX_VERSION=${QUORVIX_PE_MAX_VERSION}
        -DMAGIC=${QUORVIX_PE_MAGIC} -DMACHINE=${QUORVIX_PE_MACHINE} -D${define}
        -DMODULE=$<TARGET_FILE:pe_fixture_good> -DALLOWLIST=${allow} -DEXPORTS=VEXOIoControl@1
        -P ${PROJECT_SOURCE_DIR}/cmake/check-pe.cmake)
    set_tests_properties(pe_check_case_other_width_${key} PROPERTIES FIXTURES_REQUIRED pe_fixtures
        PASS_REGULAR_EXPRESSION "${message}")
endforeach()

# The frame check: the good DLL's export sets up a frame; built without
# frame pointers it does not.
foreach(case "framed||" "frameless|-fomit-frame-pointer|sets up no frame")
    string(REPLACE "|" ";" case "${case}")
    list(GET case 0 name)
    list(GET case 1 option)
    list(GET case 2 message)
    set(target pe_fixture_${name})
    if(option)
        add_library(${target} SHARED EXCLUDE_FROM_ALL ${PROJECT_SOURCE_DIR}/tests/package/pe_fixture.c)
        set_target_properties(${target} PROPERTIES PREFIX "" LINKER_LANGUAGE C
            RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/pe-check-cases)
        target_compile_options(${target} PRIVATE ${option})
        quorvix_dll_entry(${target})
        list(APPEND fixtures ${target})
    else()
        set(target pe_fixture_good)
    endif()
    add_test(NAME frames_case_${name} COMMAND ${CMAKE_COMMAND}
        -DOBJDUMP=${QUORVIX_OBJDUMP} -DMODULE=$<TARGET_FILE:${target}> -DOWN=.
        "-DREQUIRED=${QUORVIX_SYMBOL_PREFIX}VEXOIoControl" "-DFRAME=${QUORVIX_FRAME}" -DSHARE=0
        -P ${PROJECT_SOURCE_DIR}/cmake/check-frames.cmake)
    set_tests_properties(frames_case_${name} PROPERTIES FIXTURES_REQUIRED pe_fixtures)
    if(message)
        string(REPLACE " " "[ \n]+" message "${message}")
        set_tests_properties(frames_case_${name} PROPERTIES PASS_REGULAR_EXPRESSION "${message}")
    endif()
endforeach()

add_test(NAME pe_check_cases_build COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR} --target ${fixtures})
set_tests_properties(pe_check_cases_build PROPERTIES FIXTURES_SETUP pe_fixtures RESOURCE_LOCK quorvix_build_tree)
