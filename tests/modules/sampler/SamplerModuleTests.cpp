// The sampler module's attributes, chains, voices, mic positions and state.
#include "support/SamplerRig.h"
#include "support/MessageLoop.h"

#include "modules/sampler/ComplexGroupManager.h"
#include "modules/sampler/ModulatorSamplerVoice.h"

#include <thread>

namespace vezu::test
{

using S = ModulatorSampler;

// Each case writes through setAttribute() and reads back through getAttribute(), so the setter's
// clamping and the getter are checked together. The second half tells two numbers apart: the
// stored VoiceLimit attribute and the limit that getVoiceLimit() derives from it.
TEST (ModulatorSampler, AttributesClampAndDeriveTheVoiceLimit)
{
    SamplerRig rig;
    auto& s = *rig.sampler;

    EXPECT_EQ (s.getNumParameters(), 17);
    EXPECT_EQ (s.getIdentifierForParameterIndex (S::Timestretching).toString(), "Timestretching");
    // Timestretching has an identifier but no readable value: it answers -1, just as index 17
    // does, which lies one past the last of the 17 parameters.
    EXPECT_FLOAT_EQ (s.getAttribute (S::Timestretching), -1.0f);
    EXPECT_FLOAT_EQ (s.getAttribute (17), -1.0f);
    EXPECT_FLOAT_EQ (s.getAttribute (S::Gain), 1.0f);

    // The loop walks the enum by value, so it depends on the attributes from PreloadSize to
    // Timestretching staying next to each other in that order.
    for (int i = S::PreloadSize; i <= S::Timestretching; ++i)
        EXPECT_FLOAT_EQ (s.getDefaultValue (i), 0.0f) << i;

    struct Case
    {
        int index;
        float value;
        float expected;
    };

    // All cases run on one sampler and their values stay set. Ranges clamp to their nearest end (1
    // becomes 2, 13 becomes 12), while switches read back as exactly 0 or 1: 0.2 counts as off and
    // 0.7 as on.
    for (const auto& c :
         { Case{ S::VoiceLimit, 1.0f, 2.0f }, Case{ S::VoiceLimit, 40.0f, 40.0f }, Case{ S::RRGroupAmount, 0.0f, 1.0f },
           Case{ S::RRGroupAmount, 3.0f, 3.0f }, Case{ S::SamplerRepeatMode, 1.0f, 1.0f },
           Case{ S::PitchTracking, 0.2f, 0.0f }, Case{ S::OneShot, 0.7f, 1.0f },
           Case{ S::LowPassEnvelopeOrder, 13.0f, 12.0f }, Case{ S::UseStaticMatrix, 1.0f, 1.0f } })
    {
        s.setAttribute (c.index, c.value, juce::dontSendNotification);
        EXPECT_FLOAT_EQ (s.getAttribute (c.index), c.expected) << c.index << " " << c.value;
    }

    // The synth's limit is the stored value times the group factor.
    s.setAttribute (S::VoiceLimit, 40.0f, juce::dontSendNotification);
    // The cases above left other values behind, so the limit and the group count are both set
    // again before the factor is checked.
    s.setAttribute (S::RRGroupAmount, 3.0f, juce::dontSendNotification);
    // Three groups alone do not multiply anything: while crossfading is off the limit stays at the
    // stored 40.
    EXPECT_EQ (s.getVoiceLimit(), 40);
    s.setAttribute (S::CrossfadeGroups, 1.0f, juce::dontSendNotification);
    // Crossfaded groups sound together, so one note needs a voice for each group: the factor is 3
    // and 40 * 3 = 120.
    EXPECT_EQ (s.getGroupFactor(), 3);
    EXPECT_EQ (s.getVoiceLimit(), 120);
    s.setAttribute (S::RRGroupAmount, 10.0f, juce::dontSendNotification);
    // 40 * 10 would be 400, which is capped at 256. The cap applies to the derived limit only, so
    // the attribute still reads 40.
    EXPECT_EQ (s.getVoiceLimit(), 256);
    EXPECT_FLOAT_EQ (s.getAttribute (S::VoiceLimit), 40.0f);
    // Back to a factor of 1, the limit is derived again from the stored 40. If the cap had been
    // written into the attribute, 256 would show up here.
    s.setAttribute (S::CrossfadeGroups, 0.0f, juce::dontSendNotification);
    EXPECT_EQ (s.getVoiceLimit(), 40);
}

TEST (ModulatorSampler, VoiceAmountRebuildsTheVoicesAndPullsTheLimitDown)
{
    SamplerRig rig;
    auto& s = *rig.sampler;

    EXPECT_EQ (s.getNumVoices(), 4);
    EXPECT_FLOAT_EQ (s.getAttribute (S::VoiceAmount), 4.0f);

    // The limit goes first and is set higher than the sampler can serve, so the change of the
    // voice amount has something to pull down.
    s.setAttribute (S::VoiceLimit, 300.0f, juce::dontSendNotification);
    s.setAttribute (S::VoiceAmount, 300.0f, juce::dontSendNotification);
    EXPECT_EQ (s.getNumVoices(), 256);
    EXPECT_FLOAT_EQ (s.getAttribute (S::VoiceAmount), 256.0f);
    EXPECT_FLOAT_EQ (s.getAttribute (S::VoiceLimit), 256.0f);

    // A request for no voices still leaves one. The limit has its own lower end of 2, so here it
    // ends up above the number of voices.
    s.setVoiceAmount (0);
    EXPECT_EQ (s.getNumVoices(), 1);
    EXPECT_FLOAT_EQ (s.getAttribute (S::VoiceLimit), 2.0f);

    // With one mic position the voices must be of the plain kind, and a cast to the multi-mic
    // class has to fail for each of them.
    for (int i = 0; i < s.getNumVoices(); ++i)
        EXPECT_EQ (dynamic_cast<MultiMicModulatorSamplerVoice*> (s.getVoice (i)), nullptr);
}

// The synth lock the sampler's voice changes take, for a test that watches it.
struct SynthLockOf : ModulatorSampler
{
    // Naming the member through a derived class is what grants access to it. The resulting pointer
    // to member works on an ordinary sampler, so no SynthLockOf object is ever created.
    static juce::CriticalSection& of (ModulatorSampler& s) { return s.*(&SynthLockOf::lock); }
};

// A voice's loaders leave the loading thread's queue under its job lock, which a running job
// holds, perhaps while it waits for the synth lock: old voices are deleted outside that lock.
TEST (ModulatorSampler, OldVoicesAreDeletedOutsideTheSynthLock)
{
    constexpr int ceilingMs = 20000;

    // Occupies the loading thread until the test lets go: inside tells that runJob() has been
    // entered, release ends it.
    struct Holding : SampleThreadPool::Job
    {
        Holding() : SampleThreadPool::Job ("holding") {}

        JobStatus runJob() override
        {
            inside.signal();
            // The wait is bounded at 60 seconds against the watcher's 20, so the watcher always
            // gives its verdict first and a failure shows up as a failed check, not as a hang.
            release.wait (3 * ceilingMs); // longer than the watcher looks
            return jobHasFinished;
        }

        juce::WaitableEvent inside, release;
    };

    SamplerRig rig;
    auto& s = *rig.sampler;
    Holding job;
    ASSERT_TRUE (rig.mc.getSampleManager().getGlobalSampleThreadPool().addJob (&job));
    // The rebuild may only start once the job is running. Started earlier, it could delete the old
    // voices before anything held it up, and the watcher would have nothing to observe.
    ASSERT_TRUE (job.inside.wait (ceilingMs));

    // While the rebuild waits for the job to delete the old voices, the new ones are in place
    // and the synth lock is free.
    std::atomic<bool> lockFreeWhileDeleting{ false };
    // The watcher needs its own thread and has to start before setVoiceAmount(), because that call
    // keeps this thread busy until the job is released, and the watcher is what releases it.
    std::thread watcher (
        [&]
        {
            const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) ceilingMs;

            while (juce::Time::getMillisecondCounter() < end && !lockFreeWhileDeleting.load())
            {
                // tryEnter() keeps the watcher from blocking. If it waited for a synth lock held
                // by the rebuild, it could not release the job the rebuild is waiting for.
                if (auto& l = SynthLockOf::of (s); l.tryEnter())
                {
                    // A free lock proves nothing by itself, since it is also free before the
                    // rebuild begins. The count tells the two apart: 4 is the old set, 2 means the
                    // new voices are already in place. It is read while the lock is held.
                    lockFreeWhileDeleting = s.getNumVoices() == 2;
                    l.exit();
                }

                juce::Thread::sleep (1);
            }
            // Signalled whether or not the free lock was seen, so the rebuild can finish in both
            // cases.
            job.release.signal();
        });

