// The wavetable waterfall: which source tables each display table shows, the alpha data and its
// JSON, the tables a paint draws (highlights, neighbours), the panel's settings and the drawing
// against reference images.

#include "support/TestPaths.h"
#include "modules/synths/WavetableSynth.h"
#include "support/ModuleHostFixtures.h"
#include "support/ReferenceImages.h"
#include "ui/complexdata/WaterfallComponent.h"
#include "ui/floatingtiles/FloatingTile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vezu
{
namespace
{

const juce::File waterfallComponentReferenceFolder = juce::File (VEZU_TEST_DATA_DIR).getChildFile ("complexdata");

/** T tables of L samples morphing from a sine to a square; gains 0 where asked. */
WavetableSound::Ptr makeSound (int T, int L, bool stereo = false, std::vector<int> silent = {})
{
    // Built from an empty tree, so the fields that the waterfall reads are filled in by hand
    // below.
    WavetableSound::Ptr s (new WavetableSound (juce::ValueTree ("wavetable")));
    s->tableSize = L;
    s->amount = T;
    s->stereo = stereo;
    // The tables lie end to end in one buffer: table k starts at sample k * L, so 8 tables of 64
    // samples take 512, with table 3 at 192.
    s->wavetables.setSize (stereo ? 2 : 1, T * L);

    for (int c = 0; c < s->wavetables.getNumChannels(); ++c)
    {
        for (int k = 0; k < T; ++k)
        {
            const bool isSilent = std::find (silent.begin(), silent.end(), k) != silent.end();
            // Runs from 0 at the first table to 1 at the last, so four tables get 0, 1/3, 2/3 and
            // 1. A single table stays a plain sine and avoids dividing by T - 1 = 0.
            const float morph = T > 1 ? (float) k / (float) (T - 1) : 0.0f;

            for (int i = 0; i < L; ++i)
            {
                const float sine = std::sin (juce::MathConstants<float>::twoPi * (float) i / (float) L);
                const float v = (1.0f - morph) * sine + morph * (sine >= 0.0f ? 0.8f : -0.8f);
                // The second channel is the first one inverted, so a mix-up of channels would show
                // as a flipped curve.
                s->wavetables.setSample (c, k * L + i, isSilent ? 0.0f : (c == 0 ? v : -v));
            }
        }
    }

    // Has to follow the writing of the samples, since the peaks are taken from them. Code that
    // changes the samples' level afterwards must measure again.
    s->measureTablePeaks();
    return s;
}

juce::Image waterfallComponentRender (juce::Component& c)
{
    return vezu::test::renderComponent (c);
}

/** Records what a paint draws. */
struct RecordingLookAndFeel : public juce::LookAndFeel_V3, public WaterfallComponent::LookAndFeelMethods
{
    struct Call
    {
        int table;
        bool highlight, glowPass;
    };

    // Neither override draws anything; the test looks at the recorded calls and not at the
    // picture.
    void drawWavetableBackground (juce::Graphics&, WaterfallComponent&, bool isEmpty) override
    {
        backgrounds.push_back (isEmpty);
    }

    void drawWavetablePath (juce::Graphics&, WaterfallComponent& wc, const juce::Path&, int tableIndex, bool, int,
                            int) override
    {
        // Highlight and glow pass are states of the component that change from one path to the
        // next during a paint, so they have to be read inside the call.
        calls.push_back ({ tableIndex, wc.isHighlighted(), wc.isGlowPass() });
    }

    std::vector<bool> backgrounds;
    std::vector<Call> calls;
};

struct Waterfalls : public ::testing::Test
{
    test::BareModuleHost mc;
};

TEST (WaterfallSourceTables, EachDisplayTableShowsItsSourceTablesAndBlend)
{
    using WC = WaterfallComponent;

    // 8 tables as 32 display tables: table k unblended at 4k, blends between, table 7 at the end.
    for (int i = 0; i < 32; ++i)
    {
        const auto c = WC::chooseSourceTables (i, 32, 8, false);
        // 32 display tables for 8 source tables make 4 steps per table. Index 13, for example,
        // lies at 13 / 4 = 3.25: table 3 blended with a quarter of table 4.
        const int k = i / 4;

        // From 29 on the position is past table 7 and there is no table 8 to blend with, so table
        // 7 is shown alone.
        if (i % 4 == 0 || i >= 29)
        {
            EXPECT_FALSE (c.blended) << i;
            EXPECT_EQ (c.k0, juce::jmin (k, 7)) << i;
            EXPECT_EQ (c.k1, c.k0) << i;
        }
        else
        {
            EXPECT_TRUE (c.blended) << i;
            EXPECT_EQ (c.k0, k) << i;
            EXPECT_EQ (c.k1, k + 1) << i;
            EXPECT_FLOAT_EQ (c.blend, 0.25f * (float) (i % 4)) << i;
        }
    }

    // i is the display table, D the number shown and T the number of source tables. With 4 shown
    // of 8, display table 1 lands on 1 * 8 / 4 = 2. Without any tables the indexes are 0 and not
    // negative.
    const struct
    {
        int i, D, T;
        bool reversed;
        int k0, k1;
        bool blended;
    } cases[] = {
        { 0, 4, 4, true, 3, 3, false },   // as many tables as shown, reversed: the last in front
        { 3, 4, 4, true, 0, 0, false },   //
        { 2, 4, 4, false, 2, 2, false },  // not reversed: in order
        { 1, 4, 8, false, 2, 2, false },  // fewer shown than there are: every other one
        { 3, 16, 1, false, 0, 0, false }, // a single table is never blended
        { 0, 4, 0, false, 0, 0, false },  // no tables at all
    };

    for (const auto& c : cases)
    {
        const auto r = WC::chooseSourceTables (c.i, c.D, c.T, c.reversed);
        EXPECT_EQ (r.k0, c.k0) << c.i << " of " << c.D;
        EXPECT_EQ (r.k1, c.k1) << c.i << " of " << c.D;
        EXPECT_EQ (r.blended, c.blended) << c.i << " of " << c.D;
    }
}

TEST_F (Waterfalls, TablesWithoutGainGetNoPath)
{
    WaterfallComponent wc (nullptr, makeSound (8, 64, false, { 3 }));
    wc.numDisplayTables = 32;
    wc.setSize (300, 200);

    // Display table 12 shows table 3 alone; 11 still blends a quarter of table 2 in.
    EXPECT_EQ (wc.getPaths().size(), 31);
    // Dropped tables leave no gap: paths and reference lines stay matched by position, so the back
    // table is at index 30 and not 31.
    EXPECT_EQ (wc.getReferenceLines().size(), 31);

    // The frames of the front and the back table span the area inside the margin, and every
    // path lies within it.
    const auto& front = wc.getReferenceLines().getReference (0);
    const auto& back = wc.getReferenceLines().getReference (30);
    juce::Rectangle<float> frames (front.top.getStart(), front.bottom.getEnd());
    frames = frames.getUnion ({ back.top.getStart(), back.bottom.getEnd() });
    // The margin of 5 on a 300 x 200 component leaves 5 to 295 across and 5 to 195 down.
    EXPECT_NEAR (frames.getX(), 5.0f, 0.01f);
    EXPECT_NEAR (frames.getRight(), 295.0f, 0.01f);
    EXPECT_NEAR (frames.getY(), 5.0f, 0.01f);
    EXPECT_NEAR (frames.getBottom(), 195.0f, 0.01f);

    for (auto& p : wc.getPaths())
        EXPECT_TRUE (frames.expanded (0.01f).contains (p.getBounds())) << p.getBounds().toString();

    // With all four sources silent, every blend between them is silent too, so no path is left at
    // all.
    WaterfallComponent silent (nullptr, makeSound (4, 64, false, { 0, 1, 2, 3 }));
    silent.setSize (300, 200);
    EXPECT_TRUE (silent.getPaths().isEmpty());
}

TEST_F (Waterfalls, SamplesBeyondFullScaleAreDrawnWhereTheyFallAndOnlyNonFiniteOnesAreLimited)
{
    auto sound = makeSound (1, 64);
    // The single table is a sine with a peak of 1, so this makes it 2. The peaks are measured
    // again because they described the old level.
    sound->wavetables.applyGain (2.0f);
    sound->measureTablePeaks();

    WaterfallComponent wc (nullptr, sound);
    wc.numDisplayTables = 1;
    wc.isometricFactor = 0.0f;
    wc.setSize (300, 200);
    ASSERT_EQ (wc.getPaths().size(), 1);

    // Margin 5, area 190 high and unskewed: the peaks of +-2 sit half an area beyond its edges.
    const auto b = wc.getPaths().getReference (0).getBounds();
    // The centre is at 100 and full scale is 95 pixels, so a peak of 2 reaches 190 pixels: from
    // -90 to 290. Limiting the samples to full scale would give 5 and 195 instead.
    EXPECT_NEAR (b.getY(), 5.0f - 95.0f, 2.0f);
    EXPECT_NEAR (b.getBottom(), 195.0f + 95.0f, 2.0f);

    for (float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 1.0e30f })
    {
        // Each value overwrites the same sample, and a new component is built afterwards so that
        // its paths come from the changed data.
        sound->wavetables.setSample (0, 10, bad);
        WaterfallComponent broken (nullptr, sound);
        broken.numDisplayTables = 1;
        broken.setSize (300, 200);
        ASSERT_EQ (broken.getPaths().size(), 1) << bad;
        const auto r = broken.getPaths().getReference (0).getBounds();
        // One NaN or infinite coordinate would spoil the bounds of the whole path, so finite
        // bounds show that the value was caught before it got there.
        EXPECT_TRUE (std::isfinite (r.getY()) && std::isfinite (r.getHeight())) << bad;
        EXPECT_LE (std::abs (r.getY()), 1.0e6f) << bad;
    }
}

TEST (WaterfallAlphaData, NeighbourAlphaAndSmoothRange)
{
    WaterfallComponent::AlphaData ad;
    EXPECT_EQ (ad.getNeighbourAlpha (3, 4, 16), 0.0f) << "no glow";

    ad.neighbourGlow = 0.5f;
    // The active table gets full alpha whatever the glow is; the glow scales its neighbours alone.
    EXPECT_EQ (ad.getNeighbourAlpha (4, 4, 16), 1.0f) << "the active table";
    // Range 0 ... 1: x = 1 - 1/16, smoothstepped, times the glow.
    const float x = 1.0f - 1.0f / 16.0f;
    // In numbers: x = 0.9375, smoothstepped to about 0.989, times the glow of 0.5 gives about
    // 0.494.
    EXPECT_NEAR (ad.getNeighbourAlpha (3, 4, 16), 0.5f * x * x * (3.0f - 2.0f * x), 1.0e-6f);

    // Input that is incomplete or of the wrong type must leave the defaults of 0 and 1 in place,
    // so every row ends with a usable range where low is below high.
    const struct
    {
        const char* json;
        float low, high;
    } ranges[] = {
        { R"({"SmoothRange": [0.9, 0.5]})", 0.5f, 0.9f }, // the smaller is the low bound
        { R"({"SmoothRange": [0.7]})", 0.0f, 1.0f },      // one bound: the range stays
        { R"({"SmoothRange": [0.6, 0.6]})", 0.0f, 1.0f }, // equal bounds: the range stays
        { R"({"SmoothRange": []})", 0.0f, 1.0f },         //
        { R"({"NeighbourGlow": 0.25})", 0.0f, 1.0f },     // missing keys keep their values
        { R"("not an object")", 0.0f, 1.0f },             //
    };

    for (const auto& r : ranges)
    {
        WaterfallComponent::AlphaData d;
        d.fromVar (juce::JSON::parse (r.json));
        EXPECT_EQ (d.smoothLow, r.low) << r.json;
        EXPECT_EQ (d.smoothHigh, r.high) << r.json;

        d.neighbourGlow = 1.0f;
        // Covers tables on both sides of the active one, near and far, as a bad range might show
        // at some distances and not at others.
        for (int t = 0; t < 16; ++t)
            EXPECT_TRUE (std::isfinite (d.getNeighbourAlpha (t, 8, 16))) << r.json;
    }

    // Bounds made equal directly: a step, no division by zero.
    WaterfallComponent::AlphaData step;
    step.neighbourGlow = 1.0f;
    step.smoothLow = step.smoothHigh = 0.9f;
    // Table 7 is one step away: 1 - 1/16 = 0.9375 is above the bound of 0.9 and gives 1. Table 2
    // is six steps away: 1 - 6/16 = 0.625 is below it and gives 0.
    EXPECT_EQ (step.getNeighbourAlpha (7, 8, 16), 1.0f);
    EXPECT_EQ (step.getNeighbourAlpha (2, 8, 16), 0.0f);

    // The JSON keeps its key order and reads back.
    ad.activeGlowColour = 0x80ff0000;
    ad.numHighlights = 4;
    const auto v = ad.toVar();
    juce::StringArray keys;
    for (auto& p : v.getDynamicObject()->getProperties())
        keys.add (p.name.toString());
    // Compares the joined names, so a key that is added, renamed or moved fails here as well as
    // one that is lost.
    EXPECT_EQ (keys.joinIntoString (","), "NeighbourGlow,ActiveGlowColour,ActiveGlowRadius,Decay3D,FillGain,"
                                          "FillGainCenter,PeakGain,PrerenderBackground,NumHighlights,"
                                          "HighlightColour,SmoothRange");
    WaterfallComponent::AlphaData back;
    back.fromVar (v);
    EXPECT_EQ (back.activeGlowColour, 0x80ff0000u);
    EXPECT_EQ (back.numHighlights, 4);
    EXPECT_EQ (back.neighbourGlow, 0.5f);
}

TEST_F (Waterfalls, APaintDrawsTheTablesDeepestFirstWithTheirHighlights)
{
    RecordingLookAndFeel laf;
    WaterfallComponent wc (nullptr, makeSound (4, 32));
    wc.setLookAndFeel (&laf);
    // Makes the paint draw the tables directly, so that each render sends its calls to the
    // recorder.
    wc.alphaData.prerenderBackground = false;
    wc.alphaData.highlightColour = 0xffff0000;
    wc.numDisplayTables = 4;
    wc.setSize (200, 100);

    // The flags are in call order, deepest table first. Two highlights among four tables mark
    // every second one, so the calls for tables 2 and 0 carry the flag.
    const struct
    {
        int numHighlights;
        std::vector<bool> highlights;
    } cases[] = {
        { 0, { false, false, false, false } },
        { 2, { false, true, false, true } },
        { 4, { true, true, true, true } },
        { 9, { false, false, false, false } }, // more highlights than tables: none, no division by zero
    };

    for (const auto& c : cases)
    {
        wc.alphaData.numHighlights = c.numHighlights;
        laf.calls.clear();
        waterfallComponentRender (wc);

        ASSERT_EQ (laf.calls.size(), 4u) << c.numHighlights;
        for (size_t i = 0; i < 4; ++i)
        {
            // Call 0 is table 3 at the back and call 3 is table 0 at the front; nearer tables must
            // come later to cover the ones behind them.
            EXPECT_EQ (laf.calls[i].table, 3 - (int) i) << c.numHighlights;
            EXPECT_EQ (laf.calls[i].highlight, c.highlights[i]) << c.numHighlights << ", call " << i;
        }
    }

    // The played table with glowing neighbours: those before the first shallower table (the
    // played one among them) in the glow pass, the played one plainly, then the shallower ones
    // until they fade out.
    wc.alphaData.numHighlights = 0;
    wc.alphaData.neighbourGlow = 1.0f;
    // With table 2 of 4 played, tables 1 and 3 are at 1 - 1/4 = 0.75, inside the range, and glow.
    // Table 0 is at 1 - 2/4 = 0.5, exactly the low bound, so its alpha is 0 and it is not drawn.
    wc.alphaData.smoothLow = 0.5f;
    // The position runs from 0 to 1 over the tables: 2/3 * (4 - 1) = 2.
    wc.displayDataFunction = [&] { return WaterfallComponent::DisplayData{ 2.0f / 3.0f, wc.getSound() }; };
    wc.timerCallback();
    ASSERT_EQ (wc.getCurrentTableIndex(), 2);
    laf.calls.clear();
    waterfallComponentRender (wc);

    std::vector<std::pair<int, bool>> afterBackground;
    // Skips the first four calls, which are the plain pass over all tables checked above.
    for (size_t i = 4; i < laf.calls.size(); ++i)
        afterBackground.emplace_back (laf.calls[i].table, laf.calls[i].glowPass);

    const std::vector<std::pair<int, bool>> expected = { { 2, true }, { 3, true }, { 2, false }, { 1, true } };
    EXPECT_EQ (afterBackground, expected);
    // The component must let go of the look and feel before that object is destroyed.
    wc.setLookAndFeel (nullptr);
}

// A component without a sound has no paths and reports -1 as its table, and it still has to paint
// without failing.
TEST_F (Waterfalls, WithoutASoundOnlyTheBackgroundAndItsMessageShow)
{
    WaterfallComponent wc (nullptr, nullptr);
    wc.setSize (240, 120);

    // No display-data function: a tick changes nothing.
    wc.timerCallback();
    EXPECT_TRUE (wc.getPaths().isEmpty());
    EXPECT_EQ (wc.getCurrentTableIndex(), -1);

    test::expectMatchesReference (waterfallComponentRender (wc), waterfallComponentReferenceFolder, "waterfall-empty",
                                  0.002, 24, 1);
}

TEST_F (Waterfalls, DrawsTheTablesInDepthWithThePlayedOneOnTop)
{
    auto sound = makeSound (8, 128);
    WaterfallComponent wc (nullptr, nullptr);
    wc.numDisplayTables = 8;
    wc.alphaData.peakGain = 1.0f;
    wc.alphaData.fillGain = 0.2f;
    wc.alphaData.fillGainCenter = 0.2f;
    wc.setSize (240, 160);
    // The lambda captures the local pointer by reference, so clearing that pointer later is what
    // the component sees at its next tick. The position 3/7 of 8 tables means 3/7 * 7 = table 3.
    wc.displayDataFunction = [&] { return WaterfallComponent::DisplayData{ 3.0f / 7.0f, sound }; };
    wc.timerCallback();
    // The component starts without a sound and gets it from the function during a tick, so the
    // paths and the table index are checked after a second one.
    wc.timerCallback();
    ASSERT_EQ (wc.getPaths().size(), 8);
    ASSERT_EQ (wc.getCurrentTableIndex(), 3);

    test::expectMatchesReference (waterfallComponentRender (wc), waterfallComponentReferenceFolder,
                                  "waterfall-eight-tables", 0.004, 24, 1);

    // The sound going away clears the paths at the next tick.
    sound = nullptr;
    wc.timerCallback();
    EXPECT_TRUE (wc.getPaths().isEmpty());
}

TEST_F (Waterfalls, TheActiveTableGlowsThroughOneDropShadowThatTheRebuildColours)
{
    // An untouched instance shows the shadow's starting values, which the rebuild further down
    // replaces.
    const WaterfallComponent::DefaultLookAndFeel fresh;
    ASSERT_EQ (fresh.glow.shadows.size(), 1u);
    EXPECT_TRUE (fresh.glow.shadows[0] == (melatonin::ShadowParameters{ juce::Colour (0xffffffff), 10, {}, 0 }));

    auto sound = makeSound (8, 128);
    WaterfallComponent wc (nullptr, nullptr);
    wc.numDisplayTables = 8;
    wc.setSize (240, 160);
    wc.displayDataFunction = [&] { return WaterfallComponent::DisplayData{ 3.0f / 7.0f, sound }; };
    wc.timerCallback();
    wc.timerCallback();
    ASSERT_EQ (wc.getCurrentTableIndex(), 3);
    // Rendered before the glow is changed, as the baseline for the pixel comparison.
    const auto plain = waterfallComponentRender (wc);

    wc.alphaData.activeGlowColour = 0xffff0000;
    wc.alphaData.activeGlowRadius = 6.9f;
    // The rebuild passes the colour and radius on to the look and feel's shadow. The radius is cut
    // to a whole number and not rounded: 6.9 becomes 6.
    wc.rebuildPaths();

    auto* laf = dynamic_cast<WaterfallComponent::LookAndFeelMethods*> (&wc.getLookAndFeel());
    ASSERT_NE (laf, nullptr);
    ASSERT_EQ (laf->glow.shadows.size(), 1u);
    EXPECT_TRUE (laf->glow.shadows[0] == (melatonin::ShadowParameters{ juce::Colour (0xffff0000), 6, {}, 0 }));

    // The red glow shows beside the played table's line and nowhere far from it.
    const auto glowing = waterfallComponentRender (wc);
    // The line's bounds are widened by 8 pixels, which covers the glow radius of 6 with a little
    // to spare.
    const auto line = wc.getPaths().getReference (3).getBounds().expanded (8.0f).getSmallestIntegerContainer();
    // A pixel counts as redder when its red value rises by more than 8, so slight rendering
    // differences are not taken for glow.
    int redder = 0, redderFarAway = 0;

    for (int y = 0; y < glowing.getHeight(); ++y)
        for (int x = 0; x < glowing.getWidth(); ++x)
            if (glowing.getPixelAt (x, y).getRed() > plain.getPixelAt (x, y).getRed() + 8)
                ++(line.contains (x, y) ? redder : redderFarAway);

    EXPECT_GT (redder, 100);
    EXPECT_EQ (redderFarAway, 0);
}

TEST (WaterfallPanel, FollowsTheSynthsTablePositionAndLimitsItsSettings)
{
    test::RootChainHost mc;
    auto* synth = new WavetableSynth (mc.host(), "Wavetable", 2);
    mc.root().getHandler()->add (synth, nullptr);

    auto sound = makeSound (8, 64);
    sound->rootNote = 60;
    // Added before the tile is created, so that the panel finds the sound at index 0 when it
    // connects.
    synth->addSound (sound.get());

    // The panel finds its synth by name: ProcessorId has to match the "Wavetable" given to the
    // constructor above.
    auto tile = std::make_unique<FloatingTile> (
        mc.controller(), nullptr,
        juce::JSON::parse (R"({"Type": "WavetableWaterfall", "ProcessorId": "Wavetable", "Index": 0})"));
    tile->setSize (300, 200);

    auto* panel = dynamic_cast<WaterfallComponent::Panel*> (tile->getCurrentFloatingPanel());
    ASSERT_NE (panel, nullptr);

    juce::StringArray indexes;
    panel->listSelectableIndexes (indexes);
    EXPECT_EQ (indexes, juce::StringArray ("C1"));

    auto* wc = panel->getWaterfall();
    ASSERT_NE (wc, nullptr);
    EXPECT_EQ (wc->getSound(), sound.get());
    EXPECT_EQ (wc->findColour (WaterfallComponent::bgColour), juce::Colour (0xff222222));
    EXPECT_EQ (wc->findColour (WaterfallComponent::frameColour), juce::Colour (0x0dffffff));
    EXPECT_TRUE (wc->isOpaque());

    synth->setDisplayTableIndex (0.25f);
    // The function asks the synth when it is called, so the new position is there without waiting
    // for a timer tick.
    EXPECT_FLOAT_EQ (wc->displayDataFunction().tablePosition, 0.25f);

    // The factor is limited to 0.25 ... 8: 0.1 is raised, 20 is lowered and 1.5 passes unchanged.
    const struct
    {
        double asked, applied;
    } factors[] = { { 0.1, 0.25 }, { 20.0, 8.0 }, { 1.5, 1.5 } };

    for (const auto& f : factors)
    {
        // Starts from the panel's complete current state and changes two properties, so the rest
        // goes through the round trip as it is.
        auto obj = panel->toDynamicObject();
        obj.getDynamicObject()->setProperty ("DownsamplingFactor", f.asked);
        obj.getDynamicObject()->setProperty ("NumDisplayTables", 12);
        panel->fromDynamicObject (obj);
        // The display is fetched again each time because restoring replaces it; the wc pointer
        // from before the loop must not be used here.
        EXPECT_FLOAT_EQ (panel->getWaterfall()->downsamplingFactor, (float) f.applied) << f.asked;
        EXPECT_EQ (panel->getWaterfall()->numDisplayTables, 12);
    }

    // Restoring the panel connects it again, which makes a new display.
    wc = panel->getWaterfall();
    ASSERT_NE (wc, nullptr);

    // Dropped audio files: only readable formats, only while enabled; the first one is loaded.
    const struct
    {
        const char* file;
        bool enabled, interested;
    } drops[] = { { "/x/loop.wav", true, true },
                  { "/x/LOOP.AIFF", true, true },
                  { "C:\\x.y\\notes.txt", true, false },
                  { "/x/no-extension", true, false },
                  { "/x/loop.wav", false, false } };

    for (const auto& d : drops)
    {
        wc->setEnabled (d.enabled);
        EXPECT_EQ (wc->isInterestedInFileDrag ({ d.file }), d.interested) << d.file;
    }

    auto wav = juce::File::createTempFile (".wav");
    {
        juce::AudioBuffer<float> b (1, 2048);
        b.clear();
        juce::WavAudioFormat format;
        // The writer owns the stream. Leaving this block destroys both, which completes the WAV
        // header and closes the file before it is dropped.
        std::unique_ptr<juce::AudioFormatWriter> w (
            format.createWriterFor (new juce::FileOutputStream (wav), 44100.0, 1, 16, {}, 0));
        ASSERT_NE (w, nullptr);
        w->writeFromAudioSampleBuffer (b, 0, 2048);
    }

    // The disabled drop comes first, while the synth has no file name yet; after a successful load
    // an empty name could no longer prove that the drop was refused.
    wc->setEnabled (false);
    wc->filesDropped ({ wav.getFullPathName() }, 0, 0);
    EXPECT_TRUE (synth->getFileName().isEmpty()) << "a disabled display takes no file";
    wc->setEnabled (true);
    wc->filesDropped ({ wav.getFullPathName() }, 0, 0);
    EXPECT_TRUE (synth->getFileName().contains (wav.getFileNameWithoutExtension())) << synth->getFileName();
    wav.deleteFile();

    // The panel's defaults replace the constructor's peak gain; defaults are not written.
    EXPECT_EQ (panel->getWaterfall()->alphaData.peakGain, 1.0f);
    auto defaults = panel->toDynamicObject();
    // Margin was not changed and is left out, while NumDisplayTables was set to 12 in the loop
    // above and so has to be written.
    EXPECT_FALSE (defaults.hasProperty ("Margin"));
    EXPECT_TRUE (defaults.hasProperty ("NumDisplayTables"));
    EXPECT_EQ (panel->getNumDefaultableProperties(), 18);
    EXPECT_EQ (panel->getDefaultablePropertyId (17).toString(), "Margin");
    // The valid indexes are 0 to 17; one past the end gives a null identifier instead of reading
    // out of range.
    EXPECT_TRUE (panel->getDefaultablePropertyId (18).isNull());
}

} // namespace
} // namespace vezu
