// Files put into the binary by the assembler as they are: no conversion into source text, so a
// large file costs nothing to compile.
#pragma once

/** Places the bytes of the file (a string literal), followed by a 0, in read-only data between
    the symbols name and name_end, which stay hidden outside the library. */
// clang-format off
#define VEZU_EMBED_FILE(name, file)                                                                                    \
    asm(".section .rodata\n"                                                                                           \
        ".balign 16\n"                                                                                                 \
        ".hidden " #name "\n"                                                                                          \
        ".hidden " #name "_end\n"                                                                                      \
        #name ":\n"                                                                                                    \
        ".incbin \"" file "\"\n"                                                                                       \
        #name "_end:\n"                                                                                                \
        ".byte 0\n"                                                                                                    \
        ".previous\n");                                                                                                \
    extern "C" const unsigned char name[];                                                                             \
    extern "C" const unsigned char name##_end[];
// clang-format on
