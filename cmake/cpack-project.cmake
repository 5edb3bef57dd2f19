# CPACK_PROJECT_CONFIG_FILE: read by cpack before it installs and packs.
# The commit's time goes into cpack's environment, where strip (which
# otherwise stamps the current time into each PE file) and the ZIP
# archiver read it.
set(QUORVIX_SOURCE_DIR ${CPACK_QUORVIX_SOURCE_DIR})
include(${CPACK_QUORVIX_SOURCE_DIR}/cmake/source-date.cmake)
