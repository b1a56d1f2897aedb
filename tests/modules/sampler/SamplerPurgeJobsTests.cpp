// The purge jobs: lazily loaded sounds load when a voice first plays them (at once offline, on
// the loading thread otherwise, silent until then) and play from their first sample; the mic
// purger empties and refills the preloads of a mic position as it is switched off and on.
#include "support/SamplerRig.h"

#include "engine/KillStateHandler.h"
#include "modules/sampler/ModulatorSamplerVoice.h"
#include "processors/modulators/types/SimpleEnvelope.h"

#include <vector>

namespace vezu::test
{
namespace
{

constexpr int samplerPurgeJobsBlockSize = 256;

// Up to an octave above the root: above 8 times its speed a sound loads its whole sample.
constexpr int maxKey = 72;

// A sampler with an envelope that lets the sound through at full level from the first sample, so
// the output can be compared directly with the data of the file.
struct PurgeRig
{
    PurgeRig() { rig.addInstantGainEnvelope(); }

    /** One block; numNotes note-ons of the root key (as separate events) at its start. */
    std::vector<float> renderBlock (int numNotes = 0)
    {
        VezuEventList events;

        for (int i = 0; i < numNotes; ++i)
        {
            VezuEvent e (VezuEvent::Type::NoteOn, 60, 127, 1);
            // The notes share one key, so their event ids, 1 and 2 for two notes, are what tells
            // them apart.
            e.setEventId ((juce::uint16) (1 + i));
            events.addEvent (e);
        }

        juce::AudioSampleBuffer b (2, samplerPurgeJobsBlockSize);
        // A new AudioSampleBuffer holds undefined memory, so it is cleared before the sampler
        // renders into it. The left channel alone is copied out and returned.
        b.clear();
        rig.sampler->renderNextBlock (b, events);
        return { b.getReadPointer (0), b.getReadPointer (0) + samplerPurgeJobsBlockSize };
    }

    ModulatorSamplerVoice* voice (int i) const
    {
        return dynamic_cast<ModulatorSamplerVoice*> (rig.sampler->getVoice (i));
    }

