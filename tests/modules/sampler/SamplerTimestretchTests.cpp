// The sampler's time stretching: the fixed ratio's range, the options reaching the voices and
// the module state, the tempo-synced ratio of a started sample, the length of a stretched note,
// and the crossfade tables' state.
#include "support/SamplerRig.h"
#include "support/SleepUntil.h"

#include "engine/KillStateHandler.h"
#include "modules/sampler/ModulatorSamplerVoice.h"
#include "modules/sampler/TimestretchOptions.h"
#include "engine/streaming/SampleThreadPool.h"
#include "engine/SampleManager.h"
#include "processors/effects/EffectProcessorChain.h"
#include "processors/effects/EffectProcessor.h"
#include "processors/modulators/types/SimpleEnvelope.h"
#include "streaming/stretch/TimeStretcher.h"

#include <cmath>
#include <limits>
#include <thread>

namespace vezu::test
{
namespace
{

using TSO = ModulatorSampler::TimestretchOptions;

TSO optionsWith (TSO::Mode mode, double quarters = 0.0, const char* engine = "")
{
    TSO o;
    o.mode = (int) mode;
    o.numQuarters = quarters;
    o.tonality = 0.5;
    o.preferredEngine = juce::String (engine).isEmpty() ? juce::Identifier() : juce::Identifier (engine);
    return o;
}

TEST (SamplerTimestretch, TheFixedRatioIsHeldInItsRangeAndCountsOnlyWhileEnabled)
{
    SamplerRig rig;
    auto& s = *rig.sampler;

    struct Case
    {
        double ratio, stored;
    };

    s.setTimestretchOptions (optionsWith (TSO::Mode::VoiceStart));

    for (const auto& c :
         { Case{ 0.0, 0.0625 }, Case{ 5.0, 2.0 }, Case{ 4.0, 2.0 }, Case{ 1.5, 1.5 }, Case{ -1.0, 0.0625 },
           Case{ 0.01, 0.0625 }, Case{ std::numeric_limits<double>::quiet_NaN(), 0.0625 } })
    {
        s.setTimestretchRatio (c.ratio);
        EXPECT_DOUBLE_EQ (s.getTimestretchRatio(), c.stored) << "ratio " << c.ratio;
    }

    s.setTimestretchOptions (TSO());
    EXPECT_DOUBLE_EQ (s.getTimestretchRatio(), 1.0);
    EXPECT_EQ (s.getTimestretchMode(), 0);
}

TEST (SamplerTimestretch, OptionsReachEveryVoiceAndVoicesBuiltLater)
{
    SamplerRig rig;
    auto& s = *rig.sampler;
    s.prepareToPlay (44100.0, 256);

    const auto allStretch = [&s] (bool expected)
    {
        for (int i = 0; i < s.getNumVoices(); ++i)
        {
            auto* v = dynamic_cast<ModulatorSamplerVoice*> (s.getVoice (i));

            for (int m = 0; m < v->getNumMicPositions(); ++m)
                if (v->getStreamingVoice (m).isTimeStretchEnabled() != expected)
                    return false;
        }

        return s.getNumVoices() > 0;
    };

    EXPECT_TRUE (allStretch (false));

    // An engine id no factory knows (as a state may name it): the voices stretch all the same.
    s.setTimestretchOptions (optionsWith (TSO::Mode::TimeVariant, 0.0, "overlap"));
    EXPECT_EQ (s.getTimestretchMode(), (int) TSO::Mode::TimeVariant);
    EXPECT_TRUE (allStretch (true));
    EXPECT_EQ (s.getTimestretchOptions().preferredEngine, juce::Identifier ("overlap"));

    // Rebuilt voices (a new mic count) stretch as well.
    s.setNumChannels (2);
    EXPECT_TRUE (allStretch (true));

    s.setTimestretchOptions (TSO());
    EXPECT_TRUE (allStretch (false));
}

TEST (SamplerTimestretch, TheOptionsAndTheCrossfadeTablesRoundTripThroughTheState)
{
    SamplerRig rig;
    auto& s = *rig.sampler;

    // Disabled writes no child and no table text for untouched tables.
    auto state = s.exportAsValueTree();
    EXPECT_FALSE (state.getChildWithName ("TimestretchOptions").isValid());

    for (int i = 0; i < ModulatorSampler::numCrossfadeTables; ++i)
        EXPECT_EQ (state["Group" + juce::String (i) + "Table"].toString(), "") << i;

    auto o = optionsWith (TSO::Mode::TempoSynced, 4.0, "overlap");
    o.skipLatency = true;
    s.setTimestretchOptions (o);
    s.getTable (3)->addTablePoint (0.5f, 0.25f);
    s.getTable (3)->refreshLookup();
    const auto tableText = s.getTable (3)->exportPoints();
    ASSERT_TRUE (tableText.isNotEmpty());

    state = s.exportAsValueTree();
    const auto child = state.getChildWithName ("TimestretchOptions");
    ASSERT_TRUE (child.isValid());
    EXPECT_EQ (child["Mode"].toString(), "TempoSynced");
    EXPECT_EQ (state["Group3Table"].toString(), tableText);

    ModulatorSampler other (rig.mc.host(), "Other", 4);
    other.restoreFromValueTree (state);
    const auto restored = other.getTimestretchOptions();
    EXPECT_EQ (restored.mode, (int) TSO::Mode::TempoSynced);
    EXPECT_DOUBLE_EQ (restored.tonality, 0.5);
    EXPECT_TRUE (restored.skipLatency);
    EXPECT_DOUBLE_EQ (restored.numQuarters, 4.0);
    EXPECT_EQ (restored.preferredEngine, juce::Identifier ("overlap"));
    EXPECT_EQ (other.getTimestretchMode(), (int) TSO::Mode::TempoSynced);
    EXPECT_EQ (other.getTable (3)->exportPoints(), tableText);
    EXPECT_EQ (other.getTable (2)->exportPoints(), "");

    // A state without the child resets the options; without a table text the table resets.
    state.removeChild (state.getChildWithName ("TimestretchOptions"), nullptr);
    state.removeProperty ("Group3Table", nullptr);
    other.restoreFromValueTree (state);
    EXPECT_EQ (other.getTimestretchOptions().mode, 0);
    EXPECT_DOUBLE_EQ (other.getTimestretchOptions().numQuarters, 0.0);
    EXPECT_EQ (other.getTimestretchMode(), 0);
    EXPECT_EQ (other.getTable (3)->exportPoints(), "");
}

TEST (SamplerTimestretch, ATempoSyncedVoiceFollowsTheHostTempoOverTheSampleTempo)
{
    // One second of sample at the default 120 BPM: two quarters when nothing says otherwise.
    struct Case
    {
        int soundQuarters;
        double optionQuarters;
        double ratio;
    };

    for (const auto& c :
         { Case{ 4, 0.0, 0.5 }, Case{ 0, 4.0, 0.5 }, Case{ 0, 0.0, 1.0 }, Case{ 1, 8.0, 2.0 }, Case{ 8, 0.0, 0.25 } })
    {
        SamplerRig rig;
        auto& s = *rig.sampler;
        s.addDefaultGainEnvelope();
        const auto file = rig.writeSample ("second.wav", 44100);
        rig.load (SamplerRig::oneSampleMap ("one", file, 127, { { "NumQuarters", c.soundQuarters } }));
        ASSERT_NE (rig.sound (0), nullptr);
        s.prepareToPlay (44100.0, 256);
        s.setNonRealtime (true);
        s.setTimestretchRatio (1.5);
        s.setTimestretchOptions (optionsWith (TSO::Mode::TempoSynced, c.optionQuarters));
        rig.mc.getKillStateHandler().tick();

        // No voice has started a sample yet: every slot is at 120 BPM, the host's tempo.
        EXPECT_DOUBLE_EQ (s.getTimestretchRatio(), 1.0);

        VezuEventList events;
        VezuEvent e (VezuEvent::Type::NoteOn, 60, 127, 1);
        e.setEventId (1);
        events.addEvent (e);
        juce::AudioSampleBuffer b (2, 256);
        b.clear();
        s.renderNextBlock (b, events);

        ModulatorSamplerVoice* playing = nullptr;

        for (int i = 0; i < s.getNumVoices(); ++i)
            if (auto* v = dynamic_cast<ModulatorSamplerVoice*> (s.getVoice (i)); v->isActive())
                playing = v;

        ASSERT_NE (playing, nullptr) << "quarters " << c.soundQuarters << "/" << c.optionQuarters;
        EXPECT_NEAR (s.getTimestretchRatio (playing->getVoiceIndex()), c.ratio, 1.0e-9)
            << "quarters " << c.soundQuarters << "/" << c.optionQuarters;
        EXPECT_NEAR (s.getTimestretchRatio(), c.ratio, 1.0e-9);
        EXPECT_NEAR (playing->getStreamingVoice (0).getStretchRatio(), juce::jmax (0.0625, c.ratio), 1.0e-9);
    }
}

TEST (SamplerTimestretch, TheTempoSyncerIsActiveAndHearsTheHostOnlyWhileTempoSynced)
{
    SamplerRig rig;
    auto& s = *rig.sampler;
    auto& syncer = s.getTempoSyncer();
    s.setTimestretchRatio (1.5);

    const auto everySlot = [&syncer] (auto&& test)
    {
        for (auto& slot : syncer.slots)
            if (!test (slot))
                return false;

        return true;
    };

    EXPECT_TRUE (syncer.clockSync.load()) << "active from the start";
    EXPECT_TRUE (everySlot ([] (auto& slot) { return slot.sourceTempo == 120.0 && slot.positionChanged.load() == 0; }));

    // Registered as a tempo listener, the syncer is told the host's tempo (120 here) at once
    // (nothing renders yet, so the mode is applied at once).
    syncer.tempoChanged (77.0);
    s.setTimestretchOptions (optionsWith (TSO::Mode::TempoSynced));
    EXPECT_DOUBLE_EQ (syncer.currentTempo.load(), 120.0);
    EXPECT_TRUE (syncer.clockSync.load());
    EXPECT_TRUE (everySlot ([] (auto& slot) { return slot.positionChanged.load() == 1; })) << "marked for an update";

    // The host's tempo, as it tells its listeners: the slots at 120 BPM follow it.
    struct Case
    {
        double tempo, ratio;
    };

    for (const auto& c : { Case{ 90.0, 0.75 }, Case{ 240.0, 2.0 }, Case{ 360.0, 2.0 }, Case{ 120.0, 1.0 } })
    {
        syncer.tempoChanged (c.tempo);
        EXPECT_DOUBLE_EQ (s.getTimestretchRatio(), c.ratio) << c.tempo;
        EXPECT_DOUBLE_EQ (s.getTimestretchRatio (3), c.ratio) << c.tempo;
    }

    // A voice's slot without a tempo (a sample whose rate is not known) keeps the fixed ratio.
    syncer.slots[3].sourceTempo = 0.0;
    EXPECT_DOUBLE_EQ (s.getTimestretchRatio (3), 1.5);
    EXPECT_DOUBLE_EQ (s.getTimestretchRatio(), 1.0) << "any voice: the first slot with a tempo";

    s.setTimestretchOptions (optionsWith (TSO::Mode::VoiceStart));
    EXPECT_EQ (s.getTimestretchMode(), (int) TSO::Mode::VoiceStart);
    EXPECT_FALSE (syncer.clockSync.load());
    EXPECT_DOUBLE_EQ (s.getTimestretchRatio(), 1.5);

    // Off and on again: registered anew, it hears the host's tempo again.
    syncer.tempoChanged (77.0);
    s.setTimestretchOptions (optionsWith (TSO::Mode::TempoSynced));
    EXPECT_DOUBLE_EQ (syncer.currentTempo.load(), 120.0);
}

// A lazily loaded sample knows its rate only from its file, which a voice start on the audio
// thread must not open: its first voice keeps the fixed ratio, the voices after its load sync.
TEST (SamplerTimestretch, ATempoSyncedStartOfASampleNotLoadedYetKeepsTheFixedRatio)
{
    SamplerRig rig;
    auto& s = *rig.sampler;
    s.addDefaultGainEnvelope();
    s.setAttribute (ModulatorSampler::Purged, 2.0f, juce::dontSendNotification);
    const auto file = rig.writeSample ("second.wav", 44100);
    rig.load (SamplerRig::oneSampleMap ("one", file, 72));
    ASSERT_NE (rig.sound (0), nullptr);
    auto* sample = rig.sound (0)->getReferenceToSound (0);
    ASSERT_EQ (sample->getPreloadBufferSize(), 0);

    s.prepareToPlay (44100.0, 256);
    s.setNonRealtime (false);
    s.setTimestretchRatio (1.5);
    s.setTimestretchOptions (optionsWith (TSO::Mode::TempoSynced));
    rig.mc.getKillStateHandler().tick();

    const auto startNote = [&] (int id) -> ModulatorSamplerVoice*
    {
        VezuEventList events;
        VezuEvent e (VezuEvent::Type::NoteOn, 60, 127, 1);
        e.setEventId ((juce::uint16) id);
        events.addEvent (e);
        juce::AudioSampleBuffer b (2, 256);
        b.clear();
        s.renderNextBlock (b, events);

        for (int i = 0; i < s.getNumVoices(); ++i)
            if (auto* v = dynamic_cast<ModulatorSamplerVoice*> (s.getVoice (i));
                v->isActive() && v->getCurrentEvent().getEventId() == id)
                return v;

        return nullptr;
    };

    auto* first = startNote (1);
    ASSERT_NE (first, nullptr);
    EXPECT_DOUBLE_EQ (s.getTimestretchRatio (first->getVoiceIndex()), 1.5);

    // The reload runs on the loading thread; blocks go on meanwhile, for up to 20 s.
    for (const auto end = juce::Time::getMillisecondCounter() + 20000;
         first->isWaitingForReload() && juce::Time::getMillisecondCounter() < end;)
    {
        juce::Thread::sleep (2);
        rig.renderBlock ({}, 256);
    }

    ASSERT_FALSE (first->isWaitingForReload());
    ASSERT_GT (sample->getPreloadBufferSize(), 0);

    // One second at the default 120 BPM: two quarters, played at their own speed.
    auto* second = startNote (2);
    ASSERT_NE (second, nullptr);
    EXPECT_NEAR (s.getTimestretchRatio (second->getVoiceIndex()), 1.0, 1.0e-9);
}

// A voice whose pre-roll waits for the loading thread tells the sampler's chains, and tells them
// again when it is done there.
class CountingVoiceEffect final : public VoiceEffectProcessor
{
public:
    explicit CountingVoiceEffect (ModuleHost* mc) : VoiceEffectProcessor (mc, "Counting", 256) {}

