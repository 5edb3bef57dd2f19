# The binaries that ship, with what each gets at its link:
#   a PDB beside it (GNU ld --pdb: the CodeView record in the image names it
#   by its file name and carries its GUID and age), for the symbols zip;
#   a link map beside it, from which the SBOM reads what the binary takes
#   from the toolchain's libraries;
#   the link launcher that keeps build folders out of the PDB.
# QUORVIX_SHIPPED holds "target;folder in the package" pairs as target:folder,
# of the targets this width builds (QUORVIX_PARTS in CMakeLists.txt);
# QUORVIX_UNSHIPPED the "folder/file" of those it does not build yet.
set(QUORVIX_SHIPPED "")
set(QUORVIX_UNSHIPPED "")
foreach(pair QUORVIX:bin:QUORVIX.dll vexohwio_system:bin:VEXOHWIO.DLL
             quorvix-inventory:bin:quorvix-inventory.exe vexohwio_replay:replay:VEXOHWIO.DLL)
    string(REPLACE ":" ";" pair ${pair})
    list(GET pair 0 target)
    list(GET pair 1 folder)
    if(TARGET ${target})
        list(APPEND QUORVIX_SHIPPED ${target}:${folder})
    else()
        list(GET pair 2 file)
        list(APPEND QUORVIX_UNSHIPPED ${folder}/${file})
    endif()
endforeach()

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
# entry points and most of its own functions set up a frame.  The tool's
# own functions are told from the prebuilt C++ library's by their
# namespaces.  Symbols as the width names them: a cdecl C name and a C++
# one with the width's prefix, DllMain as QUORVIX_DLL_ENTRY.
set(p ${QUORVIX_SYMBOL_PREFIX})
set(own_code "<(${p}_ZN9inventory|${p}_ZN7quorvix|${p}_ZN8vexohwio|${p}wmain>)")
foreach(check "QUORVIX;.;${p}VEXOIoControl,${QUORVIX_DLL_ENTRY}"
              "vexohwio_system;.;${p}VXHW_NT_MapMemory,${QUORVIX_DLL_ENTRY}"
              "vexohwio_replay;.;${p}VXHW_NT_MapMemory,${QUORVIX_DLL_ENTRY}"
              "quorvix-inventory;${own_code};${p}wmain")
    list(GET check 0 target)
    list(GET check 1 own)
    list(GET check 2 required)
    string(REPLACE "," ";" required "${required}")
    if(TARGET ${target})
        add_test(NAME frames_${target} COMMAND ${CMAKE_COMMAND}
            -DOBJDUMP=${QUORVIX_OBJDUMP} -DMODULE=$<TARGET_FILE:${target}> -DOWN=${own}
            "-DREQUIRED=${required}" "-DFRAME=${QUORVIX_FRAME}" -DSHARE=80
            -P ${PROJECT_SOURCE_DIR}/cmake/check-frames.cmake)
    endif()
endforeach()
