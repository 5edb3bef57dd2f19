# The binaries that ship, with what each gets at its link:
#   a PDB beside it (GNU ld --pdb: the CodeView record in the image names it
#   by its file name and carries its GUID and age), for the symbols zip;
#   a link map beside it, from which the SBOM reads what the binary takes
#   from the toolchain's libraries;
#   the link launcher that keeps build folders out of the PDB.
# QUORVIX_SHIPPED holds "target;folder in the package" pairs as target:folder.
set(QUORVIX_SHIPPED QUORVIX:bin vexohwio_system:bin quorvix-inventory:bin vexohwio_replay:replay)

foreach(pair IN LISTS QUORVIX_SHIPPED)
    string(REPLACE ":" ";" pair "${pair}")
    list(GET pair 0 target)
    set(stem "$<PATH:RELATIVE_PATH,$<TARGET_FILE_DIR:${target}>,${CMAKE_BINARY_DIR}>/$<TARGET_FILE_BASE_NAME:${target}>")
    target_link_options(${target} PRIVATE "-Wl,--pdb=${stem}.pdb" "-Wl,-Map=${stem}.map")
    set_target_properties(${target} PROPERTIES RULE_LAUNCH_LINK ${PROJECT_SOURCE_DIR}/cmake/link-fixed-paths.sh)
endforeach()
