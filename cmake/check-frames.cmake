cmake_policy(SET CMP0057 NEW)  # IN_LIST
# Checks that a PE module's functions set up a frame: push of the base
# register first, then the base register set from the stack pointer within
# the prologue.  At x86 that is push %ebp; mov %esp,%ebp, so that a
# debugger walks the stack through it without unwind data.  At x64 it is
# push %rbp, then mov %rsp,%rbp, or, after the pushes of the registers the
# function saves and its stack allocation, lea N(%rsp),%rbp: GCC places
# the frame pointer where the x64 unwind data (.pdata, kept in every
# image) can name it, within 240 bytes of the stack pointer.
#   OBJDUMP    the MinGW objdump
#   FRAME      the base and the stack register (";"-list): %ebp;%esp at x86
#              (when not given), %rbp;%rsp at x64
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
if(NOT FRAME)
    set(FRAME %ebp %esp)
endif()
list(GET FRAME 0 base)
list(GET FRAME 1 stack)
# The instruction that sets the base, and how soon.  An x64 prologue
# pushes up to the eight registers its callee saves and allocates first.
if(base STREQUAL "%rbp")
    set(setter "mov +%rsp,%rbp|lea +(0x[0-9a-f]+)?\\(%rsp\\),%rbp")
    set(window 11)
    # A function that calls nothing and neither pushes nor allocates is a
    # leaf of the x64 calling convention: it needs no unwind data (the
    # return address is at the stack pointer), and GCC gives it no frame
    # whatever -fno-omit-frame-pointer says.  It is not counted.
    set(leaf_exempt TRUE)
else()
    set(leaf_exempt FALSE)
    set(setter "mov +${stack},${base}")
    set(window 5)
endif()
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
    if(name AND NOT thunk AND name MATCHES "${OWN}" AND NOT name MATCHES "\\.cold>$"
       AND NOT (leaf_exempt AND NOT uses_stack))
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
        set(uses_stack FALSE)
    elseif(name AND line MATCHES "^ *[0-9a-f]+:\t(.*)$")
        set(insn "${CMAKE_MATCH_1}")
        math(EXPR n "${n} + 1")
        if(insn MATCHES "^(push|call|sub +[^,]+,${stack}$)")
            set(uses_stack TRUE)
        endif()
        if(n EQUAL 1 AND NOT insn MATCHES "^push +${base}$")
            if(insn MATCHES "^jmp +\\*|\\(bad\\)")
                set(thunk TRUE)
            endif()
            set(n 99)  # no frame: its first instruction is not the push of the base
        elseif(n LESS window AND insn MATCHES "^(${setter})$")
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
        message(FATAL_ERROR "${MODULE}: ${f} sets up no frame (built without -fno-omit-frame-pointer?)")
    endif()
endforeach()
math(EXPR share "100 * ${framed} / ${total}")
if(share LESS SHARE)
    list(SUBLIST without 0 10 shown)
    string(REPLACE ";" "\n  " shown "${shown}")
    message(FATAL_ERROR "${MODULE}: ${framed} of ${total} functions set up a ${base} frame (${share} %, at least"
                        " ${SHARE} % expected); without one, among others:\n  ${shown}")
endif()
message(STATUS "${MODULE}: ${framed} of ${total} functions set up a ${base} frame")
