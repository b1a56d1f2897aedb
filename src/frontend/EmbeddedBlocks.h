// The packed blocks of the embedded project, as constant data of the library.
#pragma once

#include <cstddef>

namespace vezu::embedded
{

struct BlockData
{
    const unsigned char* data;
    size_t size;
};

BlockData getAudioResources() noexcept;
BlockData getImageResources() noexcept;
BlockData getSampleMapResources() noexcept;
BlockData getMidiFilesResources() noexcept;
BlockData getUserPresets() noexcept;
BlockData getExternalFiles() noexcept;
BlockData getModuleTree() noexcept;

} // namespace vezu::embedded
