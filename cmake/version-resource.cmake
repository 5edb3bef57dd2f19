# quorvix_version_resource(TARGET FILENAME DESCRIPTION): gives a shipped
# module a version resource with the project's version (project(VERSION)),
# the same number as QUORVIX.dll's, the header's QUORVIX_VERSION and the
# package's name.  The description is followed by the width the module is
# built for ("(32-bit)", "(64-bit)"), so that a file of either zip says which
# it is; a test of the shipped preset reads it back from the built module.
function(quorvix_version_resource target filename description)
    get_target_property(kind ${target} TYPE)
    if(kind STREQUAL "EXECUTABLE")
        set(VR_FILETYPE VFT_APP)
    else()
        set(VR_FILETYPE VFT_DLL)
    endif()
    set(VR_FILENAME ${filename})
    set(VR_DESCRIPTION "${description} (${QUORVIX_WIDTH_NAME})")
    get_filename_component(VR_INTERNAL ${filename} NAME_WE)
    set(rc ${CMAKE_BINARY_DIR}/version/${target}.rc)
    configure_file(${PROJECT_SOURCE_DIR}/cmake/version.rc.in ${rc} @ONLY)
    target_sources(${target} PRIVATE ${rc})
    add_test(NAME version_resource_${target}
        COMMAND ${CMAKE_COMMAND} -DWINDRES=${CMAKE_RC_COMPILER} -DMODULE=$<TARGET_FILE:${target}>
            -DWIDTH=${QUORVIX_WIDTH_NAME} -DFILENAME=${filename}
            -P ${PROJECT_SOURCE_DIR}/cmake/check-version-resource.cmake)
endfunction()