    juce::Identifier getType() const override { return "TestCounting"; }
    juce::String getDescription() const override { return "counts its voice blocks"; }
    float getAttribute (int) const override { return 0.0f; }
    bool hasTail() const override { return false; }
    bool isSuspendableOnSilence() const override { return false; }
    void applyEffect (int, juce::AudioSampleBuffer&, int, int) override { ++numCalls; }

    std::atomic<int> numCalls{ 0 };

protected:
    void applyAttribute (int, float) override {}
};

TEST (SamplerTimestretch, TheChainsKnowWhileAVoiceStartWaitsForItsPreRoll)
{
    SamplerRig rig;
    auto& s = *rig.sampler;
    s.addDefaultGainEnvelope();
    rig.load (SamplerRig::oneSampleMap ("one", rig.writeSample ("pending.wav", 32768), 72));
    s.prepareToPlay (44100.0, 256);
    s.setNonRealtime (false);
    s.setTimestretchRatio (1.5);
    s.setTimestretchOptions (optionsWith (TSO::Mode::VoiceStart));
    rig.mc.getKillStateHandler().tick();

    // The loading thread is held, so the deferred pre-roll waits where it is queued.
    struct Gate final : SampleThreadPool::Job
    {
        Gate() : Job ("gate") {}
        JobStatus runJob() override
        {
            entered = true;

            while (!open)
                std::this_thread::yield();

            return jobHasFinished;
        }
        std::atomic<bool> entered{ false }, open{ false };
    } gate;

    auto& pool = rig.mc.getSampleManager().getGlobalSampleThreadPool();
    ASSERT_TRUE (pool.addJob (&gate));
    sleepUntil ([&] { return gate.entered.load(); });

    auto* fx = new CountingVoiceEffect (rig.mc.host());
    s.getEffectChain()->getHandler()->add (fx, nullptr);

    rig.renderBlock ({ SamplerRig::noteOn (1) }, 256);
    ASSERT_EQ (s.getNumActiveVoices(), 1);
    EXPECT_EQ (fx->numCalls.load(), 0) << "a pending pre-roll ends the voice's block";

    int index = -1;

    for (int i = 0; i < s.getNumVoices(); ++i)
        if (auto* v = s.getVoice (i); v != nullptr && v->isVoiceActive())
            index = i;

    const auto chainsSay = [&] (bool deferred)
    {
        for (auto* chain : { static_cast<Chain*> (s.getGainChain()), static_cast<Chain*> (s.getPitchChain()),
                             static_cast<Chain*> (s.getEffectChain()) })
            if (chain->isVoiceStartDeferred (index) != deferred)
                return false;

        return true;
    };

    EXPECT_TRUE (chainsSay (true));

    gate.open = true;
    sleepUntil ([&] { return chainsSay (false); });
    EXPECT_TRUE (chainsSay (false));
    pool.detachJob (&gate);

    rig.renderBlock ({}, 256);
    EXPECT_GT (fx->numCalls.load(), 0) << "once the pre-roll is done the voice renders";
}

TEST (SamplerTimestretch, ResettingOrDeletingTheSamplerWaitsForAPreRollOnTheLoadingThread)
{
    for (const bool deleteSampler : { false, true })
    {
        SamplerRig rig;
        auto& s = *rig.sampler;
        s.addDefaultGainEnvelope();
        s.getGainChain()->getChildProcessor (0)->setAttribute (SimpleEnvelope::Attack, 0.0f,
                                                               juce::dontSendNotification);
        rig.load (SamplerRig::oneSampleMap ("one", rig.writeSample ("stretch.wav", 32768), 72));
        s.prepareToPlay (44100.0, 256);
        s.setNonRealtime (false);
        s.setTimestretchRatio (1.5);
        s.setTimestretchOptions (optionsWith (TSO::Mode::VoiceStart));
        rig.mc.getKillStateHandler().tick();

        // Told on the loading thread as the pre-roll ends, while it still counts as running: it
        // holds the pre-roll there until the other thread's reset or deletion has begun, then
        // looks whether that went on meanwhile (a reset that returned, a sound the deletion
        // took out).
        std::atomic<bool> inPreRoll{ false }, resetBegun{ false }, resetDone{ false }, overlapped{ false },
            preRollDone{ false };
        ASSERT_NE (rig.sound (0), nullptr);
        const ModulatorSamplerSound::Ptr sound (rig.sound (0));

        for (int i = 0; i < s.getNumVoices(); ++i)
            if (auto* v = dynamic_cast<ModulatorSamplerVoice*> (s.getVoice (i)))
                for (int m = 0; m < v->getNumMicPositions(); ++m)
                    v->getStreamingVoice (m).setStartCallback (
                        [&] (bool deferred, int)
                        {
                            if (deferred)
                                return;

                            inPreRoll = true;

                            while (!resetBegun)
                                std::this_thread::yield();

                            // A reset that did not wait would be over by now.
                            juce::Thread::sleep (50);
                            overlapped = overlapped || resetDone || sound->isDeleted();
                            preRollDone = true;
                        });

        rig.renderBlock ({ SamplerRig::noteOn (1) }, 256);

        sleepUntil ([&] { return inPreRoll.load(); });

        ASSERT_TRUE (inPreRoll.load()) << "the pre-roll runs on the loading thread; voices " << s.getNumActiveVoices();
        resetBegun = true;

        if (deleteSampler)
            rig.sampler.reset();
        else
            s.resetAllVoices();

        resetDone = true;

        sleepUntil ([&] { return preRollDone.load(); });

        EXPECT_TRUE (preRollDone.load());
        EXPECT_FALSE (overlapped.load()) << (deleteSampler ? "deletion" : "reset");
    }
}

} // namespace
} // namespace vezu::test

