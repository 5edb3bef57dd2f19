# GoogleTest from Debian's source package, built with our compilers and flags.
set(QUORVIX_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources (Debian package googletest)")
if(NOT EXISTS ${QUORVIX_GTEST_SOURCE}/CMakeLists.txt)
    message(FATAL_ERROR "GoogleTest sources not found in ${QUORVIX_GTEST_SOURCE}: apt-get install googletest")
endif()
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
add_subdirectory(${QUORVIX_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
include(GoogleTest)

# Our own main() for every GoogleTest program (see the file for why).
add_library(quorvix_gtest_main STATIC ${PROJECT_SOURCE_DIR}/tests/main/gtest_main.cpp)
target_link_libraries(quorvix_gtest_main PUBLIC GTest::gmock)
target_include_directories(quorvix_gtest_main PRIVATE ${PROJECT_SOURCE_DIR}/tests)
quorvix_strict(quorvix_gtest_main)

if(WIN32)
    # Cross-built test programs run under Wine, in a prefix of the build tree.
    set(QUORVIX_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/cmake/wine-run.sh ${QUORVIX_WINE_PREFIX})
endif()

# quorvix_test(name SOURCES ... LIBS ...): one GoogleTest program, its cases
# discovered as separate tests.
function(quorvix_test name)
    cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE ${T_LIBS} quorvix_gtest_main)
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    quorvix_strict(${name})
    if(NOT WIN32 AND QUORVIX_SANITIZE)
        # Tests read records through the public packed structs, and
        # GoogleTest binds references to their (unaligned) members; the
        # library itself is checked with the alignment sanitizer on.
        target_compile_options(${name} PRIVATE -fno-sanitize=alignment)
    endif()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
        PROPERTIES ENVIRONMENT "QUORVIX_FIXTURES=${PROJECT_SOURCE_DIR}/fixtures" ENVIRONMENT_MODIFICATION "QUORVIX_UNPACKED=set:${CMAKE_BINARY_DIR}/fixtures/firmware")
endfunction()
