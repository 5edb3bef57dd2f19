# QUORVIX.dll: PE32, one export (VEXOIoControl at ordinal 1, from the .def
# file), an import library for hosts, and a version resource.
add_library(QUORVIX SHARED
    src/lifecycle/dllmain.cpp
    src/lifecycle/quorvix.def)
include(${PROJECT_SOURCE_DIR}/cmake/version-resource.cmake)
quorvix_version_resource(QUORVIX QUORVIX.dll "SMBIOS inventory records for Windows hosts")
set_target_properties(QUORVIX PROPERTIES
    PREFIX ""
    OUTPUT_NAME QUORVIX
    SUFFIX ".dll"
    IMPORT_PREFIX "lib"
    IMPORT_SUFFIX ".dll.a")
target_link_libraries(QUORVIX PRIVATE quorvix_sequence)
quorvix_strict(QUORVIX)
# Nothing of the C++ runtime library in the DLL: its exception pool, mutex
# and thread-local globals would outlive every FreeLibrary.  The library's
# own code is built without exceptions and RTTI, and the DLL is linked by
# the C driver, so a throw, an operator new or a std container in it fails
# the link instead of pulling the runtime in.
foreach(target quorvix_core quorvix_platform quorvix_sources quorvix_sequence QUORVIX)
    target_compile_options(${target} PRIVATE -fno-exceptions -fno-rtti)
endforeach()
set_target_properties(QUORVIX PROPERTIES LINKER_LANGUAGE C)
# No C runtime start-up either: DllMain is the entry point.  The start-up
# code brings the runtime's TLS-callback machinery (TlsGetValue and a
# critical section), atexit tables and pseudo-relocations, none of which
# the library uses; it has no static constructor (its globals are zero or
# constant at load), so nothing is lost.
quorvix_dll_entry(QUORVIX)
# The import library carries the undecorated name from the .def file.
target_link_options(QUORVIX PRIVATE -Wl,--kill-at -Wl,--enable-stdcall-fixup)

find_program(QUORVIX_OBJDUMP NAMES ${QUORVIX_ARCH}-w64-mingw32-objdump REQUIRED)

# Checks of what ships, in this preset's own ctest run.
enable_testing()
# allowlist: the imports every width may have; a file beside it named
# imports-<arch>.allow holds those of this width only.
function(quorvix_pe_check name module allowlist)
    get_filename_component(dir ${allowlist} DIRECTORY)
    set(width_allowlist "")
    if(EXISTS ${dir}/imports-${QUORVIX_ARCH}.allow)
        set(width_allowlist ${dir}/imports-${QUORVIX_ARCH}.allow)
    endif()
    add_test(NAME pe_${name}
        COMMAND ${CMAKE_COMMAND}
            -DOBJDUMP=${QUORVIX_OBJDUMP}
            -DFORMAT=${QUORVIX_PE_FORMAT}
            -DMAX_VERSION=${QUORVIX_PE_MAX_VERSION}
            "-DCHARACTERISTICS=${QUORVIX_PE_CHARACTERISTICS}"
            -DMODULE=$<TARGET_FILE:${module}>
            -DALLOWLIST=${allowlist}
            -DWIDTH_ALLOWLIST=${width_allowlist}
            -DEXPORTS=${ARGN}
            -P ${PROJECT_SOURCE_DIR}/cmake/check-pe.cmake)
endfunction()
quorvix_pe_check(quorvix QUORVIX ${PROJECT_SOURCE_DIR}/src/lifecycle/imports.allow "VEXOIoControl@1")
# Without the C runtime's start-up code no static initializer would ever
# run: the DLL must have none (its globals are zero or constant at load).
find_program(QUORVIX_NM NAMES ${QUORVIX_ARCH}-w64-mingw32-nm REQUIRED)
add_test(NAME pe_quorvix_no_static_initializers COMMAND sh -c
    "! '${QUORVIX_NM}' '$<TARGET_FILE:QUORVIX>' | grep -E '__GLOBAL__sub_I|[[:space:]][.]ctors$'")

include(${PROJECT_SOURCE_DIR}/cmake/header-checks.cmake)

# A plain C host linked against the import library, as a host developer
# would link it.
add_executable(quorvix_c_host tests/header/consumer.c tests/header/host_main.c)
target_include_directories(quorvix_c_host PRIVATE ${QUORVIX_INCLUDE_DIR})
target_link_libraries(quorvix_c_host PRIVATE QUORVIX)
set_target_properties(quorvix_c_host PROPERTIES C_STANDARD 99 C_EXTENSIONS OFF)
target_compile_options(quorvix_c_host PRIVATE -Wall -Wextra -Wpedantic -Werror)
add_test(NAME c_host_links_the_import_library COMMAND ${CMAKE_COMMAND}
    -DOBJDUMP=${QUORVIX_OBJDUMP} -DMODULE=$<TARGET_FILE:quorvix_c_host>
    -P ${PROJECT_SOURCE_DIR}/cmake/check-host-import.cmake)
