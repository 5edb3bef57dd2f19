# Compiler options for our own targets; each has its reason.

set(QUORVIX_WARNINGS
    -Wall -Wextra              # the usual set
    -Wpedantic                 # stay within standard C++
    -Wshadow                   # a shadowed name in a decoder is a silent bug
    -Wconversion               # byte arithmetic: every narrowing is deliberate
    -Wsign-conversion          # offsets and lengths are unsigned 32-bit
    -Wcast-align               # no casting a pointer into table memory
    -Wnon-virtual-dtor
    -Werror)                   # warnings are errors

# The width built: QUORVIX_POINTER_SIZE is 4 (x86) or 8 (x64), QUORVIX_ARCH
# the processor of its target triples, QUORVIX_WIDTH_FLAG the native
# compilers' option for it.  Windows builds take it from the toolchain;
# native builds from QUORVIX_NATIVE_BITS (the linux presets).
set(QUORVIX_NATIVE_BITS 32 CACHE STRING "Native builds: 32 for -m32, 64 for -m64")
set_property(CACHE QUORVIX_NATIVE_BITS PROPERTY STRINGS 32 64)
if(WIN32)
    set(QUORVIX_POINTER_SIZE ${CMAKE_SIZEOF_VOID_P})
elseif(QUORVIX_NATIVE_BITS STREQUAL "64")
    set(QUORVIX_POINTER_SIZE 8)
elseif(QUORVIX_NATIVE_BITS STREQUAL "32")
    set(QUORVIX_POINTER_SIZE 4)
else()
    message(FATAL_ERROR "QUORVIX_NATIVE_BITS is 32 or 64, not '${QUORVIX_NATIVE_BITS}'")
endif()
if(QUORVIX_POINTER_SIZE EQUAL 8)
    set(QUORVIX_ARCH x86_64)
    set(QUORVIX_PE_FORMAT pei-x86-64)   # objdump's name of the format
    set(QUORVIX_PE_MAX_VERSION 502)     # XP x64 and Server 2003 load system versions up to 5.2
    # The loader flags every shipped module carries: relocatable, no
    # executable data, and at x64 a base anywhere in the 64-bit space.
    set(QUORVIX_PE_CHARACTERISTICS DYNAMIC_BASE NX_COMPAT HIGH_ENTROPY_VA)
    set(QUORVIX_WIDTH_NAME 64-bit)      # how a version resource names the width
else()
    set(QUORVIX_ARCH i686)
    set(QUORVIX_PE_FORMAT pei-i386)
    set(QUORVIX_PE_MAX_VERSION 501)     # XP SP3: 5.1
    set(QUORVIX_PE_CHARACTERISTICS DYNAMIC_BASE NX_COMPAT)
    set(QUORVIX_WIDTH_NAME 32-bit)
endif()
set(QUORVIX_WIDTH_FLAG -m${QUORVIX_NATIVE_BITS})

# A DLL of ours without the C runtime's start-up code: DllMain is its entry
# point, under the name each width gives it (stdcall decorated at x86).  ld
# only warns about a missing entry symbol and writes entry point 0, a DLL
# that never initialises; --require-defined makes that a link error.
if(QUORVIX_POINTER_SIZE EQUAL 8)
    set(QUORVIX_DLL_ENTRY DllMain)
else()
    set(QUORVIX_DLL_ENTRY _DllMain@12)
endif()
function(quorvix_dll_entry target)
    target_link_options(${target} PRIVATE -nostartfiles -Wl,--entry,${QUORVIX_DLL_ENTRY}
                        -Wl,--require-defined,${QUORVIX_DLL_ENTRY})
endfunction()

function(quorvix_strict target)
    target_compile_options(${target} PRIVATE ${QUORVIX_WARNINGS})
endfunction()

if(WIN32)
    # Link the C++ runtime and libgcc into each module, so that nothing
    # imports a runtime DLL (libstdc++-6.dll, libgcc_s, libwinpthread).
    add_link_options(-static -static-libgcc -static-libstdc++)
    # Windows XP SP3 is the oldest system we run on.
    add_compile_definitions(_WIN32_WINNT=0x0501 WINVER=0x0501)
    # Same source, same bytes: no link time in the PE headers and export
    # directory (the package's times come from the commit), and no build
    # folder in what the compiler writes (__FILE__, debug information).
    add_link_options(-Wl,--no-insert-timestamp)
    # Every function sets up an EBP frame, so that a debugger or a crash
    # dump walks the stack through the DLLs and the tool without their
    # unwind data (the shipped binaries carry no DWARF, and the PDBs no
    # frame data).  The check of what ships looks for the prologues.
    add_compile_options(-fno-omit-frame-pointer)
    add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}/=
                        -ffile-prefix-map=${PROJECT_BINARY_DIR}/=)
else()
    # Native build at the width of one of the DLLs: -m32 (linux-x86) or
    # -m64 (linux-x64).
    add_compile_options(-m${QUORVIX_NATIVE_BITS})
    add_link_options(-m${QUORVIX_NATIVE_BITS})
    option(QUORVIX_SANITIZE "AddressSanitizer, LeakSanitizer and UBSan" ON)
    if(QUORVIX_SANITIZE)
        # Any sanitizer report fails the run instead of printing and going on.
        add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all
                            -fno-omit-frame-pointer)
        add_link_options(-fsanitize=address,undefined)
    endif()
endif()
