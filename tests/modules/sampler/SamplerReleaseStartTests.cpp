// Release starts: a looping voice whose sample has a release start leaves the loop for the
// release material at note-off, unless scripts blocked it (for every note or one), a pedal holds
// it (the sustain pedal's release then lets it jump) or the sampler plays one-shots.
#include "support/SamplerRig.h"

#include "engine/KillStateHandler.h"
#include "modules/sampler/ModulatorSamplerVoice.h"
#include "processors/modulators/types/SimpleEnvelope.h"

#include "../synths/SynthRendering.h"

#include <functional>

namespace vezu::test
{
namespace
{

constexpr int samplerReleaseStartBlockSize = 512;
// Lies well past the loop end at 6000 and inside the 40000 samples of the file, so a play position
// alone tells the loop from the release material.
constexpr int releaseStart = 20000;

// One looping sample with a release start, played block by block. Call prepare() before the first
// render(); anything a case sets on the sampler beforehand is then in place when the first note
// starts.
struct ReleaseStartRig
{
    ReleaseStartRig()
    {
        auto& s = *rig.sampler;
        addOpenGainEnvelope (s, 5000.0f);

        const auto file = rig.writeSample ("long.wav", 40000);
        rig.load (SamplerRig::oneSampleMap (
            "one", file, 127,
            { { "LoopEnabled", true }, { "LoopStart", 3000 }, { "LoopEnd", 6000 }, { "ReleaseStart", releaseStart } }));
    }

    // Live rendering: the loop, the jump and the release material stream from the loading thread.
    void prepare()
    {
        rig.sampler->prepareToPlay (44100.0, samplerReleaseStartBlockSize);
        rig.sampler->setNonRealtime (false);
        rig.mc.getKillStateHandler().tick();
    }

    void render (std::initializer_list<VezuEvent> events, int numBlocks = 1)
    {
        for (int b = 0; b < numBlocks; ++b)
        {
            VezuEventList list;

            // The events go into the first block only. The remaining blocks are empty and just let
            // time pass, so a note-on is not repeated.
            if (b == 0)
                for (const auto& e : events)
                    list.addEvent (e);

            juce::AudioSampleBuffer out (2, samplerReleaseStartBlockSize);
            out.clear();
            rig.sampler->renderNextBlock (out, list);
            // Waiting after each block gives the next one its streamed data; without it the result
            // would depend on how fast the loading thread is.
            EXPECT_TRUE (rig.waitForLoads());
        }
    }

    // The event id is set by hand, so a note-off carries the id of its note-on and voiceOf can
    // find the voice by the same number.
    static VezuEvent note (bool on, int id)
    {
        VezuEvent e (on ? VezuEvent::Type::NoteOn : VezuEvent::Type::NoteOff, 60, on ? 127 : 0, 1);
        e.setEventId ((juce::uint16) id);
        return e;
    }

    // MIDI controller 64 is the sustain pedal: 127 presses it and 0 lets it go.
    static VezuEvent sustain (bool down) { return VezuEvent (VezuEvent::Type::Controller, 64, down ? 127 : 0, 1); }

    // Only active voices are compared, because an idle voice may still hold the event of its last
    // note. Gives null once the voice has ended.
    ModulatorSamplerVoice* voiceOf (int eventId) const
    {
        for (int i = 0; i < rig.sampler->getNumVoices(); ++i)
            if (auto* v = dynamic_cast<ModulatorSamplerVoice*> (rig.sampler->getVoice (i));
                v->isActive() && v->getCurrentEvent().getEventId() == eventId)
                return v;

        return nullptr;
    }

