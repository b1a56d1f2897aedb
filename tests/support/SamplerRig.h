// The one-sample sampler rig: a sampler under a bare module host, sample files written to a
// temporary folder, maps of them and blocks rendered with note events.
#pragma once

#include "modules/sampler/ModulatorSampler.h"
#include "modules/sampler/ModulatorSamplerVoice.h"
#include "processors/modulators/types/SimpleEnvelope.h"
#include "support/AudioFiles.h"
#include "support/MessageLoop.h"
#include "support/ModuleHostFixtures.h"

#include <gtest/gtest.h>

#include <thread>

namespace vezu::test
{

struct SamplePoolInstaller
{
    SamplePoolInstaller() { ModulatorSamplerSoundPool::install(); }
};

class SamplerRig
{
public:
    SamplerRig() { folder.createDirectory(); }

    ~SamplerRig()
    {
        sampler.reset();
        folder.deleteRecursively();
    }

    /** A mono 16-bit WAV file of the length (a quiet ramp peaking at 0.5). */
    juce::File writeSample (const juce::String& name, int length, float peak = 0.5f)
    {
        juce::AudioBuffer<float> b (1, length);

        for (int i = 0; i < length; ++i)
            b.setSample (0, i, peak * static_cast<float> (i) / static_cast<float> (juce::jmax (1, length - 1)));

        return writeSample (name, b);
    }

    /** A 16-bit WAV file at 44.1 kHz of the buffer. */
    juce::File writeSample (const juce::String& name, const juce::AudioBuffer<float>& audio,
                            const juce::StringPairArray& metadata = {})
    {
        auto f = folder.getChildFile (name);
        writeWavFile (f, audio, 44100.0, 16, metadata);
        return f;
    }

    /** The first channel of a sample file as written (16 bits). */
    static std::vector<float> readSample (const juce::File& f)
    {
        const auto b = readWavFile (f);
        return { b.getReadPointer (0), b.getReadPointer (0) + b.getNumSamples() };
    }

    /** A gain envelope without attack, so that a voice plays the sample as it is from its start. */
    void addInstantGainEnvelope()
    {
        sampler->addDefaultGainEnvelope();
        sampler->getGainChain()->getChildProcessor (0)->setAttribute (SimpleEnvelope::Attack, 0.0f,
                                                                      juce::dontSendNotification);
    }

    static juce::ValueTree sampleTree (const juce::File& f,
                                       std::initializer_list<std::pair<const char*, juce::var>> props = {})
    {
        juce::ValueTree s ("sample");
        s.setProperty (SampleIds::FileName, f.getFullPathName(), nullptr);

        for (const auto& [id, v] : props)
            s.setProperty (id, v, nullptr);

        return s;
    }

    static juce::ValueTree mapTree (const juce::String& id, const juce::Array<juce::ValueTree>& samples)
    {
        juce::ValueTree m ("samplemap");
        m.setProperty ("ID", id, nullptr);

        for (const auto& s : samples)
            m.addChild (s, -1, nullptr);

        return m;
    }

    /** A map of one sample at root 60 that keys 0 to hiKey play at every velocity, in group 1,
        with the extra properties. */
    static juce::ValueTree oneSampleMap (const juce::String& id, const juce::File& f, int hiKey,
                                         std::initializer_list<std::pair<const char*, juce::var>> extra = {})
    {
        return mapTree (id, { mappedSample (f, hiKey, extra) });
    }

    /** The sample of oneSampleMap: root 60, keys 0 to hiKey, every velocity, group 1. */
    static juce::ValueTree mappedSample (const juce::File& f, int hiKey,
                                         std::initializer_list<std::pair<const char*, juce::var>> extra = {})
    {
        return mapSample (sampleTree (f), hiKey, extra);
    }

    /** Gives a sample tree the mapping of mappedSample. */
    static juce::ValueTree mapSample (juce::ValueTree s, int hiKey,
                                      std::initializer_list<std::pair<const char*, juce::var>> extra = {})
    {
        for (const auto& [name, v] : std::initializer_list<std::pair<const char*, juce::var>>{ { "Root", 60 },
                                                                                               { "LoKey", 0 },
                                                                                               { "HiKey", hiKey },
                                                                                               { "LoVel", 0 },
                                                                                               { "HiVel", 127 },
                                                                                               { "RRGroup", 1 } })
            s.setProperty (name, v, nullptr);

        for (const auto& [name, v] : extra)
            s.setProperty (name, v, nullptr);

        return s;
    }

    /** A "Layer" of a complex group manager: its type, its tokens and the extra properties. */
    static juce::ValueTree groupLayer (const char* type, const char* tokens,
                                       std::initializer_list<std::pair<const char*, juce::var>> props = {})
    {
        juce::ValueTree l ("Layer");
        l.setProperty ("type", type, nullptr);
        l.setProperty ("tokens", tokens, nullptr);

        for (const auto& [id, v] : props)
            l.setProperty (id, v, nullptr);

        return l;
    }

    /** Loads the tree as an embedded map (the engine runs no audio, so it happens at once). */
    void load (const juce::ValueTree& tree) { sampler->loadEmbeddedSampleMap (tree); }

    ModulatorSamplerSound* sound (int i) const { return sampler->getSamplerSound (i); }

    /** A note event with its event id, on channel 1. */
    static VezuEvent noteOn (int id, int note = 60)
    {
        VezuEvent e (VezuEvent::Type::NoteOn, (uint8_t) note, 100, 1);
        e.setEventId ((uint16_t) id);
        return e;
    }

    static VezuEvent noteOff (int id, int note = 60)
    {
        VezuEvent e (VezuEvent::Type::NoteOff, (uint8_t) note, 0, 1);
        e.setEventId ((uint16_t) id);
        return e;
    }

    /** Renders one stereo block of the sampler with the events. */
    void renderBlock (std::initializer_list<VezuEvent> events, int numSamples)
    {
        VezuEventList list;

        for (auto e : events)
            list.addEvent (e);

        juce::AudioSampleBuffer out (2, numSamples);
        out.clear();
        sampler->renderNextBlock (out, list);
    }

    /** A disk that keeps up: waits until the loading thread has served every request of the
        voices' loaders (also the release-tail and pre-roll ones). False after the timeout. */
    bool waitForLoads (int timeoutMs = 5000) const
    {
        const auto busy = [this]
        {
            for (int i = 0; i < sampler->getNumVoices(); ++i)
                if (auto* v = dynamic_cast<ModulatorSamplerVoice*> (sampler->getVoice (i)))
                    for (int m = 0; m < v->getNumMicPositions(); ++m)
                        if (v->getStreamingVoice (m).getLoader().isQueued())
                            return true;

            return false;
        };

        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

        while (busy())
        {
            if (juce::Time::getMillisecondCounter() > end)
                return false;

            std::this_thread::yield();
        }

        return true;
    }

    /** Lets queued dispatcher jobs and notifications run. */
    static void settle (int ms = 120) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

    SamplePoolInstaller installer;
    BareModuleHost mc;
    std::unique_ptr<ModulatorSampler> sampler = std::make_unique<ModulatorSampler> (mc.host(), "Sampler", 4);
    juce::File folder =
        juce::File::getSpecialLocation (juce::File::tempDirectory)
            .getChildFile ("sampler-rig-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
};

} // namespace vezu::test