    s.setVoiceAmount (2);
    watcher.join();
    EXPECT_TRUE (lockFreeWhileDeleting.load());
    EXPECT_EQ (s.getNumVoices(), 2);
}

TEST (ModulatorSampler, MicPositionsClampResizeTheMatrixAndChooseTheVoiceKind)
{
    SamplerRig rig;
    auto& s = *rig.sampler;

    // The counts run on one sampler in this order, so it grows to the maximum of 8, shrinks to 3
    // and ends at 1, where the plain voice kind has to come back.
    for (const auto& [requested, expected] : { std::pair{ 0, 1 }, { 20, 8 }, { 3, 3 }, { 1, 1 } })
    {
        s.setNumChannels (requested);
        EXPECT_EQ (s.getNumMicPositions(), expected) << requested;
        // Each mic position is a stereo pair: a request for 20 is clamped to 8 and gives 16 source
        // channels.
        EXPECT_EQ (s.getMatrix().getNumSourceChannels(), 2 * expected) << requested;
        EXPECT_EQ (s.getNumVoices(), 4) << requested;

        // Fetched anew in every pass, since a change of the voice kind means the earlier voice
        // object has been replaced.
        auto* v = dynamic_cast<ModulatorSamplerVoice*> (s.getVoice (0));
        ASSERT_NE (v, nullptr);
        EXPECT_EQ (v->getNumMicPositions(), expected);
        EXPECT_EQ (dynamic_cast<MultiMicModulatorSamplerVoice*> (v) != nullptr, expected > 1);
    }

    // Stereo out: sources alternate left and right.
    s.setNumChannels (2);
    EXPECT_EQ (s.getMatrix().getConnectionForSourceChannel (0), 0);
    EXPECT_EQ (s.getMatrix().getConnectionForSourceChannel (1), 1);
    // Source channels 2 and 3 are the second mic position, which folds onto the same left and
    // right outputs as the first.
    EXPECT_EQ (s.getMatrix().getConnectionForSourceChannel (2), 0);
    EXPECT_EQ (s.getMatrix().getConnectionForSourceChannel (3), 1);

    // Records past the count lose their enabled flag and stay off when the count grows again.
    {
        // A new sampler is needed because the one above has already been shrunk from 8 positions,
        // which would have switched off the records this part looks at.
        SamplerRig fresh;
        auto& f = *fresh.sampler;
        f.setNumChannels (4);
        f.setNumChannels (2);
        f.setNumChannels (4);
        EXPECT_TRUE (f.getChannelData (1).enabled);
        EXPECT_FALSE (f.getChannelData (2).enabled);
        EXPECT_FALSE (f.getChannelData (3).enabled);
        EXPECT_FLOAT_EQ (f.getChannelData (3).level, 0.0f);
        EXPECT_FLOAT_EQ (f.getChannelData (1).level, 1.0f);
        // An index out of range gets the first record itself, not a copy, hence the comparison of
        // addresses.
        EXPECT_EQ (&f.getChannelData (9), &f.getChannelData (0));
    }

    // A static matrix keeps its size.
    s.setAttribute (S::UseStaticMatrix, 1.0f, juce::dontSendNotification);
    // The matrix was last sized for two mic positions, so it keeps 2 * 2 = 4 source channels
    // although only one position is left.
    s.setNumChannels (1);
    EXPECT_EQ (s.getMatrix().getNumSourceChannels(), 4);
}

