# find_package(QUORVIX CONFIG) for 32-bit Windows programs.  Gives
#
#   QUORVIX::QUORVIX         the imported DLL: its header folder and the
#                            import library that fits the compiler
#                            (QUORVIX.lib for the Visual C++ ABI: cl,
#                            clang-cl, clang for *-windows-msvc;
#                            libQUORVIX.dll.a for MinGW); it links
#                            QUORVIX::VEXOHWIO, so $<TARGET_RUNTIME_DLLS>
#                            of a program names both DLLs
#   QUORVIX::VEXOHWIO        the companion, bin/VEXOHWIO.DLL
#   QUORVIX_RUNTIME_DLLS     bin/QUORVIX.dll and its companion bin/VEXOHWIO.DLL,
#                            which every host ships beside its program
#   quorvix_copy_runtime(TARGET)
#                            copies both DLLs beside TARGET's file after
#                            each build, so that it runs from its build folder
#
# Both DLLs go beside every program, whatever Windows it is tested on:
# QUORVIX.dll loads VEXOHWIO.DLL wherever it reads the legacy BIOS area
# (Windows 7, or a host manifested for 8.1 or 10), and fails to load
# without it.  The companion has no import library (nothing links against
# it), and CMake refuses a SHARED IMPORTED target without one, so
# QUORVIX::VEXOHWIO names QUORVIX's: the linker takes nothing from it
# twice, and the program imports no function of the companion.
# QUORVIXConfigVersion.cmake refuses a 64-bit project.
get_filename_component(_quorvix_root "${CMAKE_CURRENT_LIST_DIR}/../../.." ABSOLUTE)

if(NOT TARGET QUORVIX::QUORVIX)
    add_library(QUORVIX::QUORVIX SHARED IMPORTED)
    if(MSVC OR CMAKE_C_SIMULATE_ID STREQUAL "MSVC" OR CMAKE_CXX_SIMULATE_ID STREQUAL "MSVC")
        set(_quorvix_implib "${_quorvix_root}/lib/QUORVIX.lib")
    else()
        set(_quorvix_implib "${_quorvix_root}/lib/libQUORVIX.dll.a")
    endif()
    set_target_properties(QUORVIX::QUORVIX PROPERTIES
        IMPORTED_LOCATION "${_quorvix_root}/bin/QUORVIX.dll"
        IMPORTED_IMPLIB "${_quorvix_implib}"
        INTERFACE_INCLUDE_DIRECTORIES "${_quorvix_root}/include"
        INTERFACE_LINK_LIBRARIES QUORVIX::VEXOHWIO)
    add_library(QUORVIX::VEXOHWIO SHARED IMPORTED)
    set_target_properties(QUORVIX::VEXOHWIO PROPERTIES
        IMPORTED_LOCATION "${_quorvix_root}/bin/VEXOHWIO.DLL"
        IMPORTED_IMPLIB "${_quorvix_implib}")
    unset(_quorvix_implib)
endif()

set(QUORVIX_RUNTIME_DLLS "${_quorvix_root}/bin/QUORVIX.dll" "${_quorvix_root}/bin/VEXOHWIO.DLL")
unset(_quorvix_root)

function(quorvix_copy_runtime target)
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND ${CMAKE_COMMAND} -E copy_if_different ${QUORVIX_RUNTIME_DLLS} $<TARGET_FILE_DIR:${target}>
        VERBATIM)
endfunction()
