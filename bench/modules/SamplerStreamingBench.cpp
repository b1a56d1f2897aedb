// 32 sampler voices streaming four 8-second samples from disk (8192-sample preloads, the disk
// reads on the rendering thread as offline rendering does them, so every thread's work is
// counted; the sampler holds 64 voices, 32 of them playing) against 32 juce::SamplerVoices
// playing the same files from memory. Both retrigger all 32 notes every 400 blocks of 512
// samples. "x_juce" is the sampler's time per block over the plain voices' time.

#include <benchmark/benchmark.h>

#include "engine/KillStateHandler.h"
#include "modules/sampler/ModulatorSampler.h"
#include "processors/modulators/types/SimpleEnvelope.h"
#include "support/ModuleHostFixtures.h"

#include <chrono>

namespace
{

constexpr int samplerStreamingBlockSize = 512;
constexpr int samplerStreamingNumVoices = 32;
constexpr int numFiles = 4;
constexpr int keysPerFile = samplerStreamingNumVoices / numFiles;
constexpr int fileLength = 8 * 44100;
constexpr int blocksPerCycle = 400;

struct SampleFolder
{
    SampleFolder()
    {
        folder.createDirectory();
        juce::AudioBuffer<float> b (1, fileLength);
        juce::Random r (7);

        for (int f = 0; f < numFiles; ++f)
        {
            for (int i = 0; i < fileLength; ++i)
                b.setSample (0, i, 0.25f * (r.nextFloat() - 0.5f));

            files.add (folder.getChildFile ("bench" + juce::String (f) + ".wav"));
            juce::WavAudioFormat wav;
            std::unique_ptr<juce::AudioFormatWriter> w (
                wav.createWriterFor (new juce::FileOutputStream (files.getLast()), 44100.0, 1, 16, {}, 0));
            w->writeFromAudioSampleBuffer (b, 0, fileLength);
        }
    }

    ~SampleFolder() { folder.deleteRecursively(); }

    static int rootOf (int file) { return 48 + file * keysPerFile; }

    juce::File folder =
        juce::File::getSpecialLocation (juce::File::tempDirectory)
            .getChildFile ("sampler-bench-" + juce::String::toHexString (juce::Time::getHighResolutionTicks()));
    juce::Array<juce::File> files;
};

struct SamplerSide
{
    explicit SamplerSide (const SampleFolder& samples)
    {
        vezu::ModulatorSamplerSoundPool::install();
        sampler.addDefaultGainEnvelope();
        sampler.getGainChain()->getChildProcessor (0)->setAttribute (vezu::SimpleEnvelope::Attack, 0.0f,
                                                                     juce::dontSendNotification);

        juce::ValueTree map ("samplemap");
        map.setProperty ("ID", "bench", nullptr);

        for (int f = 0; f < numFiles; ++f)
        {
            juce::ValueTree s ("sample");
            s.setProperty (vezu::SampleIds::FileName, samples.files[f].getFullPathName(), nullptr);
            s.setProperty (vezu::SampleIds::Root, SampleFolder::rootOf (f), nullptr);
            s.setProperty (vezu::SampleIds::LoKey, SampleFolder::rootOf (f), nullptr);
            s.setProperty (vezu::SampleIds::HiKey, SampleFolder::rootOf (f) + keysPerFile - 1, nullptr);
            s.setProperty (vezu::SampleIds::LoVel, 0, nullptr);
            s.setProperty (vezu::SampleIds::HiVel, 127, nullptr);
            s.setProperty (vezu::SampleIds::RRGroup, 1, nullptr);
            map.addChild (s, -1, nullptr);
        }

        sampler.loadEmbeddedSampleMap (map);
        sampler.setAttribute (vezu::ModulatorSampler::SamplerRepeatMode, 2.0f, juce::dontSendNotification);
        sampler.prepareToPlay (44100.0, samplerStreamingBlockSize);
        sampler.setNonRealtime (true);
        mc.getKillStateHandler().tick();
    }