TEST (ModulatorSampler, ChainsTablesAndEditorStates)
{
    SamplerRig rig;
    auto& s = *rig.sampler;

    EXPECT_EQ (s.getNumInternalChains(), 6);
    ASSERT_NE (s.getChildProcessor (S::SampleStartModulation), nullptr);
    ASSERT_NE (s.getChildProcessor (S::GroupFadeModulation), nullptr);
    EXPECT_EQ (s.getChildProcessor (S::SampleStartModulation)->getId(), "Sample Start");
    EXPECT_EQ (s.getChildProcessor (S::GroupFadeModulation)->getId(), "Group Fade");
    // Six internal chains take the indices 0 to 5, so 6 is the first without a processor.
    EXPECT_EQ (s.getChildProcessor (6), nullptr);
    EXPECT_EQ (s.getSampleStartChain()->getColour(), juce::Colour (0xff5e8127));

    EXPECT_EQ (s.getNumDataObjects (diza::ExternalData::DataType::Table), 8);
    ASSERT_NE (s.getTable (7), nullptr);

    EXPECT_TRUE ((bool) s.getEditorState ("MapPanelShown"));
    EXPECT_TRUE ((bool) s.getEditorState ("BigSampleMap"));
    EXPECT_FALSE ((bool) s.getEditorState ("WaveformShown"));
}

