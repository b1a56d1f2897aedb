// The block files are included by the assembler as they are, so the multi-megabyte image pool
// costs nothing to compile.

#include "frontend/EmbeddedBlocks.h"

#include "runtime/containers/EmbeddedFile.h"

#ifndef ORVALLIS_BLOCK_DIR
#error "The build defines the folder of the packed blocks"
#endif

VEZU_EMBED_FILE (vezu_block_audio, ORVALLIS_BLOCK_DIR "AudioResources.dat")
VEZU_EMBED_FILE (vezu_block_images, ORVALLIS_BLOCK_DIR "ImageResources.dat")
VEZU_EMBED_FILE (vezu_block_samplemaps, ORVALLIS_BLOCK_DIR "SampleMapResources.dat")
VEZU_EMBED_FILE (vezu_block_midi, ORVALLIS_BLOCK_DIR "MidiFilesResources.dat")
VEZU_EMBED_FILE (vezu_block_presets, ORVALLIS_BLOCK_DIR "UserPresets.dat")
VEZU_EMBED_FILE (vezu_block_external, ORVALLIS_BLOCK_DIR "ExternalFiles.dat")
VEZU_EMBED_FILE (vezu_block_moduletree, ORVALLIS_BLOCK_DIR "ModuleTree.dat")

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
