// A looper voice playing a loaded sample free running, against juce::SamplerVoice playing the
// same sample. Each iteration starts one note and renders 100 blocks of 512 samples in both.
// The counter "ratio" is the looper's time over the framework sampler's (below 1 is faster).

#include "engine/KillStateHandler.h"
#include "modules/synths/AudioLooper.h"
#include "processors/modulators/types/SimpleEnvelope.h"
#include "support/ModuleHostFixtures.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace
{

using namespace vezu;
using Clock = std::chrono::steady_clock;

constexpr double audioLooperSampleRate = 44100.0;
constexpr int audioLooperBlockSize = 512;
// One note renders 100 * 512 = 51,200 samples, about 1.16 seconds, well short of the 220,500
// samples makeSample() supplies.
constexpr int blocksPerNote = 100;

juce::AudioSampleBuffer makeSample()
{
    // Five seconds, so neither player reaches the end within one note.
    juce::AudioSampleBuffer b (2, (int) audioLooperSampleRate * 5);

    // Both channels carry the same 220 Hz sine. Its amplitude of 0.5 leaves headroom, so the
    // 24-bit WAV that makeSamplerSound() writes does not clip.
    for (int i = 0; i < b.getNumSamples(); ++i)
        for (int c = 0; c < 2; ++c)
            b.setSample (
                c, i, 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * 220.0 * i / audioLooperSampleRate));

    return b;
}

// juce::SamplerSound takes its audio from an AudioFormatReader only, so the buffer makes a round
// trip through a WAV image in memory. The sampler's data thus differs from the looper's by no more
// than 24-bit rounding.
std::unique_ptr<juce::SamplerSound> makeSamplerSound (const juce::AudioSampleBuffer& sample)
{
    juce::MemoryBlock wav;
    {
        // The inner scope destroys the writer before anything reads the block. Its destructor
        // completes the WAV header and deletes the stream, which trims the block to the bytes
        // written.
        juce::WavAudioFormat format;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            format.createWriterFor (new juce::MemoryOutputStream (wav, false), audioLooperSampleRate, 2, 24, {}, 0));
        writer->writeFromAudioSampleBuffer (sample, 0, sample.getNumSamples());
    }

    juce::WavAudioFormat format;
    // The stream refers to the block without copying it, so wav has to outlive the reader; the
    // order of declaration sees to that.
    std::unique_ptr<juce::AudioFormatReader> reader (
        format.createReaderFor (new juce::MemoryInputStream (wav, false), true));

    juce::BigInteger notes;
    notes.setRange (0, 128, true);
    // The root note 64 is also the note played, so the pitch ratio is 1. The 10-second limit
    // exceeds the sample's five and cuts nothing. The constructor reads the samples into the
    // sound's own memory, so reader and block may go when this returns.
    return std::make_unique<juce::SamplerSound> ("sample", *reader, notes, 64, 0.0, 0.0, 10.0);
}

struct LooperFixture
{
    LooperFixture()
    {
        registerAudioRoadModuleTypes();
        looper.setGain (1.0f);
        looper.addDefaultGainEnvelope();
        looper.getGainChain()->getChildProcessor (0)->setAttribute (SimpleEnvelope::Attack, 0.0f,
                                                                    juce::dontSendNotification);
        looper.setAttribute (AudioLooper::LoopEnabled, 1.0f, juce::dontSendNotification);
        looper.prepareToPlay (audioLooperSampleRate, audioLooperBlockSize);
        mc.getKillStateHandler().tick();
        looper.getBuffer().loadBuffer (makeSample(), audioLooperSampleRate);
    }