    /** Plays a note into its loop, lets it go and reports whether it crossed into the release
        material. */
    bool noteJumps (int eventId, const std::function<void()>& beforeNoteOff = {},
                    const std::function<void()>& afterNoteOff = {})
    {
        // 20 blocks of 512 are 10240 samples, enough to bring the play position past the loop end
        // at 6000 before the note is let go.
        render ({ note (true, eventId) }, 20);

        if (beforeNoteOff)
            beforeNoteOff();

        // The hooks run on either side of this block: a pedal pressed in beforeNoteOff is already
        // down when the note-off arrives, and one released in afterNoteOff goes up a block later.
        render ({ note (false, eventId) }, 1);

        if (afterNoteOff)
            afterNoteOff();

        // The default crossfade lasts 4096 samples.
        render ({}, 12);
        // 12 blocks are 6144 samples, so a crossfade of 4096 that began at the note-off is over by
        // now. A voice that has ended by then counts as not having jumped.
        auto* v = voiceOf (eventId);
        const bool jumped = v != nullptr && v->getStreamingVoice (0).getLoader().isPlayingReleaseTail();
        // The state is read before this reset, since voiceOf finds active voices only. The reset
        // frees the voices, so the next call starts from the first one again.
        rig.sampler->resetAllVoices();
        return jumped;
    }

