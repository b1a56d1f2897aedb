// libFuzzer target: files of the lossless sample format. Any bytes, read as such a file, give a
// reader whose length the file can hold, and reads from a few positions stay inside the buffers.
//
// Seeds in fuzz/corpus/zevu_file are small files (mono and stereo, raw and compressed).

#include "streaming/codec/VezuLosslessAudioFormat.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    zevu::VezuLosslessAudioFormat format;
    std::unique_ptr<juce::AudioFormatReader> reader (
        format.createReaderFor (new juce::MemoryInputStream (data, size, false), true));

    if (reader == nullptr)
        return 0;

    // A header that claims more blocks than the file holds was refused.
    if (!static_cast<zevu::VezuLosslessAudioFormatReader&> (*reader).getCore().isRaw() &&
        reader->lengthInSamples > (static_cast<juce::int64> (size) / 4 + 1) * 4096)
        __builtin_trap();

    juce::AudioBuffer<float> buffer (2, 3000);

    for (const juce::int64 start : { juce::int64 (0), juce::int64 (4000), reader->lengthInSamples - 100 })
        reader->read (&buffer, 0, 3000, start, true, true);

    zevu::ZevuSampleBuffer ints (false, 2, 5000);
    auto& core = static_cast<zevu::VezuLosslessAudioFormatReader&> (*reader).getCore();
    core.readIntoBuffer (ints, core.getHeader().getNumChannels(), 100, -50, 4000);
    return 0;
}
