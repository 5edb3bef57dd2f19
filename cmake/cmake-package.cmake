# The CMake package in the zip: lib/cmake/QUORVIX/, found by
# find_package(QUORVIX CONFIG) with the unpacked folder on CMAKE_PREFIX_PATH
# or QUORVIX_DIR set to lib/cmake/QUORVIX.  The config is written by hand
# (packaging/cmake/QUORVIXConfig.cmake, the same at both widths); the
# version file accepts requests of the same major version from projects of
# the zip's width only (CMAKE_SIZEOF_VOID_P).  A project of the other width
# is refused with a PACKAGE_VERSION that names the zip to take: CMake
# lists every configuration it considered with it.
include(CMakePackageConfigHelpers)
set(basic ${CMAKE_BINARY_DIR}/cmake-package/basic/QUORVIXConfigVersion.cmake)
write_basic_package_version_file(${basic} VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
file(READ ${basic} version_file)
string(APPEND version_file "
# Refused for its width: which zip the project takes instead.
if(PACKAGE_VERSION_UNSUITABLE)
  set(PACKAGE_VERSION \"${PROJECT_VERSION} (${QUORVIX_BITS}-bit; a ${QUORVIX_OTHER_BITS}-bit project takes QUORVIX-${PROJECT_VERSION}-${QUORVIX_OTHER_PACKAGE}.zip)\")
endif()
")
set(QUORVIX_CONFIG_VERSION ${CMAKE_BINARY_DIR}/cmake-package/QUORVIXConfigVersion.cmake)
file(CONFIGURE OUTPUT ${QUORVIX_CONFIG_VERSION} CONTENT "${version_file}" @ONLY)
install(FILES packaging/cmake/QUORVIXConfig.cmake ${QUORVIX_CONFIG_VERSION} DESTINATION lib/cmake/QUORVIX)
