# The CMake package in the zip: lib/cmake/QUORVIX/, found by
# find_package(QUORVIX CONFIG) with the unpacked folder on CMAKE_PREFIX_PATH
# or QUORVIX_DIR set to lib/cmake/QUORVIX.  The config is written by hand
# (packaging/cmake/QUORVIXConfig.cmake); the version file accepts requests
# of the same major version from 32-bit projects only.
include(CMakePackageConfigHelpers)
set(QUORVIX_CONFIG_VERSION ${CMAKE_BINARY_DIR}/cmake-package/QUORVIXConfigVersion.cmake)
write_basic_package_version_file(${QUORVIX_CONFIG_VERSION}
    VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES packaging/cmake/QUORVIXConfig.cmake ${QUORVIX_CONFIG_VERSION} DESTINATION lib/cmake/QUORVIX)
