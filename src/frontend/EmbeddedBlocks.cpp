// The block files are included by the assembler as they are: no conversion into source text, so
// the multi-megabyte image pool costs nothing to compile.

#include "frontend/EmbeddedBlocks.h"

#ifndef ORVALLIS_BLOCK_DIR
#error "The build defines the folder of the packed blocks"
#endif

#define VEZU_EMBED_BLOCK(name, file)                                                                                   \
    asm(".section .rodata\n"                                                                                           \
        ".balign 16\n"                                                                                                 \
        ".hidden vezu_block_" #name "\n"                                                                               \
        ".hidden vezu_block_" #name "_end\n"                                                                           \
        "vezu_block_" #name ":\n"                                                                                      \
        ".incbin \"" ORVALLIS_BLOCK_DIR file "\"\n"                                                                    \
        "vezu_block_" #name "_end:\n"                                                                                  \
        ".byte 0\n"                                                                                                    \
        ".previous\n");                                                                                                \
    extern "C" const unsigned char vezu_block_##name[];                                                                \
    extern "C" const unsigned char vezu_block_##name##_end[];

VEZU_EMBED_BLOCK (audio, "AudioResources.dat")
VEZU_EMBED_BLOCK (images, "ImageResources.dat")
VEZU_EMBED_BLOCK (samplemaps, "SampleMapResources.dat")
VEZU_EMBED_BLOCK (midi, "MidiFilesResources.dat")
VEZU_EMBED_BLOCK (presets, "UserPresets.dat")
VEZU_EMBED_BLOCK (external, "ExternalFiles.dat")
VEZU_EMBED_BLOCK (moduletree, "ModuleTree.dat")

namespace vezu::embedded
{

#define VEZU_BLOCK_GETTER(function, name)                                                                              \
    BlockData function() noexcept                                                                                      \
    {                                                                                                                  \
        return { vezu_block_##name, (size_t) (vezu_block_##name##_end - vezu_block_##name) };                          \
    }

VEZU_BLOCK_GETTER (getAudioResources, audio)
VEZU_BLOCK_GETTER (getImageResources, images)
VEZU_BLOCK_GETTER (getSampleMapResources, samplemaps)
VEZU_BLOCK_GETTER (getMidiFilesResources, midi)
VEZU_BLOCK_GETTER (getUserPresets, presets)
VEZU_BLOCK_GETTER (getExternalFiles, external)
VEZU_BLOCK_GETTER (getModuleTree, moduletree)

} // namespace vezu::embedded