TEST (ModulatorSampler, HelpTextsNameTheAttributesAndChainsTheyDescribe)
{
    SamplerRig rig;
    auto& s = *rig.sampler;

    // The caller owns the returned object, so it goes straight into a unique_ptr.
    std::unique_ptr<ProcessorDocumentation> doc (s.getDocumentation());
    ASSERT_NE (doc, nullptr);
    EXPECT_EQ (doc->title, "Sampler");
    EXPECT_TRUE (
        doc->description.startsWith ("A Sampler is a synthesiser which allows playback of samples.\nFeatures:\n"));
    EXPECT_TRUE (doc->description.endsWith ("- Different playback modes(pitch tracking / one shot, etc.)\n"));

    // The synth's four, then the sampler's own; LowPassEnvelopeOrder and Timestretching have none.
    ASSERT_EQ (doc->parameters.size(), 4 + 11);
    // An entry's index is the attribute's own index, not its place in the list, so identifiers are
    // looked up through it.
    for (const auto& e : doc->parameters)
        EXPECT_EQ (s.getIdentifierForParameterIndex (e.index), e.id) << e.index;
    EXPECT_EQ (doc->parameters[4 + 2].name, "Soft Limit");

    ASSERT_EQ (doc->chains.size(), 4 + 2);
    // The first four chain entries belong to the synth; 4 and 5 are the sampler's own, and their
    // names must equal the ids of the chain processors.
    for (int i = 4; i < 6; ++i)
    {
        const auto& e = doc->chains.getReference (i);
        ASSERT_NE (s.getChildProcessor (e.index), nullptr);
        EXPECT_EQ (s.getChildProcessor (e.index)->getId(), e.name);
    }
    EXPECT_EQ (doc->chains[5].id.toString(), "CrossFadeModulation");
}

TEST (ModulatorSampler, StateRestoresItsDefaultsForMissingProperties)
{
    SamplerRig rig;
    auto& s = *rig.sampler;

    // These values differ from the defaults checked further down, so a restore that did nothing
    // could not pass.
    s.setAttribute (S::BufferSize, 8192.0f, juce::dontSendNotification);
    s.setAttribute (S::PreloadSize, 2048.0f, juce::dontSendNotification);
    s.setAttribute (S::RRGroupAmount, 4.0f, juce::dontSendNotification);
    s.setNumChannels (3);

    const auto exported = s.exportAsValueTree();
    EXPECT_EQ ((int) exported["NumChannels"], 3);
    EXPECT_EQ (exported.getChildWithName ("channels").getNumChildren(), 3);

    SamplerRig other;
    other.sampler->restoreFromValueTree (exported);
    EXPECT_FLOAT_EQ (other.sampler->getAttribute (S::BufferSize), 8192.0f);
    EXPECT_FLOAT_EQ (other.sampler->getAttribute (S::RRGroupAmount), 4.0f);
    EXPECT_EQ (other.sampler->getNumMicPositions(), 3);

    // A ValueTree is a shared handle. Only a deep copy lets properties be removed without changing
    // the exported state too.
    auto bare = exported.createCopy();

    for (const auto* id : { "BufferSize", "NumChannels", "RRGroupAmount", "PreloadSize" })
        bare.removeProperty (id, nullptr);

    // Restored into the sampler that already holds 8192, 4 groups and 3 mic positions, so a
    // missing property has to bring back its default and not just leave the old value.
    other.sampler->restoreFromValueTree (bare);
    EXPECT_FLOAT_EQ (other.sampler->getAttribute (S::BufferSize), 4096.0f);
    EXPECT_FLOAT_EQ (other.sampler->getAttribute (S::RRGroupAmount), 1.0f);
    EXPECT_EQ (other.sampler->getNumMicPositions(), 1);
    // PreloadSize is the exception: without its property the sampler keeps the 2048 it got from
    // the first restore.
    EXPECT_FLOAT_EQ (other.sampler->getAttribute (S::PreloadSize), 2048.0f);
}

