#include "radedodade/core/ProcessingTypes.h"

#include "radedodade/core/NetworkError.h"

#include <cmath>

namespace radedodade
{

void PrepareSpecs::checkNotFrameProcessing() const
{
    if (blockSize == 1)
        Error::throwError (Error::IllegalFrameCall);
}

int PrepareSpecs::checkMatches (const PrepareSpecs& other) const
{
    if (isEmpty())
        return 0;

    if (other.isEmpty())
        return numChannels;

    if (numChannels != other.numChannels)
        Error::throwError (Error::ChannelMismatch, numChannels, other.numChannels);

    if (sampleRate != other.sampleRate)
        Error::throwError (Error::SampleRateMismatch, (int) sampleRate, (int) other.sampleRate);

    if (blockSize != other.blockSize)
        Error::throwError (Error::BlockSizeMismatch, blockSize, other.blockSize);

    return numChannels;
}

bool ProcessDataDyn::isSilent() const noexcept
{
    // Every sample of every channel: a test in pairs and groups of four would miss a sound in the
    // last samples of a block or in an odd last channel, and the silent killer would cut a voice
    // that is still heard.
    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < numSamples; ++i)
            if (std::abs (channels[c][i]) > silenceLevel)
                return false;

    return true;
}

} // namespace radedodade
