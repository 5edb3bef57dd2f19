# The release package, QUORVIX-<version>-win32.zip, made by
# `cmake --build build/windows-x86 --target package` (CPack, ZIP):
#
#   bin/      QUORVIX.dll, the system VEXOHWIO.DLL, quorvix-inventory.exe
#   include/  quorvix.h (configured with the version)
#   lib/      libQUORVIX.dll.a (MinGW), QUORVIX.lib (Visual C++), quorvix.def
#   replay/   the replay VEXOHWIO.DLL and a note that it is for tests only
#   LICENSE, README.txt, THIRD-PARTY-NOTICES.txt, SHA256SUMS
#
# The build tree keeps its own layout and its symbols; only the package's
# copies are stripped.
include(${PROJECT_SOURCE_DIR}/cmake/shipped.cmake)
include(${PROJECT_SOURCE_DIR}/cmake/version-resource.cmake)
quorvix_version_resource(vexohwio_system VEXOHWIO.DLL
    "QUORVIX companion: the legacy BIOS area from the firmware-table service")
quorvix_version_resource(vexohwio_replay VEXOHWIO.DLL
    "QUORVIX companion, replay build: serves a captured image (tests only, not for production)")
quorvix_version_resource(quorvix-inventory quorvix-inventory.exe
    "QUORVIX inventory: shows what QUORVIX.dll delivers")

# QUORVIX.lib for the Visual C++ linker.  MinGW's libQUORVIX.dll.a is
# refused there under /SAFESEH; llvm-dlltool's import library is accepted
# (lld-link /safeseh).  VEXOIoControl is cdecl: the symbol is
# _VEXOIoControl, imported by its undecorated name.
find_program(QUORVIX_DLLTOOL NAMES llvm-dlltool-14 llvm-dlltool REQUIRED)
set(QUORVIX_MSVC_IMPORT_LIB ${CMAKE_BINARY_DIR}/QUORVIX.lib)
add_custom_command(OUTPUT ${QUORVIX_MSVC_IMPORT_LIB}
    COMMAND ${QUORVIX_DLLTOOL} -m i386 -d ${PROJECT_SOURCE_DIR}/src/lifecycle/quorvix.def
            -l ${QUORVIX_MSVC_IMPORT_LIB}
    DEPENDS ${PROJECT_SOURCE_DIR}/src/lifecycle/quorvix.def
    COMMENT "Import library for Visual C++: QUORVIX.lib")
add_custom_target(quorvix_msvc_import_lib ALL DEPENDS ${QUORVIX_MSVC_IMPORT_LIB})

# Install rules.  The companions' own import libraries are not for hosts:
# they go to a component that the package leaves out.
install(TARGETS QUORVIX RUNTIME DESTINATION bin ARCHIVE DESTINATION lib)
install(TARGETS vexohwio_system quorvix-inventory RUNTIME DESTINATION bin
        ARCHIVE DESTINATION unused COMPONENT unused EXCLUDE_FROM_ALL)
install(TARGETS vexohwio_replay RUNTIME DESTINATION replay
        ARCHIVE DESTINATION unused COMPONENT unused EXCLUDE_FROM_ALL)
install(FILES ${QUORVIX_INCLUDE_DIR}/quorvix.h DESTINATION include)
install(FILES ${QUORVIX_MSVC_IMPORT_LIB} src/lifecycle/quorvix.def DESTINATION lib)
# The text files with Windows line ends, so that every Notepad shows them
# as written; README.txt also gets the version.
set(VERSION ${PROJECT_VERSION})
set(text ${CMAKE_BINARY_DIR}/packaging)
foreach(pair LICENSE:LICENSE packaging/README.txt:README.txt
        packaging/THIRD-PARTY-NOTICES.txt:THIRD-PARTY-NOTICES.txt packaging/replay-README.txt:replay/README.txt)
    string(REPLACE ":" ";" pair "${pair}")
    list(GET pair 0 from)
    list(GET pair 1 to)
    configure_file(${from} ${text}/${to} @ONLY NEWLINE_STYLE CRLF)
endforeach()
install(FILES ${text}/replay/README.txt DESTINATION replay)
install(FILES ${text}/LICENSE ${text}/README.txt ${text}/THIRD-PARTY-NOTICES.txt DESTINATION .)
# Last: the checksums of every file installed above.
install(SCRIPT ${PROJECT_SOURCE_DIR}/cmake/sha256sums.cmake)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME QUORVIX)
set(CPACK_PACKAGE_VENDOR "The QUORVIX developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME QUORVIX-${PROJECT_VERSION}-win32)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR})
# Strip the installed copies (the build tree keeps its debug sections).
set(CPACK_STRIP_FILES ON)
include(CPack)

# The package as a user meets it: unpacked into an empty folder, hosts
# built against it with MinGW and for the Visual C++ ABI, run under Wine.
add_subdirectory(tests/package)