// A loaded map sets the group count and tells the listeners at once (they may read it next).
TEST (ModulatorSampler, TheGroupCountFromTheSoundsIsAnnouncedAtOnce)
{
    struct Heard : Processor::AttributeListener
    {
        using Processor::AttributeListener::AttributeListener;
        // The value is read inside the callback, so the test also shows that the attribute is
        // already up to date when its listeners are told.
        void attributeChanged (Processor* p, int index) override { values.add ({ index, p->getAttribute (index) }); }
        juce::Array<std::pair<int, float>> values;
    };

    SamplerRig rig;
    auto& s = *rig.sampler;
    Heard heard (s.getDispatcher().getManager().getRootObject());
    // Synchronous delivery makes the callback run within the load, so the values can be checked
    // without pumping messages.
    heard.registerAt (&s, { (juce::uint16) S::RRGroupAmount }, dispatch::sendNotificationSync);

    const auto f = rig.writeSample ("groups.wav", 300);
    rig.load (SamplerRig::mapTree ("Groups", { SamplerRig::sampleTree (f, { { "RRGroup", 3 } }) }));

    ASSERT_FALSE (heard.values.isEmpty());
    // Only the last announcement counts, which leaves a load free to report intermediate values
    // first.
    EXPECT_EQ (heard.values.getLast().first, (int) S::RRGroupAmount);
    EXPECT_FLOAT_EQ (heard.values.getLast().second, 3.0f);

    // Nothing while the module's notifications are off.
    heard.values.clear();
    // The refresh would normally be able to announce the count; the flag is lifted again right
    // after it, and the list was emptied before, so anything in it came from this call.
    s.setNotificationsSuppressed (true);
    s.refreshRRGroupAmountFromSounds();
    s.setNotificationsSuppressed (false);
    EXPECT_TRUE (heard.values.isEmpty());
}

// The restore goes through the setters: the voices' loaders take the restored buffer size.
TEST (ModulatorSampler, ARestoredBufferSizeReachesTheVoiceLoaders)
{
    SamplerRig rig;
    auto& s = *rig.sampler;
    s.setAttribute (S::BufferSize, 8192.0f, juce::dontSendNotification);
    const auto exported = s.exportAsValueTree();

    SamplerRig other;
    other.sampler->restoreFromValueTree (exported);
    // A lower bound only: the loader may hold more than the restored buffer size asks for.
    const auto wanted = (size_t) (8192 * other.sampler->getPreloadFactor()) * 4;

    ASSERT_TRUE (pumpUntil (
        [&]
        {
            // The voice is looked up on every poll, so no pointer to it is kept while messages are
            // pumped and voices could be exchanged.
            auto* v = dynamic_cast<ModulatorSamplerVoice*> (other.sampler->getVoice (0));
            return v != nullptr && v->getStreamingVoice (0).getLoader().getMemoryUsage() >= wanted;
        },
        5000));
}

// Time stretching, then the crossfade tables, then the layers, then the sample map.
TEST (ModulatorSampler, TheStateIsWrittenInItsOrder)
{
    SamplerRig rig;
    auto& s = *rig.sampler;
    // A layer and a changed stretch mode give both children something to write, so their places
    // can be compared.
    s.enableComplexGroupManager (true);
    s.getComplexGroupManager()->getStateTree().appendChild (SamplerRig::groupLayer ("RR", "a,b"), nullptr);
    auto options = s.getTimestretchOptions();
    options.mode = (int) S::TimestretchOptions::Mode::TimeVariant;
    s.setTimestretchOptions (options);

    const auto v = s.exportAsValueTree();
    const auto childIndex = [&v] (const char* type) { return v.indexOf (v.getChildWithName (type)); };

    // indexOf() gives -1 for a child that is not there, which would pass as smaller than any real
    // place. The two asserts rule that out before the order is compared.
    ASSERT_GE (childIndex ("TimestretchOptions"), 0);
    ASSERT_GE (childIndex ("Layers"), 0);
    EXPECT_LT (childIndex ("channels"), childIndex ("TimestretchOptions"));
    EXPECT_LT (childIndex ("TimestretchOptions"), childIndex ("Layers"));

    juce::StringArray properties;

    // A ValueTree keeps its properties in the order they were first set, so the list of names
    // shows the order of the export.
    for (int i = 0; i < v.getNumProperties(); ++i)
        properties.add (v.getPropertyName (i).toString());

    EXPECT_LT (properties.indexOf ("UseStaticMatrix"), properties.indexOf ("Group0Table"));
    EXPECT_LT (properties.indexOf ("Group7Table"), properties.indexOf ("SampleMapID"));
}

} // namespace vezu::test
