cmake_policy(SET CMP0057 NEW)  # IN_LIST
# Checks a PE module: its format (FORMAT, objdump's name for it: pei-i386
# when not given); an entry point that is set; the system versions it asks
# for; the loader flags it carries (CHARACTERISTICS); its exports are
# exactly EXPORTS (name@ordinal, ';' separated); every function it imports
# is in ALLOWLIST, one "DLL function" pair a line, reviewed for Windows XP
# SP3.  A new import fails here until someone has checked it and added it
# to the list.
execute_process(COMMAND ${OBJDUMP} -p ${MODULE} OUTPUT_VARIABLE dump RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "objdump failed on ${MODULE}")
endif()
string(REPLACE "\n" ";" lines "${dump}")

if(NOT FORMAT)
    set(FORMAT pei-i386)
endif()
if(NOT dump MATCHES "file format ${FORMAT}\n")
    message(FATAL_ERROR "${MODULE} is not of format ${FORMAT}")
endif()

# A DLL whose entry symbol was missing at link time has entry point 0: the
# loader never calls its DllMain.
if(NOT dump MATCHES "AddressOfEntryPoint[ \t]+([0-9a-fA-F]+)\n")
    message(FATAL_ERROR "${MODULE}: no AddressOfEntryPoint in objdump's output")
endif()
if(CMAKE_MATCH_1 MATCHES "^0+$")
    message(FATAL_ERROR "${MODULE}: entry point 0 (the DLL would never initialise)")
endif()

# The operating-system and subsystem versions in the optional header: the
# loader of the oldest system of the width (MAX_VERSION as major * 100 +
# minor: 501 for 32-bit XP SP3 when not given, 502 for XP x64 and Server
# 2003) refuses an image that asks for a later system ("not a valid Win32
# application"), and one below 3.10.
if(NOT MAX_VERSION)
    set(MAX_VERSION 501)
endif()
math(EXPR max_major "${MAX_VERSION} / 100")
math(EXPR max_minor "${MAX_VERSION} % 100")
foreach(field OSystem Subsystem)
    if(NOT dump MATCHES "Major${field}Version[ \t]+([0-9]+)\nMinor${field}Version[ \t]+([0-9]+)")
        message(FATAL_ERROR "${MODULE}: no ${field} version in objdump's output")
    endif()
    math(EXPR v "${CMAKE_MATCH_1} * 100 + ${CMAKE_MATCH_2}")
    if(v GREATER MAX_VERSION OR v LESS 310)
        message(FATAL_ERROR "${MODULE}: ${field} version ${CMAKE_MATCH_1}.${CMAKE_MATCH_2}, which the oldest system of its width does not load (3.10 to ${max_major}.${max_minor})")
    endif()
    set(${field}_version ${CMAKE_MATCH_1}.${CMAKE_MATCH_2})
endforeach()

# CHARACTERISTICS: the DllCharacteristics flags the module must carry, by
# objdump's names (DYNAMIC_BASE, NX_COMPAT, HIGH_ENTROPY_VA).
if(CHARACTERISTICS)
    if(NOT dump MATCHES "DllCharacteristics[ \t]+[0-9a-fA-F]+\n((\t+[A-Z_]+\n)*)")
        message(FATAL_ERROR "${MODULE}: no DllCharacteristics in objdump's output")
    endif()
    string(REGEX MATCHALL "[A-Z_]+" flags "${CMAKE_MATCH_1}")
    foreach(flag IN LISTS CHARACTERISTICS)
        if(NOT flag IN_LIST flags)
            message(FATAL_ERROR "${MODULE}: DllCharacteristics lack ${flag} (it has: ${flags})")
        endif()
    endforeach()
endif()

# Imports: "DLL Name: X" starts a block; rows below "vma:  Hint/Ord Member-Name"
# end at an empty line.
set(imports "")
set(dll "")
foreach(line IN LISTS lines)
    if(line MATCHES "^[ \t]*DLL Name: (.+)$")
        string(TOUPPER "${CMAKE_MATCH_1}" dll)
    elseif(dll AND line MATCHES "^[ \t]+[0-9a-fA-F]+[ \t]+[0-9]+[ \t]+([A-Za-z_0-9@?$]+)[ \t]*$")
        list(APPEND imports "${dll} ${CMAKE_MATCH_1}")
    elseif(line MATCHES "^[ \t]*$")
        set(dll "")
    endif()
endforeach()
list(SORT imports)
# WIDTH_ALLOWLIST, when given: the imports of this width only.
file(STRINGS ${ALLOWLIST} allowed REGEX "^[^#]")
if(WIDTH_ALLOWLIST)
    file(STRINGS ${WIDTH_ALLOWLIST} width_allowed REGEX "^[^#]")
    list(APPEND allowed ${width_allowed})
endif()
set(allowed_upper "")
foreach(a IN LISTS allowed)
    string(REGEX MATCH "^([^ ]+) (.+)$" _ "${a}")
    string(TOUPPER "${CMAKE_MATCH_1}" d)
    list(APPEND allowed_upper "${d} ${CMAKE_MATCH_2}")
endforeach()
set(bad "")
foreach(i IN LISTS imports)
    if(NOT i IN_LIST allowed_upper)
        list(APPEND bad "${i}")
    endif()
endforeach()
if(bad)
    string(REPLACE ";" "\n  " bad "${bad}")
    message(FATAL_ERROR "${MODULE} imports functions that are not on ${ALLOWLIST}:\n  ${bad}")
endif()
if(NOT imports)
    message(FATAL_ERROR "no imports parsed from ${MODULE}: objdump output changed?")
endif()

# Exports: "Ordinal Base N", then below "[Ordinal/Name Pointer] Table" one
# row per name, "[   i] NAME", whose ordinal is i + N.
set(found "")
set(base "")
set(in_names FALSE)
foreach(line IN LISTS lines)
    if(line MATCHES "^Ordinal Base[ \t]+([0-9]+)")
        set(base ${CMAKE_MATCH_1})
    elseif(line MATCHES "\\[Ordinal/Name Pointer\\] Table")
        set(in_names TRUE)
    elseif(in_names AND line MATCHES "^[ \t]*\\[ *([0-9]+)\\] ([A-Za-z_0-9@]+)[ \t]*$")
        math(EXPR ordinal "${CMAKE_MATCH_1} + ${base}")
        list(APPEND found "${CMAKE_MATCH_2}@${ordinal}")
    elseif(in_names AND line MATCHES "^[ \t]*$")
        set(in_names FALSE)
    endif()
endforeach()
list(SORT found)
set(want ${EXPORTS})
list(SORT want)
if(NOT "${found}" STREQUAL "${want}")
    message(FATAL_ERROR "${MODULE} exports '${found}', expected '${want}'")
endif()
list(LENGTH imports n)
message(STATUS "${MODULE}: exports ${found}; ${n} imported functions, all on the allowlist;"
               " operating system ${OSystem_version}, subsystem ${Subsystem_version}")
