// The lossless sample format against the toolkit's FLAC coder on the same minute of stereo
// material (a chord with noise and a fading tail): decoding block by block from memory, and
// encoding. "ratio" is ours over FLAC's time (below 1 is faster).

#include "../modulators/RatioCounters.h"

#include "streaming/codec/BlockCoder.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

namespace
{
using Clock = std::chrono::steady_clock;

// Times a block codec against FLAC on one generated minute of stereo, all in memory so that no
// disk is involved. encodeOurs and encodeFlac each turn the shared material into bytes; the
// decoding benchmark calls them once before its loop, while the encoding benchmark times the calls
// themselves. In both, each iteration runs one coder and then the other between three clock
// readings. The decoding benchmark also reports the two encoded sizes, so that speed can be read
// beside compression.
constexpr double zevuCodecSampleRate = 44100.0;
constexpr int zevuCodecNumSamples = 60 * 44100;

const juce::AudioBuffer<float>& zevuCodecMaterial()
{
    static const auto audio = []
    {
        juce::AudioBuffer<float> b (2, zevuCodecNumSamples);
        // A fixed seed gives the same noise, and so the same encoded sizes, on each run.
        juce::Random r (5);

        for (int i = 0; i < zevuCodecNumSamples; ++i)
        {
            const double t = i / zevuCodecSampleRate;
            // The fade reaches e^-3, about 5 percent, at the end of the minute, so the coders meet
            // loud and quiet blocks.
            const double fade = std::exp (-0.05 * t);
            const double chord = std::sin (2.0 * juce::MathConstants<double>::pi * 110.0 * t) +
                                 0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * 164.8 * t) +
                                 0.3 * std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * t);
            // The chord stays within 1.8, so the peak is about 0.54 and nothing clips. Each
            // channel draws its own noise, up to 0.001 or some 33 steps of 16 bits, so the right
            // channel is not just a scaled left.
            b.setSample (0, i, static_cast<float> (0.3 * fade * chord + 0.002 * (r.nextFloat() - 0.5f)));
            b.setSample (1, i, static_cast<float> (0.28 * fade * chord + 0.002 * (r.nextFloat() - 0.5f)));
        }

        return b;
    }();

    return audio;
}

struct Encoded
{
    juce::MemoryBlock bytes;
    // The decoding loop takes the number of blocks from the size of this list.
    juce::Array<uint32_t> offsets;
};

Encoded encodeOurs()
{
    zevu::BlockEncoder encoder;
    encoder.setOptions (zevu::EncoderOptions::getWriterOptions());
    Encoded e;
    juce::MemoryOutputStream out (e.bytes, false);
    encoder.compressBuffer (zevuCodecMaterial(), out, e.offsets);
    return e;
}

juce::MemoryBlock encodeFlac()
{
    juce::MemoryBlock bytes;
    juce::FlacAudioFormat flac;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        flac.createWriterFor (new juce::MemoryOutputStream (bytes, false), zevuCodecSampleRate, 2, 16, {}, 5));
    writer->writeFromAudioSampleBuffer (zevuCodecMaterial(), 0, zevuCodecNumSamples);
    // Destroying the writer finishes the FLAC stream and lets go of the memory stream it owns. The
    // bytes are complete only after that, so this has to come before the return.
    writer.reset();
    return bytes;
}

void BM_DecodeAMinuteOfStereo (benchmark::State& state)
{
    const auto ours = encodeOurs();
    const auto flacBytes = encodeFlac();
    zevu::ZevuSampleBuffer block (false, 2, zevu::samplesPerBlock);
    juce::AudioBuffer<float> flacBlock (2, zevu::samplesPerBlock);
    juce::FlacAudioFormat flac;
    Clock::duration oursTime{}, flacTime{};

    for (auto _ : state)
    {
        auto t0 = Clock::now();
        zevu::BlockDecoder decoder;
        // Reads the encoded bytes in place without a copy, and one stream serves all blocks in
        // order.
        juce::MemoryInputStream in (ours.bytes, false);

        for (int b = 0; b < ours.offsets.size(); ++b)
            decoder.decode (block, true, in, b * zevu::samplesPerBlock, zevu::samplesPerBlock);

        benchmark::DoNotOptimize (block.getReadPointer (0));
        auto t1 = Clock::now();

        // Opening the FLAC reader is timed, as making the decoder and its stream is above.
        std::unique_ptr<juce::AudioFormatReader> reader (
            flac.createReaderFor (new juce::MemoryInputStream (flacBytes, false), true));

        // The last read may reach past the end of the material; JUCE fills that part with zeros.
        for (juce::int64 p = 0; p < reader->lengthInSamples; p += zevu::samplesPerBlock)
            reader->read (&flacBlock, 0, zevu::samplesPerBlock, p, true, true);

        benchmark::DoNotOptimize (flacBlock.getReadPointer (0));
        auto t2 = Clock::now();

        oursTime += t1 - t0;
        flacTime += t2 - t1;
    }

    vezu::bench::reportRatio (state, oursTime, flacTime, "zevu");
    // Megabytes of 10^6 bytes. The minute as plain 16-bit stereo would take 10.6.
    state.counters["zevu_MB"] = static_cast<double> (ours.bytes.getSize()) / 1.0e6;
    state.counters["flac_MB"] = static_cast<double> (flacBytes.getSize()) / 1.0e6;
}
BENCHMARK (BM_DecodeAMinuteOfStereo)->Unit (benchmark::kMillisecond);

void BM_EncodeAMinuteOfStereo (benchmark::State& state)
{
    Clock::duration oursTime{}, flacTime{};

    for (auto _ : state)
    {
        auto t0 = Clock::now();
        // The encoded result is a temporary that dies at the end of this statement, so freeing it
        // also counts towards the time.
        benchmark::DoNotOptimize (encodeOurs().bytes.getSize());
        auto t1 = Clock::now();
        benchmark::DoNotOptimize (encodeFlac().getSize());
        auto t2 = Clock::now();

        oursTime += t1 - t0;
        flacTime += t2 - t1;
    }

    vezu::bench::reportRatio (state, oursTime, flacTime, "zevu");
}
BENCHMARK (BM_EncodeAMinuteOfStereo)->Unit (benchmark::kMillisecond);

} // namespace