    void render (int block)
    {
        vezu::VezuEventList events;

        if (block % blocksPerCycle == 0)
        {
            sampler.resetAllVoices();

            for (int n = 0; n < samplerStreamingNumVoices; ++n)
            {
                vezu::VezuEvent e (vezu::VezuEvent::Type::NoteOn, (uint8_t) (SampleFolder::rootOf (0) + n), 100, 1);
                e.setEventId ((uint16_t) (++eventId));
                events.addEvent (e);
            }
        }

        buffer.clear();
        sampler.renderNextBlock (buffer, events);
    }

    vezu::test::BareModuleHost mc;
    // The synth keeps a voice free before each start: 32 notes need more than 32 voices.
    vezu::ModulatorSampler sampler{ mc.host(), "Sampler", 2 * samplerStreamingNumVoices };
    juce::AudioSampleBuffer buffer{ 2, samplerStreamingBlockSize };
    int eventId = 0;
};

struct JuceSide
{
    explicit JuceSide (const SampleFolder& samples)
    {
        juce::WavAudioFormat wav;

        for (int f = 0; f < numFiles; ++f)
        {
            std::unique_ptr<juce::AudioFormatReader> r (
                wav.createReaderFor (new juce::FileInputStream (samples.files[f]), true));
            juce::BigInteger keys;
            keys.setRange (SampleFolder::rootOf (f), keysPerFile, true);
            synth.addSound (
                new juce::SamplerSound ("s" + juce::String (f), *r, keys, SampleFolder::rootOf (f), 0.0, 0.1, 10.0));
        }

        for (int i = 0; i < samplerStreamingNumVoices; ++i)
            synth.addVoice (new juce::SamplerVoice());

        synth.setCurrentPlaybackSampleRate (44100.0);
    }

    void render (int block)
    {
        juce::MidiBuffer midi;

        if (block % blocksPerCycle == 0)
        {
            synth.allNotesOff (0, false);

            for (int n = 0; n < samplerStreamingNumVoices; ++n)
                midi.addEvent (juce::MidiMessage::noteOn (1, SampleFolder::rootOf (0) + n, (juce::uint8) 100), 0);
        }

        buffer.clear();
        synth.renderNextBlock (buffer, midi, 0, samplerStreamingBlockSize);
    }

    juce::Synthesiser synth;
    juce::AudioSampleBuffer buffer{ 2, samplerStreamingBlockSize };
};

template <typename Side> double samplerStreamingSecondsPerBlock (Side& side, int blocks)
{
    const auto start = std::chrono::steady_clock::now();

    for (int i = 0; i < blocks; ++i)
        side.render (i);

    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count() / blocks;
}

void BM_SamplerStreaming32Voices (benchmark::State& state)
{
    SampleFolder samples;
    SamplerSide ours (samples);
    JuceSide theirs (samples);

    int block = 0;
    const auto start = std::chrono::steady_clock::now();

    for (auto _ : state)
        ours.render (block++);

    const double oursSeconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count() /
                               static_cast<double> (std::max<benchmark::IterationCount> (state.iterations(), 1));

    // A whole number of cycles, so that both sides do the same starts.
    const double theirsSeconds = samplerStreamingSecondsPerBlock (theirs, 4 * blocksPerCycle);
    state.SetItemsProcessed (state.iterations() * samplerStreamingBlockSize * samplerStreamingNumVoices);
    state.counters["voices_playing"] = (double) ours.sampler.getNumActiveVoices();
    state.counters["x_juce"] = oursSeconds / theirsSeconds;
    state.counters["juce_us_per_block"] = theirsSeconds * 1.0e6;
}

BENCHMARK (BM_SamplerStreaming32Voices)->Unit (benchmark::kMicrosecond)->Iterations (4 * blocksPerCycle);

} // namespace
