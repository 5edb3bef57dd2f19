# The release package, QUORVIX-<version>-win32.zip, made by
# `cmake --build build/windows-x86 --target package` (CPack, ZIP):
#
#   bin/       QUORVIX.dll, the system VEXOHWIO.DLL, quorvix-inventory.exe
#   include/   quorvix.h (configured with the version)
#   lib/       libQUORVIX.dll.a (MinGW), QUORVIX.lib (Visual C++), quorvix.def,
#              cmake/QUORVIX/ (find_package(QUORVIX CONFIG))
#   replay/    the replay VEXOHWIO.DLL, a note that it is for tests only, and a
#              sample capture (the T480's) with its licence
#   examples/  walk.c;  docs/  the inventory tool's JSON
#   LICENSE, README.txt, CHANGELOG.md, THIRD-PARTY-NOTICES.txt,
#   sbom.spdx.json, SHA256SUMS
#
# Beside it: QUORVIX-<version>-win32-symbols.zip (a PDB per binary) and a
# .sha256 of each zip.  The build tree keeps its own layout and its
# symbols; only the package's copies are stripped.
include(${PROJECT_SOURCE_DIR}/cmake/shipped.cmake)
include(${PROJECT_SOURCE_DIR}/cmake/version-resource.cmake)
# The companions' version resources are given in companion/CMakeLists.txt.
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

# Install rules: each shipped binary to its folder (cmake/shipped.cmake).
# Only QUORVIX.dll's import library is for hosts; the others' go to a
# component that the package leaves out.
foreach(pair IN LISTS QUORVIX_SHIPPED)
    quorvix_shipped_pair(${pair} target folder)
    if(target STREQUAL "QUORVIX")
        install(TARGETS ${target} RUNTIME DESTINATION ${folder} ARCHIVE DESTINATION lib)
    else()
        install(TARGETS ${target} RUNTIME DESTINATION ${folder}
                ARCHIVE DESTINATION unused COMPONENT unused EXCLUDE_FROM_ALL)
    endif()
endforeach()
install(FILES ${QUORVIX_INCLUDE_DIR}/quorvix.h DESTINATION include)
install(FILES ${QUORVIX_MSVC_IMPORT_LIB} src/lifecycle/quorvix.def DESTINATION lib)
include(${PROJECT_SOURCE_DIR}/cmake/cmake-package.cmake)
install(FILES examples/walk.c DESTINATION examples)
# The inventory tool's JSON: what each field means (and its schema).
install(FILES docs/inventory-json.md DESTINATION docs)
install(FILES docs/inventory.schema.json DESTINATION docs)   # the tool's --json, format 2
install(FILES CHANGELOG.md DESTINATION .)
# The text files with Windows line ends, so that every Notepad shows them
# as written; README.txt also gets the version.
set(VERSION ${PROJECT_VERSION})
set(text ${CMAKE_BINARY_DIR}/packaging)
foreach(pair LICENSE:LICENSE packaging/README.txt:README.txt packaging/replay-README.txt:replay/README.txt)
    string(REPLACE ":" ";" pair "${pair}")
    list(GET pair 0 from)
    list(GET pair 1 to)
    configure_file(${from} ${text}/${to} @ONLY NEWLINE_STYLE CRLF)
endforeach()
install(FILES ${text}/replay/README.txt DESTINATION replay)
# A sample capture, so that --image shows a real machine on a first run,
# with its origin and licence in a note of its own.
set(sample ${PROJECT_SOURCE_DIR}/fixtures/public/u-root/Lenovo-ThinkPad-T480)
file(READ packaging/replay-sample.txt note)
file(READ ${PROJECT_SOURCE_DIR}/fixtures/public/u-root/LICENSE licence)
file(CONFIGURE OUTPUT ${text}/replay/Lenovo-ThinkPad-T480.txt CONTENT "${note}${licence}" @ONLY
     NEWLINE_STYLE CRLF)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    packaging/replay-sample.txt ${PROJECT_SOURCE_DIR}/fixtures/public/u-root/LICENSE)
install(FILES ${sample}.bin ${text}/replay/Lenovo-ThinkPad-T480.txt DESTINATION replay)
install(FILES ${text}/LICENSE ${text}/README.txt DESTINATION .)
# The SBOM and THIRD-PARTY-NOTICES.txt, from the link maps, the installed
# Debian packages and packaging/components.json (packaging/sbom.py).
find_package(Python3 REQUIRED COMPONENTS Interpreter)
install(CODE "
    set(QUORVIX_SOURCE_DIR ${PROJECT_SOURCE_DIR})
    include(${PROJECT_SOURCE_DIR}/cmake/source-date.cmake)
    include(${QUORVIX_PACKAGE_FILES})
    set(root \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
    execute_process(COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/packaging/sbom.py
                        --components ${PROJECT_SOURCE_DIR}/packaging/components.json
                        --out \${root} --version ${PROJECT_VERSION}
                        --epoch \${QUORVIX_SOURCE_DATE_EPOCH} --commit \${QUORVIX_SOURCE_COMMIT}
                        \${QUORVIX_PACKAGE_MAPS}
                    COMMAND_ERROR_IS_FATAL ANY)
    foreach(f sbom.spdx.json THIRD-PARTY-NOTICES.txt)
        message(STATUS \"Installing: \${root}/\${f}\")
        list(APPEND CMAKE_INSTALL_MANIFEST_FILES \${root}/\${f})
    endforeach()")
# Last: the checksums of every file installed above.
install(SCRIPT ${PROJECT_SOURCE_DIR}/cmake/sha256sums.cmake)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME QUORVIX)
set(CPACK_PACKAGE_VENDOR "The QUORVIX developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME QUORVIX-${PROJECT_VERSION}-win32)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR})
# Strip the installed copies (the build tree keeps its debug sections; the
# PDBs go to the symbols zip).
set(CPACK_STRIP_FILES ON)
# Same commit, same bytes: the commit's time in cpack's environment, then
# the zip written anew in sorted order, the symbols zip and the checksums.
set(CPACK_QUORVIX_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_QUORVIX_PYTHON ${Python3_EXECUTABLE})
set(CPACK_QUORVIX_PACKAGE_FILES ${QUORVIX_PACKAGE_FILES})
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/cpack-project.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/package-finish.cmake)
include(CPack)

# The package as a user meets it: unpacked into an empty folder, hosts
# built against it with MinGW and for the Visual C++ ABI, run under Wine.
add_subdirectory(tests/package)