    SamplerRig rig;
};

TEST (SamplerReleaseStart, NoteOffsJumpToTheReleaseStartUnlessBlockedHeldOrOneShot)
{
    // setup runs before prepare(), beforeNoteOff while the voice is looping, and afterNoteOff one
    // block after the note-off. An empty function skips its step.
    struct Case
    {
        const char* name;
        bool jumps;
        std::function<void (ReleaseStartRig&)> setup;
        std::function<void (ReleaseStartRig&)> beforeNoteOff;
        std::function<void (ReleaseStartRig&)> afterNoteOff;
    };

    const Case cases[] = {
        { "a plain note-off", true, {}, {}, {} },
        { "blocked for every note",
          false,
          [] (ReleaseStartRig& r) { r.rig.sampler->setAllowReleaseStart (-1, false); },
          {},
          {} },
        { "blocked then allowed again for every note",
          true,
          [] (ReleaseStartRig& r)
          {
              // -1 addresses every note. The second call lifts the block completely, so the note
              // is expected to jump like a plain one.
              r.rig.sampler->setAllowReleaseStart (-1, false);
              r.rig.sampler->setAllowReleaseStart (-1, true);
          },
          {},
          {} },
        { "blocked for its event",
          false,
          {},
          [] (ReleaseStartRig& r) { EXPECT_TRUE (r.rig.sampler->setAllowReleaseStart (7, false)); },
          {} },
        { "held by the sustain pedal",
          false,
          {},
          [] (ReleaseStartRig& r) { r.render ({ ReleaseStartRig::sustain (true) }); },
          {} },
        { "held by the sustain pedal, then the pedal lets go",
          true,
          {},
          [] (ReleaseStartRig& r) { r.render ({ ReleaseStartRig::sustain (true) }); },
          [] (ReleaseStartRig& r) { r.render ({ ReleaseStartRig::sustain (false) }); } },
        { "one-shot",
          false,
          [] (ReleaseStartRig& r)
          { r.rig.sampler->setAttribute (ModulatorSampler::OneShot, 1.0f, juce::dontSendNotification); },
          {},
          {} },
    };

    for (const auto& c : cases)
    {
        // A new rig for each case keeps a pedal, a block or the one-shot setting from leaking into
        // the next one.
        ReleaseStartRig r;
        ASSERT_NE (r.rig.sound (0), nullptr);

        if (c.setup)
            c.setup (r);

        r.prepare();
        // Without this check the cases that expect no jump would also pass on a sampler that had
        // no release start at all.
        ASSERT_TRUE (r.rig.sampler->hasReleaseStart());

        // Turns a case's hook into one without arguments. An empty hook has to stay empty: wrapped
        // in a lambda it would look callable to noteJumps and then throw when called.
        const auto bind = [&r] (const std::function<void (ReleaseStartRig&)>& f)
        { return f ? std::function<void()> ([&r, f] { f (r); }) : std::function<void()>(); };

        EXPECT_EQ (r.noteJumps (7, bind (c.beforeNoteOff), bind (c.afterNoteOff)), c.jumps) << c.name;
    }
}

TEST (SamplerReleaseStart, ABlockForOneEventEndsWithItsNote)
{
    ReleaseStartRig r;
    r.prepare();

    // A block for one event is stored on the voice that plays it, so it needs a sounding note and
    // reports false without one. The call with -1 below needs no voice.
    EXPECT_FALSE (r.rig.sampler->setAllowReleaseStart (3, false)) << "no voice plays event 3";
    EXPECT_TRUE (r.rig.sampler->setAllowReleaseStart (-1, true));

    ModulatorSamplerVoice* blocked = nullptr;
    // The block is set from the hook because event 3 has a voice only once its note sounds. The
    // pointer is kept to compare it with the voice of the next note.
    EXPECT_FALSE (r.noteJumps (3,
                               [&]
                               {
                                   blocked = r.voiceOf (3);
                                   r.rig.sampler->setAllowReleaseStart (3, false);
                               }));
    ASSERT_NE (blocked, nullptr);
    // The lock still reads 2 after the voice was reset. It is back at 0 once the voice has played
    // another note, so a block cannot reach a later event.
    EXPECT_EQ (blocked->getReleaseStartLock(), 2);

    // The same voice plays the next note (the first free one) and may jump again.
    EXPECT_TRUE (r.noteJumps (4, [&] { EXPECT_EQ (r.voiceOf (4), blocked); }));
    EXPECT_EQ (blocked->getReleaseStartLock(), 0);
}

// The display folds a looping voice's position into the loop, but follows the release tail.
TEST (SamplerReleaseStart, TheDisplayFollowsTheReleaseTailPastTheLoop)
{
    ReleaseStartRig r;
    r.prepare();

    r.render ({ ReleaseStartRig::note (true, 5) }, 20);
    auto* v = r.voiceOf (5);
    ASSERT_NE (v, nullptr);
    ASSERT_GT (v->getStreamingVoice (0).getPosition(), 6000.0) << "counted on past the loop end";
    // The voice's own position is past 6000 here, while the display has to stay from 3000 up to,
    // but not including, 6000.
    const auto looping = r.rig.sampler->getPlaybackDisplay().filePosition;
    EXPECT_GE (looping, 3000.0);
    EXPECT_LT (looping, 6000.0);

    r.render ({ ReleaseStartRig::note (false, 5) }, 12);
    // The same voice must still play event 5, otherwise the tail check below would look at a voice
    // that has moved on.
    ASSERT_EQ (r.voiceOf (5), v);
    ASSERT_TRUE (v->getStreamingVoice (0).getLoader().isPlayingReleaseTail());
    EXPECT_GE (r.rig.sampler->getPlaybackDisplay().filePosition, (double) releaseStart);
}

TEST (SamplerReleaseStart, OptionsAndNoneReachTheSampleMapAndItsSamples)
{
    ReleaseStartRig r;
    auto& s = *r.rig.sampler;

    StreamingHelpers::ReleaseStartOptions::Ptr options (new StreamingHelpers::ReleaseStartOptions());
    options->releaseFadeTime = 2048;
    s.setReleaseStartOptions (options);

    EXPECT_EQ (s.getReleaseStartOptions(), options);
    EXPECT_EQ (s.getSampleMap()->getReleaseStartOptions(), options);
    // The same object is expected at all three places, not a copy, so a pointer comparison is
    // enough.
    EXPECT_EQ (r.rig.sound (0)->getReferenceToSound (0)->getReleaseStartOptions(), options);

    // None clears them: the sampler, its map and every streamed sample let the options go.
    s.setReleaseStartOptions (nullptr);
    EXPECT_EQ (s.getReleaseStartOptions(), nullptr);
    EXPECT_EQ (s.getSampleMap()->getReleaseStartOptions(), nullptr);
    EXPECT_NE (r.rig.sound (0)->getReferenceToSound (0)->getReleaseStartOptions(), options);
    // A count of 1 is the local pointer alone. This is stricter than the getters above, as it also
    // rules out a holder that they do not show.
    EXPECT_EQ (options->getReferenceCount(), 1);
}

} // namespace
} // namespace vezu::test
