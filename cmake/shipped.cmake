# The binaries that ship, with what each gets at its link:
#   a PDB beside it (GNU ld --pdb: the CodeView record in the image names it
#   by its file name and carries its GUID and age), for the symbols zip;
#   a link map beside it, from which the SBOM reads what the binary takes
#   from the toolchain's libraries;
#   the link launcher that keeps build folders out of the PDB.
# QUORVIX_SHIPPED holds "target;folder in the package" pairs as target:folder.
set(QUORVIX_SHIPPED QUORVIX:bin vexohwio_system:bin quorvix-inventory:bin vexohwio_replay:replay)

# quorvix_shipped_pair(PAIR TARGET_VAR FOLDER_VAR): splits target:folder.
macro(quorvix_shipped_pair pair target_var folder_var)
    string(REPLACE ":" ";" _quorvix_pair "${pair}")
    list(GET _quorvix_pair 0 ${target_var})
    list(GET _quorvix_pair 1 ${folder_var})
endmacro()

foreach(pair IN LISTS QUORVIX_SHIPPED)
    quorvix_shipped_pair(${pair} target folder)
    set(stem "$<PATH:RELATIVE_PATH,$<TARGET_FILE_DIR:${target}>,${CMAKE_BINARY_DIR}>/$<TARGET_FILE_BASE_NAME:${target}>")
    target_link_options(${target} PRIVATE "-Wl,--pdb=${stem}.pdb" "-Wl,-Map=${stem}.map")
    set_target_properties(${target} PROPERTIES
        RULE_LAUNCH_LINK ${PROJECT_SOURCE_DIR}/cmake/link-fixed-paths.sh
        LINK_DEPENDS ${PROJECT_SOURCE_DIR}/cmake/link-fixed-paths.sh)
endforeach()

# For the install and packing steps, which know no generator expressions:
# the sbom.py and zips.py arguments that name each binary's map and PDB.
set(maps "")
set(symbols "")
foreach(pair IN LISTS QUORVIX_SHIPPED)
    quorvix_shipped_pair(${pair} target folder)
    set(stem "$<TARGET_FILE_DIR:${target}>/$<TARGET_FILE_BASE_NAME:${target}>")
    string(APPEND maps " --binary ${folder}/$<TARGET_FILE_NAME:${target}>=${stem}.map")
    string(APPEND symbols " --symbol ${folder}/$<TARGET_FILE_BASE_NAME:${target}>.pdb=${stem}.pdb")
endforeach()
set(QUORVIX_PACKAGE_FILES ${CMAKE_BINARY_DIR}/package-files.cmake)
file(GENERATE OUTPUT ${QUORVIX_PACKAGE_FILES} CONTENT
"separate_arguments(QUORVIX_PACKAGE_MAPS UNIX_COMMAND \"${maps}\")
separate_arguments(QUORVIX_PACKAGE_SYMBOLS UNIX_COMMAND \"${symbols}\")
")

# Every shipped binary keeps its frame pointers (cmake/options.cmake): its
# entry points and most of its own functions set up an EBP frame.  The
# tool's own functions are told from the prebuilt C++ library's by their
# namespaces.
set(own_code "<(__ZN9inventory|__ZN7quorvix|__ZN8vexohwio|_wmain>)")
foreach(check "QUORVIX;.;_VEXOIoControl,_DllMain@12" "vexohwio_system;.;_VXHW_NT_MapMemory,_DllMain@12"
              "vexohwio_replay;.;_VXHW_NT_MapMemory,_DllMain@12" "quorvix-inventory;${own_code};_wmain")
    list(GET check 0 target)
    list(GET check 1 own)
    list(GET check 2 required)
    string(REPLACE "," ";" required "${required}")
    add_test(NAME frames_${target} COMMAND ${CMAKE_COMMAND}
        -DOBJDUMP=${QUORVIX_OBJDUMP} -DMODULE=$<TARGET_FILE:${target}> -DOWN=${own}
        "-DREQUIRED=${required}" -DSHARE=80 -P ${PROJECT_SOURCE_DIR}/cmake/check-frames.cmake)
endforeach()
