// libFuzzer target: the input files orvallis-render reads. Any bytes, read as a WAV file, must
// be refused with a reason or read within what the file can hold: a header's channel count,
// rate and data size never size an allocation beyond it.
//
// Seeds in fuzz/corpus/wav_header are small WAV files (PCM, float, extensible, damaged).

#include "orvallis-render/Renderer.h"
#include "runtime/audio/WavChunkCheck.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    juce::MemoryInputStream header (data, size, false);
    if (vezu::render::checkWavHeader (header, "input").failed())
        return 0;

    vezu::CheckedWavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (
        wav.createReaderFor (new juce::MemoryInputStream (data, size, false), true));

    if (reader == nullptr)
        return 0;

    juce::AudioBuffer<float> buffer;
    if (vezu::render::readChecked (*reader, (juce::int64) size, "input", buffer).wasOk())
        if (buffer.getNumChannels() < 1 || (juce::int64) buffer.getNumSamples() > (juce::int64) size)
            __builtin_trap(); // more samples than bytes: the claims were not checked

    return 0;
}
