# Every time in the package comes from the commit it is built from, so that
# the same commit gives the same bytes: SOURCE_DATE_EPOCH is the commit's
# time (git log -1 --format=%ct) unless the environment sets it already.
# Sets QUORVIX_SOURCE_DATE_EPOCH and QUORVIX_SOURCE_COMMIT, and exports
# SOURCE_DATE_EPOCH to what runs after (strip, CPack's archiver).
# QUORVIX_SOURCE_DIR must name the source tree.
execute_process(COMMAND git -C ${QUORVIX_SOURCE_DIR} log -1 --format=%ct%n%H
                OUTPUT_VARIABLE git_out RESULT_VARIABLE git_rc ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
if(git_rc EQUAL 0)
    string(REPLACE "\n" ";" git_out "${git_out}")
    list(GET git_out 0 commit_time)
    list(GET git_out 1 QUORVIX_SOURCE_COMMIT)
else()
    set(commit_time "")
    set(QUORVIX_SOURCE_COMMIT "unknown")
endif()
if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(QUORVIX_SOURCE_DATE_EPOCH $ENV{SOURCE_DATE_EPOCH})
elseif(commit_time)
    set(QUORVIX_SOURCE_DATE_EPOCH ${commit_time})
else()
    message(FATAL_ERROR "${QUORVIX_SOURCE_DIR} is no git checkout: set SOURCE_DATE_EPOCH to the source's time")
endif()
if(NOT QUORVIX_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
    message(FATAL_ERROR "SOURCE_DATE_EPOCH '${QUORVIX_SOURCE_DATE_EPOCH}' is not a number of seconds")
endif()
set(ENV{SOURCE_DATE_EPOCH} ${QUORVIX_SOURCE_DATE_EPOCH})
