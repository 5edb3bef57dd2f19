cmake_policy(SET CMP0057 NEW)  # IN_LIST
# Checks that a PE module's functions set up an EBP frame (push %ebp, then
# mov %esp,%ebp within the first instructions), so that a debugger walks
# the stack through it without unwind data.
#   OBJDUMP    the MinGW objdump
#   MODULE     the module
#   OWN        a regular expression for the functions compiled here (the
#              rest, such as libstdc++'s, comes prebuilt), matched against
#              "<name>"
#   REQUIRED   functions (";"-list of symbol names) that must have a frame
#   SHARE      the least percentage of OWN functions with a frame (leaf
#              functions of one instruction may go without)
# Import thunks (jmp *...) and split-off cold parts, which run in their
# parent's frame, are not counted.
foreach(var OBJDUMP MODULE OWN REQUIRED SHARE)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "check-frames.cmake: ${var} is not set")
    endif()
endforeach()
execute_process(COMMAND ${OBJDUMP} -d --no-show-raw-insn ${MODULE} OUTPUT_VARIABLE dump RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "objdump -d failed on ${MODULE}")
endif()
# (brackets would keep lines together in a CMake list)
string(REGEX REPLACE "[][;]" "_" dump "${dump}")
string(REPLACE "\n" ";" lines "${dump}")

set(total 0)
set(framed 0)
set(without "")
set(framed_names "")
set(name "")
# Ends the function in progress: counts it.
macro(quorvix_frames_close)
    if(name AND NOT thunk AND name MATCHES "${OWN}" AND NOT name MATCHES "\\.cold>$")
        math(EXPR total "${total} + 1")
        if(has_frame)
            math(EXPR framed "${framed} + 1")
            list(APPEND framed_names "${name}")
        else()
            list(APPEND without "${name}")
        endif()
    endif()
endmacro()
foreach(line IN LISTS lines)
    if(line MATCHES "^[0-9a-f]+ (<.+>):$")
        set(next "${CMAKE_MATCH_1}")
        quorvix_frames_close()  # (its MATCHES resets CMAKE_MATCH_1)
        set(name "${next}")
        set(n 0)
        set(has_frame FALSE)
        set(thunk FALSE)
    elseif(name AND line MATCHES "^ *[0-9a-f]+:\t(.*)$")
        set(insn "${CMAKE_MATCH_1}")
        math(EXPR n "${n} + 1")
        if(n EQUAL 1 AND NOT insn MATCHES "^push +%ebp$")
            if(insn MATCHES "^jmp +\\*|\\(bad\\)")
                set(thunk TRUE)
            endif()
            set(n 99)  # no frame: its first instruction is not push %ebp
        elseif(n LESS 5 AND insn MATCHES "^mov +%esp,%ebp$")
            set(has_frame TRUE)
        endif()
    endif()
endforeach()
quorvix_frames_close()

if(total EQUAL 0)
    message(FATAL_ERROR "${MODULE}: no function matching '${OWN}' in objdump's output")
endif()
foreach(f IN LISTS REQUIRED)
    if(NOT "<${f}>" IN_LIST framed_names)
        message(FATAL_ERROR "${MODULE}: ${f} sets up no EBP frame (built without -fno-omit-frame-pointer?)")
    endif()
endforeach()
math(EXPR share "100 * ${framed} / ${total}")
if(share LESS SHARE)
    list(SUBLIST without 0 10 shown)
    string(REPLACE ";" "\n  " shown "${shown}")
    message(FATAL_ERROR "${MODULE}: ${framed} of ${total} functions set up an EBP frame (${share} %, at least"
                        " ${SHARE} % expected); without one, among others:\n  ${shown}")
endif()
message(STATUS "${MODULE}: ${framed} of ${total} functions set up an EBP frame")
