// The metronome, driven by a stand-in MIDI player: attributes, the click's level and decay, the
// higher first beat of each bar, silence while the player stops, the noise term, one-channel
// views and the player's id in the stored state.

#include "EffectTestRoot.h"

#include "modules/effects/MidiMetronome.h"
#include "processors/midi/MidiProcessorChain.h"
#include "support/ModuleHostFixtures.h"

#include <gtest/gtest.h>
#include <cmath>

namespace vezu::test
{
namespace
{

using M = MidiMetronome;

constexpr int midiMetronomeBlockSize = 64;

/** A sequence of a fixed length in quarters and a time signature. */
VezuMidiSequence::Ptr makeSequence (double quarters, double nominator = 4.0, double denominator = 4.0)
{
    VezuMidiSequence::Ptr s (new VezuMidiSequence());
    s->getTimeSignatureObject().nominator = nominator;
    s->getTimeSignatureObject().denominator = denominator;
    s->setLengthInQuarters (quarters);
    return s;
}

/** A player whose state, position and sequence the test sets directly. */
class StandInPlayer final : public MidiPlayer
{
public:
    StandInPlayer (ModuleHost* mc, const juce::String& id) : MidiPlayer (mc, id) { setSequence (makeSequence (16.0)); }

    void setPosition (double normalised)
    {
        position = normalised;

        if (auto s = getCurrentSequence())
            setPositionInTicks (normalised * s->getLengthInTicks());
    }

    void setState (PlayState newState)
    {
        if (newState == PlayState::Stop)
            stopPlayback (0);
        else
            startPlayback (0);

        setPosition (position);
    }

    void setSequence (VezuMidiSequence::Ptr s)
    {
        const auto wasStopped = getPlayState() == PlayState::Stop;
        clearSequences (juce::dontSendNotification);

        if (s != nullptr)
        {
            addSequence (s, true);

            if (wasStopped)
                startPlayback (0);

            setPosition (position);
        }
    }

private:
    double position = 0.0;
};

struct MidiMetronomeTest : public ::testing::Test
{
    std::unique_ptr<MidiMetronome> make (float volume, float noise)
    {
        auto fx = std::make_unique<MidiMetronome> (mc.host(), "Metronome");
        fx->setAttribute (M::Enabled, 1.0f, juce::dontSendNotification);
        fx->setAttribute (M::Volume, volume, juce::dontSendNotification);
        fx->setAttribute (M::NoiseAmount, noise, juce::dontSendNotification);
        fx->connectToPlayer (&player);
        fx->prepareToPlay (44100.0, midiMetronomeBlockSize);
        return fx;
    }

    /** One silent block through the metronome. */
    static juce::AudioSampleBuffer block (MidiMetronome& fx, int numChannels = 2)
    {
        juce::AudioSampleBuffer b (numChannels, midiMetronomeBlockSize);
        b.clear();
        fx.processEffectRange (b, 0, midiMetronomeBlockSize);
        return b;
    }

    /** The phase increment of the click that starts in the block, from its first samples:
        s[1] / s[2] = sin (w) 0.9988^2 / (sin (2w) 0.9988^3). */
    static double incrementOf (const juce::AudioSampleBuffer& b)
    {
        const double ratio = b.getSample (0, 2) / b.getSample (0, 1) / (double) M::decayPerSample;
        return std::acos (ratio / 2.0);
    }

