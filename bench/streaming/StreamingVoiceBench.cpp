// A streaming voice playing a sample from disk (the sample-loading thread's reads counted: each
// block waits for its read) against the toolkit's sampler voice playing the same sample from
// memory; and the time stretcher against the linear resampling the audio looper used before.
// "ratio" is ours over the other's time (below 1 is faster).

#include "../modulators/RatioCounters.h"

#include "streaming/sampler/StreamingSamplerVoice.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <thread>

namespace
{
using Clock = std::chrono::steady_clock;

// Times two pieces of sample playback against simpler counterparts over the same ten seconds of
// generated stereo. The first benchmark writes that material to a temporary WAV, plays it through
// a streaming voice fed by a loader thread, then through a JUCE synthesiser that holds it in
// memory. The second feeds the material straight from memory to a time stretcher and to a
// hand-written linear interpolation. Each iteration times both sides one after the other and adds
// to two running durations, whose ratio is reported after the loop.
constexpr double streamingVoiceSampleRate = 44100.0;
constexpr int numSamples = 10 * 44100;
constexpr int streamingVoiceBlockSize = 512;

const juce::AudioBuffer<float>& material()
{
    // Built on the first call and shared from then on. The channels carry different pitches, so
    // neither is a copy of the other.
    static const auto audio = []
    {
        juce::AudioBuffer<float> b (2, numSamples);

        for (int i = 0; i < numSamples; ++i)
        {
            const double t = i / streamingVoiceSampleRate;
            b.setSample (0, i, (float) (0.3 * std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * t)));
            b.setSample (1, i, (float) (0.3 * std::sin (2.0 * juce::MathConstants<double>::pi * 331.0 * t)));
        }

        return b;
    }();

    return audio;
}

struct SampleFile
{
    SampleFile()
    {
        juce::WavAudioFormat wav;
        // The writer takes over the file stream. Both go at the end of the constructor, which
        // completes the WAV header and closes the file before a reader opens it.
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::FileOutputStream (temp.getFile()), streamingVoiceSampleRate, 2, 16, {}, 0));
        writer->writeFromAudioSampleBuffer (material(), 0, numSamples);
    }

    juce::TemporaryFile temp{ ".wav" };
};

// A fifth up, so both sides interpolate.
constexpr int rootNote = 60, playedNote = 67;

void BM_StreamingVoiceAgainstSamplerVoice (benchmark::State& state)
{
    // Declared first so that it is destroyed last: the temporary file is deleted with it, after
    // the sound and the reader that use it are gone.
    SampleFile file;
    vezu::SampleThreadPool pool;
    pool.startThread();
    vezu::StreamingSamplerSoundPool soundPool;
    vezu::StreamingSamplerSound::Ptr sound (
        new vezu::StreamingSamplerSound (file.temp.getFile().getFullPathName(), soundPool));
    // 4096: streamed from disk; -1: the whole sample preloaded, which leaves the interpolation.
    sound->setPreloadSize ((int) state.range (0));

    // The voice keeps working with the pool it is given here, so the pool has to be declared
    // before it and outlive it.
    vezu::StreamingSamplerVoice voice (&pool);
    voice.prepareToPlay (streamingVoiceSampleRate, streamingVoiceBlockSize);

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file.temp.getFile()));
    juce::BigInteger notes;
    notes.setRange (0, 128, true);
    juce::Synthesiser synth;
    synth.addVoice (new juce::SamplerVoice());
    // The 20 second limit is above the sample's 10, so the sampler loads it whole.
    synth.addSound (new juce::SamplerSound ("s", *reader, notes, rootNote, 0.0, 0.1, 20.0));
    synth.setCurrentPlaybackSampleRate (streamingVoiceSampleRate);

    juce::AudioBuffer<float> block (2, streamingVoiceBlockSize);
    juce::MidiBuffer none, noteOn;
    noteOn.addEvent (juce::MidiMessage::noteOn (1, playedNote, 1.0f), 0);
    // A fifth up reads 2^(7/12) = 1.498 source samples per output sample, so 441000 last for
    // 294332, or 574 whole blocks. Two fewer, 572, keep both voices short of the sample's end.
    const int numBlocks = (int) (numSamples / std::pow (2.0, 7.0 / 12.0)) / streamingVoiceBlockSize - 2;
    Clock::duration ours{}, theirs{};
    float sink = 0.0f;

    for (auto _ : state)
    {
        auto t0 = Clock::now();
        voice.setPitchFactor (playedNote, rootNote, sound.get(), 1.0);
        voice.startNote (playedNote, 1.0f, sound.get(), 0);

        for (int b = 0; b < numBlocks && voice.isActive(); ++b)
        {
            // Set before each render: a block of 512 at this pitch uses about 767.1 source
            // samples.
            voice.setBlockAdvance (streamingVoiceBlockSize * voice.getPitchFactor());
            voice.renderNextBlock (block, 0, streamingVoiceBlockSize);
            sink += block.getSample (0, 7);

            // Blocks are rendered far faster than real time, so the loop waits until the loader is
            // no longer queued before it asks for more. The wait falls inside the streaming time.
            while (voice.getLoader().isQueued())
                std::this_thread::yield();
        }

        // No tail-off, so the voice is free for the next iteration's start.
        voice.stopNote (0.0f, false);
        ours += Clock::now() - t0;

        t0 = Clock::now();
        // The note-on sits at sample 0 of this block, which counts as the first of numBlocks; the
        // loop below therefore starts at 1.
        synth.renderNextBlock (block, noteOn, 0, streamingVoiceBlockSize);

        for (int b = 1; b < numBlocks; ++b)
        {
            // The synthesiser adds its voices to what the buffer holds, so the previous block has
            // to be cleared first.
            block.clear();
            synth.renderNextBlock (block, none, 0, streamingVoiceBlockSize);
            sink += block.getSample (0, 7);
        }

        // Channel 0 means all channels, and false cuts the note without its release. The
        // synthesiser has a single voice, which the next note-on needs.
        synth.allNotesOff (0, false);
        theirs += Clock::now() - t0;
    }

    benchmark::DoNotOptimize (sink);
    vezu::bench::reportRatio (state, ours, theirs, "streaming");
    // The pool is stopped while the voice and the sound still exist.
    pool.stop (2000);
}
BENCHMARK (BM_StreamingVoiceAgainstSamplerVoice)->Arg (4096)->Arg (-1)->Unit (benchmark::kMillisecond);

