// The switchable filter bank: its mode table, rebuilds from the stored values, voice selection
// with the spare filter, display curves, and mode changes while 256 voices render.
#include "dsp/filters/FilterBank.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cmath>
#include <thread>
#include <vector>

namespace vezu
{
namespace
{

using Design = FilterBank::DisplayDesign;

/** A buffer of a sine, rendered through one voice of a bank. */
struct Signal
{
    // Fills all channels with the same sine at half scale. The phase always counts in 44.1 kHz
    // samples, whatever rate the bank runs at.
    explicit Signal (int numChannels = 2, int numSamples = 64, float frequency = 440.0f)
        : buffer (numChannels, numSamples)
    {
        for (int c = 0; c < numChannels; ++c)
            for (int i = 0; i < numSamples; ++i)
                buffer.setSample (c, i,
                                  0.5f * std::sin (2.0f * juce::MathConstants<float>::pi * frequency * i / 44100.0f));
    }

    // Filters the buffer in place, so a second call on the same Signal filters the first call's
    // output. A negative index takes the mono path only in a bank of one voice; in larger banks it
    // goes to renderVoice() like any other index.
    void renderThrough (FilterBank& bank, int voiceIndex)
    {
        FilterRenderData data (buffer, 0, buffer.getNumSamples());
        data.voiceIndex = voiceIndex;
        if (voiceIndex < 0 && bank.getVoiceCount() == 1)
            bank.renderMono (data);
        else
            bank.renderVoice (data);
    }

    bool isFinite() const
    {
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                if (!std::isfinite (buffer.getSample (c, i)))
                    return false;
        return true;
    }

    std::vector<float> channel (int c) const
    {
        return { buffer.getReadPointer (c), buffer.getReadPointer (c) + buffer.getNumSamples() };
    }