    // Sends one note-on in the first block and renders on without a note-off, then resets the
    // voices so that notes do not pile up from one iteration to the next. The buffer is cleared
    // per block, so afterwards it holds only the note's last block, which the peak counter reads.
    void playNote()
    {
        VezuEventList events;
        VezuEvent e (VezuEvent::Type::NoteOn, 64, 127, 1);
        // A new id for each note; the 16-bit counter wraps to 0 after 65,535.
        e.setEventId (nextEventId++);

        for (int b = 0; b < blocksPerNote; ++b)
        {
            events.clear();

            if (b == 0)
                events.addEvent (e);

            out.clear();
            looper.renderNextBlock (out, events);
        }

        looper.resetAllVoices();
    }

    // Declared before the looper, because the looper is built from its host and must be destroyed
    // first.
    test::BareModuleHost mc;
    AudioLooper looper{ mc.host(), "looper", 4 };
    juce::AudioSampleBuffer out{ 2, audioLooperBlockSize };
    uint16_t nextEventId = 1;
};

struct SamplerFixture
{
    explicit SamplerFixture (const juce::AudioSampleBuffer& sample)
    {
        synth.addVoice (new juce::SamplerVoice());
        // The synthesiser takes ownership of the voice and holds the sound by reference count,
        // hence the raw pointers.
        synth.addSound (makeSamplerSound (sample).release());
        // The voice divides the sound's rate by this one to get its step, so equal rates keep
        // playback at one sample per output sample.
        synth.setCurrentPlaybackSampleRate (audioLooperSampleRate);
    }

    void playNote()
    {
        for (int b = 0; b < blocksPerNote; ++b)
        {
            // Without this the note-on of block 0 would start the note again in each block.
            midi.clear();

            if (b == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 64, 1.0f), 0);

            // SamplerVoice adds to the buffer, so blocks would sum up if it were not cleared.
            out.clear();
            synth.renderNextBlock (out, midi, 0, audioLooperBlockSize);
        }

        // Channel 0 means all channels, and false stops the voice at once without a tail, which
        // leaves the only voice free for the next note.
        synth.allNotesOff (0, false);
    }

    juce::Synthesiser synth;
    juce::MidiBuffer midi;
    juce::AudioSampleBuffer out{ 2, audioLooperBlockSize };
};

void BM_LooperAgainstSamplerVoice (benchmark::State& state)
{
    LooperFixture looper;
    SamplerFixture sampler (makeSample());
    Clock::duration looperTime{}, samplerTime{};

    // Both fixtures are built before the loop, so loading and preparing stay out of the timings.
    for (auto _ : state)
    {
        auto t0 = Clock::now();
        looper.playNote();
        auto t1 = Clock::now();
        sampler.playNote();
        auto t2 = Clock::now();

        looperTime += t1 - t0;
        samplerTime += t2 - t1;
        benchmark::DoNotOptimize (looper.out.getReadPointer (0));
        benchmark::DoNotOptimize (sampler.out.getReadPointer (0));
    }

    const auto looperSeconds = std::chrono::duration<double> (looperTime).count();
    const auto samplerSeconds = std::chrono::duration<double> (samplerTime).count();
    // The divisor is kept at 1 or more, so the means per note stay finite even with no iterations.
    const auto n = (double) juce::jmax ((benchmark::IterationCount) 1, state.iterations());
    state.counters["looper_us"] = 1.0e6 * looperSeconds / n;
    state.counters["sampler_us"] = 1.0e6 * samplerSeconds / n;
    state.counters["ratio"] = samplerSeconds > 0.0 ? looperSeconds / samplerSeconds : 0.0;

    // Both must be playing in their last block, or the timing compares silence.
    state.counters["looper_peak"] = looper.out.getMagnitude (0, 0, audioLooperBlockSize);
    // The sine's amplitude is 0.5 and the note has full velocity, so the sampler's figure should
    // be near 0.5.
    state.counters["sampler_peak"] = sampler.out.getMagnitude (0, 0, audioLooperBlockSize);
}

} // namespace

// The time the library prints covers the notes of both players; only the counters tell them apart.
BENCHMARK (BM_LooperAgainstSamplerVoice)->Unit (benchmark::kMicrosecond);