    SamplerRig rig;
};

TEST (SamplerPurgeJobs, ALazySoundLoadsWhenFirstPlayedAndPlaysFromItsStart)
{
    struct Case
    {
        bool offline;
        int numNotes;
    };

    // Two voices of one sound: the second waits for the first one's load (online) or finds the
    // sound loaded (offline).
    for (const auto& c : { Case{ true, 1 }, Case{ false, 1 }, Case{ true, 2 }, Case{ false, 2 } })
    {
        const bool offline = c.offline;
        const auto name = juce::String (offline ? "offline, " : "online, ") + juce::String (c.numNotes) + " notes";
        PurgeRig r;
        auto& s = *r.rig.sampler;
        const auto file = r.rig.writeSample ("lazy.wav", 20000, 0.8f);
        // Set before the map is loaded, so the sounds arrive with nothing preloaded.
        s.setAttribute (ModulatorSampler::Purged, 2.0f, juce::dontSendNotification);
        s.setAttribute (ModulatorSampler::SamplerRepeatMode, 2.0f, juce::dontSendNotification);
        r.rig.load (SamplerRig::mapTree ("lazy", { SamplerRig::mappedSample (file, maxKey) }));
        ASSERT_NE (r.rig.sound (0), nullptr);
        EXPECT_EQ (s.getAttribute (ModulatorSampler::Purged), 2.0f);
        EXPECT_TRUE (s.isLoadingLazily());

        auto* sample = r.rig.sound (0)->getReferenceToSound (0);
        EXPECT_EQ (sample->getPreloadBufferSize(), 0) << "nothing is loaded before a note asks for it";

        for (int i = 0; i < s.getNumVoices(); ++i)
            EXPECT_TRUE (r.voice (i)->hasPurgeReloader()) << i;

        s.prepareToPlay (44100.0, samplerPurgeJobsBlockSize);
        // This decides who loads the sound: offline it happens inside the render call, online on
        // the loading thread while the blocks go on.
        s.setNonRealtime (offline);
        r.rig.mc.getKillStateHandler().tick();

        const auto data = SamplerRig::readSample (file);
        // All voices play the same data in step and add up, so two notes double the expected
        // level.
        const float g = (float) c.numNotes * r.rig.sound (0)->getPropertyVolume() * r.rig.sound (0)->getBalance (false);
        auto block = r.renderBlock (c.numNotes);
        int silentBlocks = 0;

        // Online, the voice stays silent until the loading thread has loaded the sound.
        const auto waiting = [&r] { return r.voice (0)->isWaitingForReload() || r.voice (1)->isWaitingForReload(); };

        // Skipped offline, where the first block must already have its sound. Online it gives up
        // after 400 blocks, at least 800 ms of sleeping, and the assertion below then fails.
        // Blocks rendered here carry no new notes, and the last one rendered is where the sound
        // begins.
        while (!offline && waiting() && silentBlocks < 400)
        {
            EXPECT_EQ (juce::FloatVectorOperations::findMaximum (block.data(), samplerPurgeJobsBlockSize), 0.0f);
            ++silentBlocks;
            juce::Thread::sleep (2);
            block = r.renderBlock();
        }

        ASSERT_FALSE (waiting()) << name;
        EXPECT_GE (sample->getPreloadBufferSize(), 8192) << name;
        EXPECT_FALSE (r.rig.sound (0)->isLazyLoadRunning()) << name;

        // Starts with the first block after the wait and adds ten more, 11 * 256 = 2816 samples,
        // which lies within the 8192 preloaded ones. Comparing from index 0 shows that the wait
        // skips nothing of the sample.
        std::vector<float> played (block.begin(), block.end());

        for (int b = 0; b < 10; ++b)
        {
            const auto next = r.renderBlock();
            played.insert (played.end(), next.begin(), next.end());
        }

        for (size_t i = 0; i < played.size(); ++i)
            ASSERT_NEAR (played[i], data[i] * g, 1.0e-5f) << name << ", sample " << i;
    }
}

TEST (SamplerPurgeJobs, OnlyLazyLoadingGivesTheVoicesReloaders)
{
    PurgeRig r;
    auto& s = *r.rig.sampler;
    const auto file = r.rig.writeSample ("lazy.wav", 4000);
    r.rig.load (SamplerRig::mapTree ("lazy", { SamplerRig::mappedSample (file, maxKey) }));

    struct Case
    {
        float purged;
        bool reloaders;
        bool preloaded;
    };

    // One sampler runs through all rows. Modes 2 and 1 both leave the sample without a preload,
    // but only 2 gives the voices reloaders. The last row goes straight from lazy to purged, so
    // the reloaders must be taken away there too.
    for (const auto& c : { Case{ 2.0f, true, false }, Case{ 0.0f, false, true }, Case{ 2.0f, true, false },
                           Case{ 1.0f, false, false } })
    {
        s.setAttribute (ModulatorSampler::Purged, c.purged, juce::dontSendNotification);

        for (int i = 0; i < s.getNumVoices(); ++i)
            EXPECT_EQ (r.voice (i)->hasPurgeReloader(), c.reloaders) << "Purged " << c.purged << " voice " << i;

        EXPECT_EQ (r.rig.sound (0)->getReferenceToSound (0)->getPreloadBufferSize() > 0, c.preloaded)
            << "Purged " << c.purged;
    }
}

TEST (SamplerPurgeJobs, ADisabledMicPositionIsPurgedAndReloadedWhenEnabledAgain)
{
    PurgeRig r;
    auto& s = *r.rig.sampler;
    const auto close = r.rig.writeSample ("close.wav", 20000, 0.5f);
    const auto room = r.rig.writeSample ("room.wav", 20000, 0.25f);

    auto sample = SamplerRig::mapSample (juce::ValueTree ("sample"), maxKey);

    // Two file children in one sample tree make one sound with two mic positions. Their order
    // follows the names in MicPositions: 0 is close, 1 is room.
    for (const auto& f : { close, room })
        sample.addChild (juce::ValueTree ("file").setProperty (SampleIds::FileName, f.getFullPathName(), nullptr), -1,
                         nullptr);

    auto map = SamplerRig::mapTree ("mics", { sample });
    map.setProperty ("MicPositions", "close;room;", nullptr);
    r.rig.load (map);
    ASSERT_EQ (s.getNumMicPositions(), 2);
    s.prepareToPlay (44100.0, samplerPurgeJobsBlockSize);

    auto* sound = r.rig.sound (0);
    ASSERT_NE (sound, nullptr);
    auto* roomSample = sound->getReferenceToSound (1);
    // The size and the memory use with both positions on are kept, so the end of the test can ask
    // for exactly the same values again.
    const int loaded = roomSample->getPreloadBufferSize();
    ASSERT_GT (loaded, 0);
    const auto memoryWithBoth = s.getMemoryUsage();

    s.setMicEnabled (1, false);
    // There are two positions, so index 8 does not exist, and the call must have no effect.
    s.setMicEnabled (8, false);
    // The purge runs as a job, so its result can be checked only after this wait; the same holds
    // for the reload below.
    SamplerRig::settle();
    EXPECT_TRUE (roomSample->isPurged());
    EXPECT_EQ (roomSample->getPreloadBufferSize(), 0);
    EXPECT_FALSE (sound->getReferenceToSound (0)->isPurged());
    EXPECT_LT (s.getMemoryUsage(), memoryWithBoth);
    EXPECT_FALSE (s.getChannelData (1).enabled);

    s.setMicEnabled (1, true);
    SamplerRig::settle();
    EXPECT_FALSE (roomSample->isPurged());
    EXPECT_EQ (roomSample->getPreloadBufferSize(), loaded);
    // Equal and not just larger: switching a position off and on again must leave nothing behind
    // in the estimate.
    EXPECT_EQ (s.getMemoryUsage(), memoryWithBoth);
}

} // namespace
} // namespace vezu::test