    RootChainHost mc{ 16 };
    StandInPlayer player{ mc.host(), "Player" };
};

TEST_F (MidiMetronomeTest, AttributesReadBackInTheirUnits)
{
    const std::pair<int, float> writes[] = { { M::Enabled, 0.7f },
                                             { M::Volume, -6.0f },
                                             { M::Volume, -100.0f },
                                             { M::Volume, -140.0f },
                                             { M::NoiseAmount, 0.3f } };
    const float readBack[] = { 1.0f, -6.0f, -100.0f, -100.0f, 0.3f };

    for (size_t i = 0; i < std::size (writes); ++i)
    {
        MidiMetronome fx (mc.host(), "Metronome");
        fx.setAttribute (writes[i].first, writes[i].second, juce::dontSendNotification);
        EXPECT_NEAR (fx.getAttribute (writes[i].first), readBack[i], 1.0e-4f) << i;
    }

    MidiMetronome fx (mc.host(), "Metronome");
    EXPECT_EQ (fx.getAttribute (M::Enabled), 0.0f);
    EXPECT_NEAR (fx.getAttribute (M::Volume), -12.04f, 0.01f) << "the start gain of 0.25";
    EXPECT_EQ (fx.getAttribute (M::NoiseAmount), 0.5f);
    EXPECT_EQ (fx.getDefaultValue (M::Volume), -12.0f);
    EXPECT_EQ (fx.getDefaultValue (M::NoiseAmount), 0.5f);
    EXPECT_EQ (fx.getAttribute (3), 0.0f);
    EXPECT_EQ (fx.getNumChildProcessors(), 0);
    EXPECT_EQ (fx.getConnectedPlayer(), nullptr);
}

TEST_F (MidiMetronomeTest, ABeatStartsADecayingClickOfTheVolumesGain)
{
    // -12 dB: 0.251. Each sample: gain x 0.9988 first, then sin (phase) x gain x volume.
    auto fx = make (-12.0f, 0.0f);
    player.setPosition (1.0 / 16.0); // beat 1 of 16: not a bar's first
    const auto b = block (*fx);
    const double volume = std::pow (10.0, -0.6);
    EXPECT_NEAR (volume, 0.251, 0.001);

    for (int i = 0; i < midiMetronomeBlockSize; ++i)
    {
        const double expected = std::sin (0.1 * i) * std::pow ((double) M::decayPerSample, i + 1) * volume;
        ASSERT_NEAR (b.getSample (0, i), expected, 1.0e-5) << i;
        ASSERT_EQ (b.getSample (1, i), b.getSample (0, i)) << i;
    }

    // The same beat again: the click goes on decaying, no new one starts.
    const auto next = block (*fx);
    EXPECT_NEAR (next.getSample (0, 0), std::sin (6.4) * std::pow ((double) M::decayPerSample, 65) * volume, 1.0e-5);

    // Disabled, or without a player, nothing is added.
    fx->setAttribute (M::Enabled, 0.0f, juce::dontSendNotification);
    EXPECT_EQ (block (*fx).getMagnitude (0, midiMetronomeBlockSize), 0.0f);
    fx->setAttribute (M::Enabled, 1.0f, juce::dontSendNotification);
    fx->connectToPlayer (nullptr);
    EXPECT_EQ (block (*fx).getMagnitude (0, midiMetronomeBlockSize), 0.0f);
}

TEST_F (MidiMetronomeTest, TheFirstBeatOfEachThreeFourBarClicksHigher)
{
    // Four bars of 3/4 in 12 quarters: beats 0, 3, 6 and 9 take 0.2 radians per sample.
    player.setSequence (makeSequence (12.0, 3, 4));
    auto fx = make (0.0f, 0.0f);

    for (int beat = 0; beat < 12; ++beat)
    {
        player.setPosition ((beat + 0.5) / 12.0);
        const auto b = block (*fx);
        EXPECT_NEAR (incrementOf (b), beat % 3 == 0 ? 0.2 : 0.1, 1.0e-4) << beat;
    }

    // In 6/8 a quarter holds two beats: 12 quarters are 24 beats, every sixth a bar's first.
    player.setSequence (makeSequence (12.0, 6, 8));
    for (const int beat : { 0, 1, 5, 6, 7, 12 })
    {
        player.setPosition ((beat + 0.5) / 24.0);
        EXPECT_NEAR (incrementOf (block (*fx)), beat % 6 == 0 ? 0.2 : 0.1, 1.0e-4) << beat;
    }
}

TEST_F (MidiMetronomeTest, NothingSoundsWhileThePlayerStops)
{
    auto fx = make (-6.0f, 0.0f);
    player.setPosition (2.5 / 16.0);
    EXPECT_GT (block (*fx).getMagnitude (0, midiMetronomeBlockSize), 0.0f);

    // Stopped: the click under way is not heard, and the beat is forgotten.
    player.setState (MidiPlayer::PlayState::Stop);
    EXPECT_EQ (block (*fx).getMagnitude (0, midiMetronomeBlockSize), 0.0f);
    EXPECT_EQ (block (*fx).getMagnitude (0, midiMetronomeBlockSize), 0.0f);

    // Started again on the same beat: a fresh click from its first sample.
    player.setState (MidiPlayer::PlayState::Play);
    const auto b = block (*fx);
    EXPECT_NEAR (b.getSample (0, 1), std::sin (0.1) * std::pow ((double) M::decayPerSample, 2) * 0.5012, 1.0e-4);

    // No sequence is the same as stopped.
    player.setSequence (nullptr);
    EXPECT_EQ (block (*fx).getMagnitude (0, midiMetronomeBlockSize), 0.0f);
}

TEST_F (MidiMetronomeTest, NoiseIsOneSidedAndAOneChannelViewTakesTheClickAlone)
{
    // NoiseAmount 1: (r / 2 - 1 / 2) x gain x volume, from -0.5 gain volume up to 0.
    auto fx = make (0.0f, 1.0f);
    player.setPosition (1.5 / 16.0);
    const auto b = block (*fx);
    float lowest = 0.0f;

    for (int i = 0; i < midiMetronomeBlockSize; ++i)
    {
        const float gain = std::pow (M::decayPerSample, (float) (i + 1));
        ASSERT_LE (b.getSample (0, i), 0.0f) << i;
        ASSERT_GE (b.getSample (0, i), -0.5f * gain - 1.0e-6f) << i;
        lowest = std::min (lowest, b.getSample (0, i));
    }

    EXPECT_LT (lowest, -0.2f);

    auto mono = make (0.0f, 0.0f);
    player.setPosition (3.5 / 16.0);
    const auto one = block (*mono, 1);
    EXPECT_NEAR (one.getSample (0, 1), std::sin (0.1) * std::pow ((double) M::decayPerSample, 2), 1.0e-5);
}

TEST_F (MidiMetronomeTest, TheStateNamesThePlayerAndRestoresItFromTheTree)
{
    // A player in the main chain's MIDI processors, found by its id.
    auto* chainPlayer = new StandInPlayer (mc.host(), "Sequencer");
    mc.root().getMidiProcessorChain()->getHandler()->add (chainPlayer, nullptr);

    auto source = make (-3.0f, 0.2f);
    source->connectToPlayer (chainPlayer);
    const auto state = source->exportAsValueTree();
    EXPECT_EQ (state.getProperty ("PlayerID").toString(), "Sequencer");

    MidiMetronome copy (mc.host(), "Copy");
    copy.restoreFromValueTree (state);
    EXPECT_EQ (copy.getConnectedPlayer(), chainPlayer);
    EXPECT_EQ (copy.getAttribute (M::Enabled), 1.0f);
    EXPECT_NEAR (copy.getAttribute (M::Volume), -3.0f, 1.0e-4f);
    EXPECT_NEAR (copy.getAttribute (M::NoiseAmount), 0.2f, 1.0e-6f);

    // An id that names no MIDI player, and missing or broken values.
    auto broken = state.createCopy();
    broken.setProperty ("PlayerID", "Master Chain", nullptr);
    broken.removeProperty ("Volume", nullptr);
    broken.setProperty ("NoiseAmount", "loud", nullptr);
    copy.restoreFromValueTree (broken);
    EXPECT_EQ (copy.getConnectedPlayer(), nullptr);
    EXPECT_EQ (copy.getAttribute (M::Volume), -12.0f);
    EXPECT_EQ (copy.getAttribute (M::NoiseAmount), 0.5f);
}

} // namespace
} // namespace vezu::test