namespace vezu::test
{
namespace
{

TEST (SamplerTimestretch, AStretchedVoiceLastsAsLongAsTheRatioSays)
{
    // 0.5 plays the source at half speed, 2 at double speed, in the same pitch.
    struct Case
    {
        TSO::Mode mode;
        double ratio;
        double expectedBlocks;
    };

    constexpr int length = 32768;
    constexpr int block = 256;

    for (const auto& c : { Case{ TSO::Mode::Disabled, 0.5, 128.0 }, Case{ TSO::Mode::VoiceStart, 0.5, 256.0 },
                           Case{ TSO::Mode::VoiceStart, 2.0, 64.0 }, Case{ TSO::Mode::TimeVariant, 0.5, 256.0 } })
    {
        SamplerRig rig;
        auto& s = *rig.sampler;
        s.addDefaultGainEnvelope();
        s.getGainChain()->getChildProcessor (0)->setAttribute (SimpleEnvelope::Attack, 0.0f,
                                                               juce::dontSendNotification);
        const auto file = rig.writeSample ("stretch.wav", length);
        rig.load (SamplerRig::oneSampleMap ("one", file, 72));
        s.prepareToPlay (44100.0, block);
        s.setNonRealtime (true);
        s.setTimestretchRatio (c.ratio);
        auto o = optionsWith (c.mode);
        o.skipLatency = true;
        s.setTimestretchOptions (o);
        rig.mc.getKillStateHandler().tick();

        int activeBlocks = 0;

        for (int b = 0; b < 600; ++b)
        {
            VezuEventList events;

            if (b == 0)
            {
                VezuEvent e (VezuEvent::Type::NoteOn, 60, 127, 1);
                e.setEventId (1);
                events.addEvent (e);
            }

            juce::AudioSampleBuffer out (2, block);
            out.clear();
            s.renderNextBlock (out, events);

            if (s.getNumActiveVoices() == 0)
                break;

            ++activeBlocks;
        }

        // Skipping the latency, the pre-roll reads the engine's latency of the source first.
        double expected = c.expectedBlocks;

        if (c.mode != TSO::Mode::Disabled)
        {
            signal_smith_stretcher engine;
            engine.configure (2, 44100.0);
            expected -= engine.getLatency (c.ratio) / (block * c.ratio);
        }

        EXPECT_NEAR ((double) activeBlocks, expected, 2.0) << "mode " << (int) c.mode << " ratio " << c.ratio;
    }
}

} // namespace
} // namespace vezu::test
