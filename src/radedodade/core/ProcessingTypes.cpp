#include "radedodade/core/ProcessingTypes.h"

#include "radedodade/core/NetworkError.h"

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

} // namespace radedodade
