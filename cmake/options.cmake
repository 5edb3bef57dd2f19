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
    # Native 32-bit build: the same pointer width as the DLL.
    add_compile_options(-m32)
    add_link_options(-m32)
    option(QUORVIX_SANITIZE "AddressSanitizer, LeakSanitizer and UBSan" ON)
    if(QUORVIX_SANITIZE)
        # Any sanitizer report fails the run instead of printing and going on.
        add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all
                            -fno-omit-frame-pointer)
        add_link_options(-fsanitize=address,undefined)
    endif()
endif()
