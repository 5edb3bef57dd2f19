# CPACK_POST_BUILD_SCRIPTS: after cpack has written the zip, before it
# copies it to CPACK_PACKAGE_DIRECTORY.  CPack's ZIP
# stores entries in the order the file system lists them; the zip is
# written anew with its entries sorted and their times the commit's.  Then
# the symbols zip and a .sha256 beside each zip.
include(${CPACK_QUORVIX_PACKAGE_FILES})
foreach(zip IN LISTS CPACK_PACKAGE_FILES)
    execute_process(COMMAND ${CPACK_QUORVIX_PYTHON} ${CPACK_QUORVIX_SOURCE_DIR}/packaging/zips.py
                        --zip ${zip} --out ${CPACK_PACKAGE_DIRECTORY} --epoch $ENV{SOURCE_DATE_EPOCH} ${QUORVIX_PACKAGE_SYMBOLS}
                    COMMAND_ERROR_IS_FATAL ANY)
endforeach()
