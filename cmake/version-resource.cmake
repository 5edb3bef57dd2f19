# quorvix_version_resource(TARGET FILENAME DESCRIPTION): gives a shipped
# module a version resource with the project's version (project(VERSION)),
# the same number as QUORVIX.dll's, the header's QUORVIX_VERSION and the
# package's name.  Called from the top level after the target's folder.
function(quorvix_version_resource target filename description)
    get_target_property(kind ${target} TYPE)
    if(kind STREQUAL "EXECUTABLE")
        set(VR_FILETYPE VFT_APP)
    else()
        set(VR_FILETYPE VFT_DLL)
    endif()
    set(VR_FILENAME ${filename})
    set(VR_DESCRIPTION ${description})
    get_filename_component(VR_INTERNAL ${filename} NAME_WE)
    set(rc ${CMAKE_BINARY_DIR}/version/${target}.rc)
    configure_file(${PROJECT_SOURCE_DIR}/cmake/version.rc.in ${rc} @ONLY)
    target_sources(${target} PRIVATE ${rc})
endfunction()
