// libFuzzer target: block data of the lossless sample format. The first byte picks the version
// (2 or 3), stereo and the destination's form; the rest is decoded from a few start samples. Any
// bytes must decode within the destination, never read or write outside a buffer.
//
// Seeds in fuzz/corpus/zevu_decoder are encoded blocks (silence, a short tail, a sine, noise).

#include "streaming/codec/BlockCoder.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;

    const int flags = data[0];
    const bool stereo = (flags & 1) != 0;
    const bool toFloat = (flags & 2) != 0;
    const int version = (flags & 4) != 0 ? 2 : 3;
    const int start = ((flags >> 3) & 3) * 1500;

    zevu::ZevuSampleBuffer destination (toFloat, stereo ? 2 : 1, 5000 + (flags >> 5) * 700);
    zevu::BlockDecoder decoder;
    decoder.setVersion (version);

    juce::MemoryInputStream in (data + 1, size - 1, false);
    decoder.decode (destination, stereo, in, start, -1);

    if (!toFloat)
    {
        std::vector<float> left (static_cast<size_t> (destination.getNumSamples())), right (left.size());
        float* channels[]{ left.data(), right.data() };
        destination.convertToFloat (channels, 2, 0, destination.getNumSamples());
        destination.reverse (0, destination.getNumSamples());
    }

    return 0;
}