// Ten seconds of stereo at 1.25 times the speed, block by block.
void BM_StretcherAgainstLinearResampling (benchmark::State& state)
{
    const auto& audio = material();
    constexpr double speed = 1.25;
    // 512 x 1.25 = 640 input samples for each output block. 441000 / 640 gives 689 whole blocks,
    // and one fewer is used, so the reads end at sample 440320.
    const int numInput = (int) std::round (streamingVoiceBlockSize * speed);
    const int numBlocks = numSamples / numInput - 1;

    vezu::TimeStretcher stretcher;
    stretcher.configure (2, streamingVoiceSampleRate);
    stretcher.setResampleBuffer (1.0, nullptr, 0);

    juce::AudioBuffer<float> out (2, streamingVoiceBlockSize);
    Clock::duration ours{}, theirs{};
    float sink = 0.0f;

    for (auto _ : state)
    {
        auto t0 = Clock::now();
        stretcher.reset();

        for (int b = 0; b < numBlocks; ++b)
        {
            const float* in[2] = { audio.getReadPointer (0, b * numInput), audio.getReadPointer (1, b * numInput) };
            stretcher.process (in, numInput, out.getArrayOfWritePointers(), streamingVoiceBlockSize);
            sink += out.getSample (1, 3);
        }

        ours += Clock::now() - t0;

        t0 = Clock::now();

        for (int b = 0; b < numBlocks; ++b)
        {
            // Each block starts again at position 0 of its own input and carries nothing over from
            // the one before.
            const double step = (double) numInput / streamingVoiceBlockSize;

            for (int c = 0; c < 2; ++c)
            {
                const float* in = audio.getReadPointer (c, b * numInput);
                float* o = out.getWritePointer (c);

                for (int i = 0; i < streamingVoiceBlockSize; ++i)
                {
                    const double pos = i * step;
                    // Output sample 1 lies at 1.25 and mixes 0.75 of in[1] with 0.25 of in[2]. The
                    // last, 511, lies at 638.75 and reads 638 and 639, just inside the block. At a
                    // speed below 1 the last position can lie past the final input sample, and the
                    // clamp then repeats that sample.
                    const int a = std::min (numInput - 1, (int) pos);
                    const int n = std::min (numInput - 1, a + 1);
                    const float f = (float) (pos - std::floor (pos));
                    o[i] = (1.0f - f) * in[a] + f * in[n];
                }
            }

            sink += out.getSample (1, 3);
        }

        theirs += Clock::now() - t0;
    }

    benchmark::DoNotOptimize (sink);
    vezu::bench::reportRatio (state, ours, theirs, "stretcher");
}
BENCHMARK (BM_StretcherAgainstLinearResampling)->Unit (benchmark::kMillisecond);
} // namespace