    juce::AudioBuffer<float> buffer;
};

// Returns channel 0 of several blocks in a row. A new Signal per block restarts the sine at phase
// 0, so the input repeats and differences between blocks come from the filter's state. The calls
// advance that state, so two banks stay comparable only while they render equal numbers of blocks.
std::vector<float> renderBlocks (FilterBank& bank, int voiceIndex, int numBlocks)
{
    std::vector<float> out;
    for (int b = 0; b < numBlocks; ++b)
    {
        Signal s;
        s.renderThrough (bank, voiceIndex);
        const auto c = s.channel (0);
        out.insert (out.end(), c.begin(), c.end());
    }
    return out;
}

TEST (FilterBank, TheEighteenModes)
{
    struct Row
    {
        int kind, subMode;
        Design design;
    };
    // One row per mode, in mode order. A kind of -1, in modes 11 and 16, marks a mode that names
    // no filter type and has just a display curve.
    const Row rows[FilterBank::numModes] = {
        { 4, 0, Design::lowPass },
        { 4, 1, Design::highPassWithQ },
        { 4, 2, Design::lowShelf },
        { 4, 3, Design::highShelf },
        { 4, 4, Design::peak },
        { 4, 5, Design::lowPassWithQ },
        { 2, 0, Design::lowPassWithQ },
        { 2, 1, Design::highPassWithQ },
        { 0, 0, Design::lowPassWithQ },
        { 5, 0, Design::lowPass },
        { 5, 1, Design::highPass },
        { -1, -1, Design::peak },
        { 2, 3, Design::notch },
        { 2, 2, Design::bandPass },
        { 6, 0, Design::allPass },
        { 1, 0, Design::lowPassTwiceQ },
        { -1, -1, Design::highPassTwiceQ },
        { 7, 0, Design::allPass },
    };

    // Moderate values, so that no limit on the display values takes part: even the doubled Q is
    // only 6.
    constexpr double sr = 48000.0, f = 1500.0, q = 3.0, g = 2.0;
    const auto gf = static_cast<float> (g);
    // Builds the expected curve straight from JUCE's designs, so the bank's choice of design and
    // its arguments are checked independently of its table.
    auto designed = [&] (Design d)
    {
        switch (d)
        {
        case Design::lowPass:
            return juce::IIRCoefficients::makeLowPass (sr, f);
        case Design::highPass:
            return juce::IIRCoefficients::makeHighPass (sr, f);
        case Design::lowPassWithQ:
            return juce::IIRCoefficients::makeLowPass (sr, f, q);
        case Design::highPassWithQ:
            return juce::IIRCoefficients::makeHighPass (sr, f, q);
        case Design::lowShelf:
            return juce::IIRCoefficients::makeLowShelf (sr, f, q, gf);
        case Design::highShelf:
            return juce::IIRCoefficients::makeHighShelf (sr, f, q, gf);
        case Design::peak:
            return juce::IIRCoefficients::makePeakFilter (sr, f, q, gf);
        case Design::notch:
            return juce::IIRCoefficients::makeNotchFilter (sr, f, q);
        case Design::bandPass:
            return juce::IIRCoefficients::makeBandPass (sr, f, q);
        case Design::allPass:
            return juce::IIRCoefficients::makeAllPass (sr, f, q);
        case Design::lowPassTwiceQ:
            return juce::IIRCoefficients::makeLowPass (sr, f, 2.0 * q);
        case Design::highPassTwiceQ:
            return juce::IIRCoefficients::makeHighPass (sr, f, 2.0 * q);
        }
        // Reached only by a value that none of the cases names.
        return juce::IIRCoefficients();
    };

    FilterBank bank (1);
    bank.setSampleRate (sr);
    for (int m = 0; m < FilterBank::numModes; ++m)
    {
        const auto* e = FilterBank::getModeEntry (m);
        ASSERT_NE (e, nullptr);
        EXPECT_EQ (e->kind, rows[m].kind) << m;
        EXPECT_EQ (e->subMode, rows[m].subMode) << m;
        EXPECT_EQ (e->design, rows[m].design) << m;

        const auto c = FilterBank::makeDisplayCoefficients (m, sr, f, q, g);
        const auto expected = designed (rows[m].design);
        for (int k = 0; k < 5; ++k)
            EXPECT_EQ (c.coefficients[k], expected.coefficients[k]) << "mode " << m;

        // Modes that name a type build it with the mode's sub-mode; the others keep the bank.
        const int kindBefore = bank.getKind(), subModeBefore = bank.getSubMode();
        // One bank goes through all modes in order, so a mode without a type inherits from the one
        // before: mode 11 keeps kind 5, sub-mode 1 from mode 10, and mode 16 keeps kind 1,
        // sub-mode 0 from mode 15.
        bank.setMode (m);
        EXPECT_EQ (bank.getKind(), e->kind >= 0 ? e->kind : kindBefore) << m;
        EXPECT_EQ (bank.getSubMode(), e->kind >= 0 ? e->subMode : subModeBefore) << m;
        EXPECT_EQ (bank.getFilterValues (-1).subMode, bank.getSubMode()) << m;
    }

    // Indices just past either end of the table give no entry, and the display curve for such a
    // mode has all coefficients at zero.
    EXPECT_EQ (FilterBank::getModeEntry (18), nullptr);
    EXPECT_EQ (FilterBank::getModeEntry (-1), nullptr);
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ (FilterBank::makeDisplayCoefficients (18, sr, f, q, g).coefficients[k], 0.0f);
}

TEST (FilterBank, AModeChangeRebuildsWithTheStoredValuesOrKeepsTheFilter)
{
    FilterBank bank (1);
    // A new bank starts in mode 6, whose table row is kind 2, sub-mode 0.
    EXPECT_EQ (bank.getMode(), 6);
    EXPECT_EQ (bank.getKind(), 2);
    EXPECT_EQ (bank.getSubMode(), 0);
    EXPECT_EQ (bank.getFilterValues (-1).sampleRate, 44100.0);

    bank.setMode (0);
    bank.setSampleRate (48000.0);
    bank.setFrequency (500.0);
    bank.setGain (2.0);
    bank.setQ (3.0);

    // Mode 11 keeps the filter and its state: the output goes on as if nothing had happened.
    FilterBank reference (1);
    reference.setMode (0);
    reference.setSampleRate (48000.0);
    reference.setFrequency (500.0);
    reference.setGain (2.0);
    reference.setQ (3.0);
    // Both banks render the same two blocks and so reach the same state, which the comparison
    // after the switch to mode 11 depends on.
    const auto before = renderBlocks (bank, -1, 2);
    EXPECT_EQ (before, renderBlocks (reference, -1, 2));
    bank.setMode (11);
    EXPECT_EQ (bank.getMode(), 11);
    EXPECT_EQ (bank.getKind(), 4);
    // Blocks three and four for both banks. A filter rebuilt by mode 11 would start from silence
    // here and differ from the reference.
    EXPECT_EQ (renderBlocks (bank, -1, 2), renderBlocks (reference, -1, 2));

    // 11 -> 1: another sub-mode, so a new filter from the stored values and a fresh state.
    bank.setMode (1);
    // The frequency, gain and Q were set while another filter was in place, so finding them here
    // shows that the bank stores them and hands them to the new filter.
    const auto v = bank.getFilterValues (-1);
    EXPECT_EQ (v.kind, 4);
    EXPECT_EQ (v.subMode, 1);
    EXPECT_EQ (v.sampleRate, 48000.0);
    EXPECT_EQ (v.frequency, 500.0);
    EXPECT_EQ (v.gain, 2.0);
    EXPECT_EQ (v.q, 3.0);

    // Gets the values first and the mode last, and has rendered nothing yet. The match therefore
    // shows both that the stored values were applied and that no earlier state was carried over.
    FilterBank fresh (1);
    fresh.setSampleRate (48000.0);
    fresh.setFrequency (500.0);
    fresh.setGain (2.0);
    fresh.setQ (3.0);
    fresh.setMode (1);
    EXPECT_EQ (renderBlocks (bank, -1, 3), renderBlocks (fresh, -1, 3));

    // The same mode again changes nothing; a mode outside the table is stored only.
    bank.setMode (1);
    // 40 has no table entry: it reads back as the mode, but the filter stays in sub-mode 1 and
    // goes on in step with fresh.
    bank.setMode (40);
    EXPECT_EQ (bank.getMode(), 40);
    EXPECT_EQ (bank.getSubMode(), 1);
    EXPECT_EQ (renderBlocks (bank, -1, 2), renderBlocks (fresh, -1, 2));
}

TEST (FilterBank, VoiceCountsAndTheSpareFilter)
{
    struct Case
    {
        int voiceCount, numFilters;
    };
    // A bank asked for no voices has no filters, and 300 voices are cut to 256.
    for (const auto c : { Case{ 1, 1 }, Case{ 0, 0 }, Case{ 4, 4 }, Case{ 256, 256 }, Case{ 300, 256 } })
    {
        FilterBank bank (c.voiceCount);
        EXPECT_EQ (bank.getNumFilters(), c.numFilters) << c.voiceCount;
    }

    // Every index outside 0..3 shares the spare; the voices have their own state.
    FilterBank bank (4);
    bank.setMode (8);
    bank.setFrequency (700.0);
    bank.setQ (6.0);
    // A one-voice bank with the same settings stands in for the spare filter.
    FilterBank reference (1);
    reference.setMode (8);
    reference.setFrequency (700.0);
    reference.setQ (6.0);

    // Covers both sides of the 4 voices, both sides of the 256 limit and the extremes of int,
    // where careless index arithmetic would overflow.
    const int outside[] = { -1, 4, 255, 256, 1000, -7, INT_MIN, INT_MAX };
    // The spare's state grows with every pass, and the reference renders along with it. The
    // outputs match only if all eight indices reach the same filter.
    for (size_t i = 0; i < std::size (outside); ++i)
    {
        Signal spare, ref;
        spare.renderThrough (bank, outside[i]);
        ref.renderThrough (reference, -1);
        ASSERT_EQ (spare.channel (1), ref.channel (1)) << outside[i];
    }

    // Voice 2 starts fresh although the spare has rendered eight blocks.
    FilterBank fresh (1);
    fresh.setMode (8);
    fresh.setFrequency (700.0);
    fresh.setQ (6.0);
    EXPECT_EQ (renderBlocks (bank, 2, 2), renderBlocks (fresh, -1, 2));

    // A voice reset clears that voice only.
    bank.resetVoice (-3);
    // Index -3 means the spare, so the reference is reset to match. Index 9 then reads the spare
    // back and should find it cleared.
    reference.reset();
    EXPECT_EQ (renderBlocks (bank, 9, 1), renderBlocks (reference, -1, 1));
    // The third block of voice 2, compared with the third of fresh: its state must have survived
    // the reset of the spare.
    EXPECT_EQ (renderBlocks (bank, 2, 1), renderBlocks (fresh, -1, 1));
}

TEST (FilterBank, DisplayCoefficientsLimitTheirValues)
{
    struct Case
    {
        int mode;
        double sampleRate, frequency, q, gain;
        juce::IIRCoefficients expected;
    };
    // Modes 15 and 16 double the Q within limits: 5 gives 10, but 20 gives 16 instead of 40, and
    // 0.1 gives 0.6 instead of 0.2. A sample rate of 0 falls back to 44100, the frequency stays
    // between 20 Hz and half the rate (30000 becomes 22050), and the gain stays between 0.01 and
    // 32.
    const Case cases[] = {
        { 15, 44100.0, 1000.0, 5.0, 1.0, juce::IIRCoefficients::makeLowPass (44100.0, 1000.0, 10.0) },
        { 15, 44100.0, 1000.0, 20.0, 1.0, juce::IIRCoefficients::makeLowPass (44100.0, 1000.0, 16.0) },
        { 16, 44100.0, 1000.0, 0.1, 1.0, juce::IIRCoefficients::makeHighPass (44100.0, 1000.0, 0.6) },
        { 6, 0.0, 30000.0, 1.0, 1.0, juce::IIRCoefficients::makeLowPass (44100.0, 22050.0, 1.0) },
        { 6, 48000.0, 5.0, 1.0, 1.0, juce::IIRCoefficients::makeLowPass (48000.0, 20.0, 1.0) },
        { 4, 48000.0, 1000.0, 1.0, 100.0, juce::IIRCoefficients::makePeakFilter (48000.0, 1000.0, 1.0, 32.0f) },
        { 11, 48000.0, 1000.0, 1.0, 0.0, juce::IIRCoefficients::makePeakFilter (48000.0, 1000.0, 1.0, 0.01f) },
    };
    for (const auto& c : cases)
    {
        const auto actual = FilterBank::makeDisplayCoefficients (c.mode, c.sampleRate, c.frequency, c.q, c.gain);
        for (int k = 0; k < 5; ++k)
            EXPECT_EQ (actual.coefficients[k], c.expected.coefficients[k]) << "mode " << c.mode << " q " << c.q;
    }

    // The bank's own curve: its mode and Q, gain and frequency as the owner last rendered them.
    FilterBank bank (1);
    bank.setMode (4);
    bank.setQ (2.0);
    bank.setGain (1.5);
    // The frequency replaces the bank's own, while the other two values scale what was set: the
    // gain becomes 1.5 * 2 = 3 and the Q 2 * 0.5 = 1.
    bank.setDisplayValues (3000.0f, 2.0f, 0.5f);
    const auto expected = juce::IIRCoefficients::makePeakFilter (44100.0, 3000.0, 1.0, 3.0f);
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ (bank.getDisplayCoefficients().coefficients[k], expected.coefficients[k]);
}

TEST (FilterBank, ARenderAdoptsTheBuffersChannels)
{
    FilterBank bank (1);
    bank.setMode (0);
    bank.setFrequency (300.0);
    Signal three (3);
    three.renderThrough (bank, -1);
    EXPECT_EQ (bank.getFilterValues (-1).numChannels, 3);

    // The third channel's coefficients come with the next block.
    Signal next (3);
    next.renderThrough (bank, -1);
    // Compared with an unfiltered Signal, so a third channel that was merely passed through would
    // fail.
    EXPECT_NE (next.channel (2), Signal (3).channel (2));
}

TEST (FilterBank, EveryModeRendersASineAtOneAndAt256VoicesWithoutAllocating)
{
    for (int voices : { 1, 256 })
    {
        FilterBank bank (voices);
        bank.setSampleRate (44100.0);
        bank.setFrequency (2000.0);
        bank.setQ (4.0);
        bank.setGain (2.0);

        for (int m = 0; m < FilterBank::numModes; ++m)
        {
            // The mode is set and the signals are built before the counter starts, because both
            // may allocate. Only rendering and resetting have to do without.
            bank.setMode (m);
            std::vector<Signal> signals ((size_t) voices);
            bool finite = true;
            size_t numAllocations = 0;
            {
                test::ScopedAllocationCounter allocations;
                // The buffers are reused, so each block filters the output of the one before and a
                // growing value has four passes to show itself.
                for (int block = 0; block < 4; ++block)
                    for (int v = 0; v < voices; ++v)
                    {
                        auto& s = signals[(size_t) v];
                        s.renderThrough (bank, voices == 1 ? -1 : v);
                        finite = finite && s.isFinite();
                    }
                bank.resetVoice (voices - 1);
                bank.reset();
                // Read before the scope ends, and checked outside it, so that the test framework's
                // own allocations are not counted.
                numAllocations = allocations.getCount();
            }
            EXPECT_EQ (numAllocations, 0u) << voices << " voices, mode " << m;
            EXPECT_TRUE (finite) << voices << " voices, mode " << m;
        }
    }
}

TEST (FilterBank, ModeChangesOnAnotherThreadWhile256VoicesRender)
{
    FilterBank bank (256);
    bank.setFrequency (1000.0);
    std::atomic<bool> done{ false };
    std::atomic<int> changes{ 0 };

    // Changes settings without a pause until done is set. The thread uses the bank and both
    // atomics by reference, so it must be joined before they go out of scope.
    std::thread control (
        [&]
        {
            for (int i = 0; !done.load(); ++i)
            {
                bank.setMode (i % FilterBank::numModes);
                // The frequency runs from 200 to 8900 Hz, the Q from 0.5 to 6.5 and the gain from
                // 0.5 to 2.5. Their cycles of 30, 7 and 3 steps differ from the 18 modes, so the
                // combinations keep changing.
                bank.setFrequency (200.0 + (i % 30) * 300.0);
                bank.setQ (0.5 + (i % 7));
                bank.setGain (0.5 + (i % 3));
                changes.fetch_add (1);
            }
        });

    juce::AudioBuffer<float> buffer (2, 32);
    bool finite = true;
    // Runs for at least 20 rounds and then on until 36 changes have been made, twice through the
    // mode table. A control thread that starts late thus still gets to overlap with rendering.
    for (int round = 0; round < 20 || changes.load() < 2 * FilterBank::numModes; ++round)
    {
        for (int v = 0; v < 256; ++v)
        {
            // Rendering overwrites the buffer, so every voice gets the same fresh input: a
            // sawtooth of 8 steps from -0.35 to 0.35.
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 32; ++i)
                    buffer.setSample (c, i, (i % 8) * 0.1f - 0.35f);

            FilterRenderData data (buffer, 0, 32);
            data.voiceIndex = v;
            bank.renderVoice (data);
            // A recursive filter carries a non-finite value on in its state, so the last sample of
            // each channel speaks for the block.
            finite = finite && std::isfinite (buffer.getSample (0, 31)) && std::isfinite (buffer.getSample (1, 31));
        }
        // Resets a different voice in each round, so resets also meet the mode changes on the
        // other thread.
        bank.resetVoice (round % 256);
    }

    // Has to come before join(): the control loop ends only when it sees this flag.
    done = true;
    control.join();
    EXPECT_TRUE (finite);
    EXPECT_GE (changes.load(), 2 * FilterBank::numModes);
}

} // namespace
} // namespace vezu
