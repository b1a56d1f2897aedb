// The meters and status displays: the matrix peak meter (decay factors, channel lists, held
// maxima, its bar and LED drawing), the activity LED, the performance label, the module peak
// meter and the voice, CPU and tempo strip.

#include "support/TestPaths.h"
#include "control/InterfaceServices.h"
#include "support/MessageLoop.h"
#include "support/ModuleHostFixtures.h"
#include "support/ReferenceImages.h"
#include "support/SamplerRig.h"

#include "engine/keyboard/CustomKeyboardState.h"
#include "modules/sampler/SampleMap.h"
#include "processors/effects/EffectProcessorChain.h"
#include "ui/floatingtiles/FloatingTile.h"
#include "ui/floatingtiles/MatrixPeakMeter.h"
#include "ui/floatingtiles/StatusPanels.h"
#include "ui/widgets/MidiFileDragAndDropper.h"
#include "ui/widgets/VoiceCpuBpmComponent.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace vezu::test
{
namespace
{

// Three picture tests here compare against this folder. The toolbar wrapper's picture test
// resolves the same "floatingtiles" subfolder by itself, so a picture name has to be unique across
// both sets of tests.
const juce::File statusPanelReferenceFolder = juce::File (VEZU_TEST_DATA_DIR).getChildFile ("floatingtiles");

juce::Image statusPanelRender (juce::Component& c)
{
    return vezu::test::renderComponent (c);
}

/** A component that carries the meter's four colours, for the drawing alone. */
struct MeterCanvas : public juce::Component
{
    // The drawing finds its colours on the component by the plain ids 0 to 3: background, unlit
    // segment, lit part and maximum marker. The tests tell these parts apart by exact colour, so
    // the four have to stay different from one another.
    MeterCanvas (int w, int h)
    {
        setSize (w, h);
        setColour (0, juce::Colours::black);
        setColour (1, juce::Colour (0xff222222));
        setColour (2, juce::Colour (0xff55cc55));
        setColour (3, juce::Colours::white);
    }

    // Calls the drawing routine straight on a cleared image, so no module, tile or timer is
    // involved. A segment size of 0 gives solid bars, and null maxima mean no markers. The only
    // count passed is that of the peaks, so maxima that are given need at least as many entries.
    juce::Image draw (std::vector<float> peaks, const float* maxima, bool vertical, float segment, float padding)
    {
        juce::Image img (juce::Image::ARGB, getWidth(), getHeight(), true);
        juce::Graphics g (img);
        MatrixPeakMeter::LookAndFeelMethods().drawMatrixPeakMeter (g, peaks.data(), maxima, (int) peaks.size(),
                                                                   vertical, segment, padding, this);
        return img;
    }
};

/** Pixels of the colour in column x. */
int countInColumn (const juce::Image& img, int x, juce::Colour c)
{
    // The comparison is exact, alpha included, so a blended pixel at the edge of a bar is not
    // counted. Callers that measure heights allow one pixel for that.
    int n = 0;

    for (int y = 0; y < img.getHeight(); ++y)
        n += img.getPixelAt (x, y) == c ? 1 : 0;

    return n;
}

/** Runs of the colour in column x (each lit segment is one). */
int runsInColumn (const juce::Image& img, int x, juce::Colour c)
{
    // A run begins where a matching pixel follows one that does not match: lit, lit, gap, lit
    // gives 2. Segments that touched would merge into one run, so the callers need a padding of at
    // least 1 between them.
    int runs = 0;
    bool inRun = false;

    for (int y = 0; y < img.getHeight(); ++y)
    {
        const auto hit = img.getPixelAt (x, y) == c;
        runs += (hit && !inRun) ? 1 : 0;
        inRun = hit;
    }

    return runs;
}

} // namespace

TEST (MatrixPeakMeterDrawing, BarsAndSegmentsFillAsTheirPeaksSay)
{
    const auto lit = juce::Colour (0xff55cc55);

    // Four vertical channels, padding 2: bars of no, half and full height; 2 reads as full.
    MeterCanvas canvas (90, 104);
    // The columns read below lie 22 pixels apart, one channel and its gap: 90 less five gaps of 2
    // leaves 80, or 20 for each of the four channels.
    const auto bars = canvas.draw ({ 0.0f, 0.5f, 1.0f, 2.0f }, nullptr, true, 0.0f, 2.0f);
    // The canvas height of 104 less the padding of 2 at the top and at the bottom.
    const auto channelHeight = 100;
    const int columns[] = { 10, 32, 54, 76 };
    const int heights[] = { 0, channelHeight / 2, channelHeight, channelHeight };

    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR (countInColumn (bars, columns[i], lit), heights[i], 1) << i;

    // Segments of 4 with padding 1 on a 50-pixel channel: 10 of them; 0.36 lights 4, 0.34 lights 3.
    MeterCanvas tall (20, 52);
    // The channel is 52 less two paddings of 1, and each segment takes 4 + 1 pixels, hence 50 / 5
    // = 10. The lit number is rounded, not cut off: 0.36 * 10 = 3.6 gives 4, while 3.4 gives 3.
    EXPECT_EQ (runsInColumn (tall.draw ({ 0.36f }, nullptr, true, 4.0f, 1.0f), 10, lit), 4);
    EXPECT_EQ (runsInColumn (tall.draw ({ 0.34f }, nullptr, true, 4.0f, 1.0f), 10, lit), 3);
    // Segments above the peak are still drawn, in the unlit colour: 10 less the 3 lit ones leaves
    // 7.
    EXPECT_EQ (runsInColumn (tall.draw ({ 0.34f }, nullptr, true, 4.0f, 1.0f), 10, juce::Colour (0xff222222)), 7);

    // No maxima, no marker, in either mode.
    for (const auto segment : { 0.0f, 4.0f })
    {
        // Null maxima are not the same as a maximum of 0, which does put a marker on the lowest
        // segment, as the next test shows.
        const auto img = tall.draw ({ 0.5f }, nullptr, true, segment, 1.0f);
        EXPECT_EQ (countInColumn (img, 10, juce::Colours::white), 0) << segment;
    }
}

TEST (MatrixPeakMeterDrawing, TheMaximumMarksTheSegmentAtItsRoundedIndex)
{
    // Segments of 4 with padding 1 on a 50-pixel channel: 10 of them, counted from the bottom.
    struct Case
    {
        // The index is the maximum times the ten segments, rounded and kept at 9 or below: 0.62
        // gives 6.2 and so 6, 0.04 gives 0.4 and so 0, and 2.0 ends at 9 just as 1.0 does.
        float maximum;
        int markedSegment; // -1: none
    };

    // A maximum of 0 marks the lowest segment; a full one the last (its rounded index, 10, lies
    // past the end).
    const Case cases[] = { { 0.62f, 6 }, { 0.3f, 3 }, { 0.04f, 0 }, { 1.0f, 9 }, { 2.0f, 9 }, { 0.0f, 0 } };
    MeterCanvas tall (20, 52);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.maximum);
        const float maxima[] = { c.maximum };
        // A peak of 0.2 lights segments 0 and 1. The cases with index 0 therefore put the marker
        // on a lit segment and the others on an unlit one, and white has to replace either colour.
        const auto img = tall.draw ({ 0.2f }, maxima, true, 4.0f, 1.0f);

        // The colours of the segments from the bottom up.
        juce::Array<juce::Colour> segments;
        bool inSegment = false;

        // Image rows count downwards while segments count from the bottom, so the scan runs from
        // the last row up. Read from the top, segment 6 would turn up as index 3.
        for (int y = img.getHeight() - 1; y >= 0; --y)
        {
            const auto colour = img.getPixelAt (10, y);
            // Both the black background and pixels that were not painted at all count as gaps.
            const auto isSegment = colour != juce::Colours::black && colour.getAlpha() != 0;

            // Only the first pixel met in a segment is recorded, so its lowest row stands for the
            // whole segment.
            if (isSegment && !inSegment)
                segments.add (colour);

            inSegment = isSegment;
        }

        // An index means something only if all ten segments were told apart, so a wrong number
        // ends the test here.
        ASSERT_EQ (segments.size(), 10);
        // indexOf gives -1 when no segment is white, which is the same value the table uses for
        // "none". It reports only the first match, so the count on the following line is what
        // rules out a second marker.
        EXPECT_EQ (segments.indexOf (juce::Colours::white), c.markedSegment);
        EXPECT_EQ (std::count (segments.begin(), segments.end(), juce::Colours::white), c.markedSegment < 0 ? 0 : 1);
    }
}

TEST (MatrixPeakMeterDrawing, ReferenceImageOfBarsSegmentsAndHeldMaxima)
{
    juce::Image sheet (juce::Image::ARGB, 200, 150, true);
    juce::Graphics g (sheet);
    g.fillAll (juce::Colour (0xff404040));

    // One list serves both canvases. The horizontal meter has two channels and so uses 0.8 and 0.9
    // only. Each maximum lies above the peak it belongs to, which keeps marker and bar apart in
    // the picture.
    const float maxima[] = { 0.8f, 0.9f, 0.6f };

    MeterCanvas vertical (60, 140);
    g.drawImageAt (vertical.draw ({ 0.3f, 0.7f, 0.5f }, maxima, true, 0.0f, 2.0f), 5, 5);
    g.drawImageAt (vertical.draw ({ 0.3f, 0.7f, 0.5f }, maxima, true, 4.0f, 1.0f), 70, 5);

    MeterCanvas horizontal (60, 40);
    // With vertical set to false the channels lie on their sides. As above, a segment size of 0
    // gives the solid form and a positive one the segmented form.
    g.drawImageAt (horizontal.draw ({ 0.4f, 0.75f }, maxima, false, 0.0f, 2.0f), 135, 5);
    g.drawImageAt (horizontal.draw ({ 0.4f, 0.75f }, maxima, false, 3.0f, 1.0f), 135, 55);

    MidiFileDragAndDropper dropper;
    dropper.setSize (60, 40);
    dropper.setColour (MidiFileDragAndDropper::backgroundColour, juce::Colour (0xff203040));
    dropper.setText ("Drop");
    // The hover state is set by hand, as no drag takes place, so the picture holds the highlighted
    // look.
    dropper.setHover (true);
    g.drawImageAt (statusPanelRender (dropper), 135, 105);

    expectMatchesReference (sheet, statusPanelReferenceFolder, "matrix-peak-meters", 0.002, 24, 1);
}

TEST (MatrixPeakMeterPanel, DecayFactorsFollowTheModulesBlockRate)
{
    // 300 ms at 44100 / 512 = 86.13 blocks a second is 25.84 blocks, and exp (-2 pi / 25.84) =
    // 0.7841.
    EXPECT_NEAR (MatrixPeakMeter::computeDecayFactor (300.0f, 44100.0 / 512.0), 0.7841f, 1.0e-4f);
    // A decay time of 0 and a block rate of 0 would both leave nothing to divide by. Each gives a
    // factor of 1.
    EXPECT_EQ (MatrixPeakMeter::computeDecayFactor (0.0f, 86.0), 1.0f);
    EXPECT_EQ (MatrixPeakMeter::computeDecayFactor (300.0f, 0.0), 1.0f);
    EXPECT_EQ (MatrixPeakMeter::computeDecayFactor (1.0e-30f, 86.0), 0.0f) << "no subnormal factor";

    RootChainHost mc;
    // The rate and block size are set before the tile is built, so that a block rate is there when
    // the panel turns its 300 ms into a factor.
    mc.prepareToPlay (44100.0, 512);
    FloatingTile tile (mc.controller(), nullptr,
                       juce::JSON::parse (R"({"Type": "MatrixPeakMeter", "ProcessorId": "Master Chain",
                                              "DownDecayTime": 300})"));
    auto* panel = dynamic_cast<MatrixPeakMeter*> (tile.getCurrentFloatingPanel());
    ASSERT_NE (panel, nullptr);
    ASSERT_NE (panel->getContent(), nullptr);

    // The panel puts its factors on the module's routing matrix and does not keep them to itself,
    // so they act on whatever else reads that matrix. The description names no rise time, and the
    // rise factor is 1.
    auto& matrix = mc.root().getMatrix();
    EXPECT_NEAR (matrix.getFallFactor(), 0.7841f, 1.0e-4f);
    EXPECT_EQ (matrix.getRiseFactor(), 1.0f);

    juce::StringArray ids;
    panel->listSelectableModules (ids);
    EXPECT_TRUE (ids.contains ("Master Chain"));

    // Written back, each key always.
    const auto written = panel->toDynamicObject();
    EXPECT_EQ ((double) written["DownDecayTime"], 300.0);
    EXPECT_TRUE (written.hasProperty ("ChannelIndexes"));
    EXPECT_EQ ((double) written["ShowMaxPeak"], 1.0);
}

TEST (MatrixPeakMeterPanel, ChannelListsAndHeldMaxima)
{
    RootChainHost mc;
    auto& matrix = mc.root().getMatrix();

    // Source channel 0 gets 0.2 and channel 1 gets 0.8. "[1, 0]" shows them swapped, "[5]" lies
    // past the last channel and reads that last one, 0.8, and an empty list shows both in their
    // own order. The second value for "[5]" is a filler that is not compared.
    const struct
    {
        const char* indexes;
        int numShown;
        float first, second;
    } cases[] = {
        { "[1, 0]", 2, 0.8f, 0.2f },
        { "[5]", 1, 0.8f, 0.0f },
        { "[]", 2, 0.2f, 0.8f },
    };

    for (const auto& c : cases)
    {
        // The tile lives for one turn of the loop, so its meter is gone before the next one asks
        // for channels on the same matrix.
        FloatingTile tile (
            mc.controller(), nullptr,
            juce::JSON::parse (juce::String (R"({"Type": "MatrixPeakMeter", "ProcessorId": "Master Chain",
                                                               "UseSourceChannels": true, "ChannelIndexes": )") +
                               c.indexes + "}"));
        tile.setBounds (0, 0, 40, 120);

        auto* panel = dynamic_cast<MatrixPeakMeter*> (tile.getCurrentFloatingPanel());
        ASSERT_NE (panel, nullptr);
        auto* meter = panel->getContent<MatrixPeakMeter::InternalComp>();
        ASSERT_NE (meter, nullptr);
        // This decides something for the "[5]" case only: the channel is marked as displayed under
        // the index as written, 5, although the value shown comes from channel 1.
        EXPECT_TRUE (matrix.isChannelDisplayed (c.numShown == 1 ? 5 : 0) || c.numShown == 2) << c.indexes;

        const float peaks[] = { 0.2f, 0.8f };
        // The levels go into the matrix first, and readPeaks then fetches them. Calling it by hand
        // in place of a timer makes the number of ticks below exact.
        matrix.setGainValues (peaks, true);
        meter->readPeaks();

        EXPECT_EQ (meter->getNumChannels(), c.numShown) << c.indexes;
        EXPECT_FLOAT_EQ (meter->getValue (0), c.first) << c.indexes;

        if (c.numShown > 1)
        {
            EXPECT_FLOAT_EQ (meter->getValue (1), c.second) << c.indexes;
        }

        // The maximum stays 40 ticks after it was last exceeded, then drops at once.
        const float quiet[] = { 0.0f, 0.0f };
        matrix.setGainValues (quiet, true);

        // The loop makes 39 quiet reads, 1 to holdTicks - 1, and the maximum still stands. The
        // 40th read, after the first check, takes it straight to 0 with no gradual fall.
        for (int tick = 1; tick < MatrixPeakMeter::InternalComp::holdTicks; ++tick)
            meter->readPeaks();

        EXPECT_FLOAT_EQ (meter->getMaxPeak (0), c.first) << c.indexes;
        meter->readPeaks();
        EXPECT_EQ (meter->getMaxPeak (0), 0.0f) << c.indexes;
    }

    // Every meter that went gave its channels back.
    for (int i = 0; i < 16; ++i)
        EXPECT_FALSE (matrix.isChannelDisplayed (i)) << i;
}

TEST (MatrixPeakMeterPanel, AModuleThatIsNotRoutableGivesNoContent)
{
    RootChainHost mc;
    FloatingTile tile (mc.controller(), nullptr,
                       juce::JSON::parse (R"({"Type": "MatrixPeakMeter", "ProcessorId": "NoSuchModule"})"));
    // The panel itself exists even when its module cannot be found. It is the content that is
    // null, so code using getContent() has to test for that.
    auto* panel = dynamic_cast<MatrixPeakMeter*> (tile.getCurrentFloatingPanel());
    ASSERT_NE (panel, nullptr);
    EXPECT_EQ (panel->getContent(), nullptr);
}

TEST (StatusPanels, ThePerformanceLabelReadsCpuMemoryAndVoices)
{
    // The CPU figure is cut to whole percent, not rounded: 12.9 reads 12 and 99.99 reads 99. The
    // memory is rounded to one decimal of 1024 * 1024 bytes: 3 MB and 100000 bytes is 3.095, shown
    // as 3.1.
    EXPECT_EQ (PerformanceLabelPanel::formatText (12.9f, 0.0, 0), "CPU: 12%, RAM: 0.0MB , Voices: 0");
    EXPECT_EQ (PerformanceLabelPanel::formatText (99.99f, 3.0 * 1024 * 1024 + 100000, 17),
               "CPU: 99%, RAM: 3.1MB , Voices: 17");

    RootChainHost mc;
    FloatingTile tile (mc.controller(), nullptr, juce::JSON::parse (R"({"Type": "PerformanceLabel"})"));
    auto* panel = dynamic_cast<PerformanceLabelPanel*> (tile.getCurrentFloatingPanel());
    ASSERT_NE (panel, nullptr);
    // The text is refreshed by the timer callback. The test calls it directly, so it needs no
    // running message loop and no waiting.
    panel->timerCallback();
    EXPECT_EQ (panel->getText(), "CPU: 0%, RAM: 0.0MB , Voices: 0");
    EXPECT_FALSE (panel->showTitleInPresentationMode());
}

// The RAM figure is what the samplers' pool holds.
TEST (StatusPanels, ThePerformanceLabelShowsTheSamplePoolsMemory)
{
    SamplerRig r;
    r.load (SamplerRig::mapTree ("Memory", { SamplerRig::sampleTree (r.writeSample ("memory.wav", 200000)) }));
    auto* pool = r.sampler->getSampleMap()->getSoundPool();
    ASSERT_NE (pool, nullptr);
    const auto bytes = pool->getMemoryUsage();
    // 100000 bytes is about 0.095 MB and shows as 0.1. With much less, the label would read 0.0
    // whether or not it asked the pool, and the comparison below would prove nothing.
    ASSERT_GT (bytes, 100000) << "enough to show in the label's one decimal";

    FloatingTile tile (r.mc.controller(), nullptr, juce::JSON::parse (R"({"Type": "PerformanceLabel"})"));
    auto* panel = dynamic_cast<PerformanceLabelPanel*> (tile.getCurrentFloatingPanel());
    ASSERT_NE (panel, nullptr);
    panel->timerCallback();
    // The expected text is built from the pool's own figure, so the test does not depend on how
    // many bytes the pool needs for a sample. CPU and voices are 0, as no block has been rendered.
    EXPECT_EQ (panel->getText(), PerformanceLabelPanel::formatText (0.0f, (double) bytes, 0));
}

TEST (StatusPanels, TheActivityLedTakesTheMidiInputFlagAndMatchesItsReference)
{
    RootChainHost mc;
    mc.prepareToPlay (44100.0, 64);
    FloatingTile tile (mc.controller(), nullptr, juce::JSON::parse (R"({"Type": "ActivityLed"})"));
    tile.setSize (80, 20);
    auto* led = dynamic_cast<ActivityLedPanel*> (tile.getCurrentFloatingPanel());
    ASSERT_NE (led, nullptr);

    // A note from the keyboard sets the flag in the block that plays it; one read clears it.
    mc.getKeyboardState().noteOn (1, 60, 1.0f);
    juce::AudioSampleBuffer buffer (2, 64);
    buffer.clear();
    // The host's MIDI stays empty, so the flag can only come from the note queued through the
    // keyboard state. That note has to be queued before the block is rendered.
    juce::MidiBuffer midi;
    mc.renderHostBlock (buffer, midi);

    // The first callback finds the flag set and clears it by reading, so the second finds it unset
    // and the lamp goes out. Each picture has to be taken between its own callback and the next.
    led->timerCallback();
    EXPECT_TRUE (led->isLedOn());
    const auto on = statusPanelRender (*led);
    led->timerCallback();
    EXPECT_FALSE (led->isLedOn());
    const auto off = statusPanelRender (*led);

    // "MIDI" at the left, the lamp a circle of the panel's height at the right end.
    EXPECT_EQ (on.getPixelAt (70, 10), juce::Colour (0xff008000));
    // The panel is 80 by 20, so the lamp covers x from 60 to 80 and its centre is at (70, 10).
    EXPECT_EQ (off.getPixelAt (70, 10), juce::Colours::black);

    // A path lamp from its base64 form; text that is no path draws nothing.
    juce::Path star;
    star.addStar ({ 10.0f, 10.0f }, 5, 4.0f, 10.0f);
    juce::MemoryOutputStream out;
    star.writePathToStream (out);
    // This is JUCE's own text form of a memory block, which puts the size in front of the data.
    // Ordinary base64 text is not interchangeable with it.
    const auto encoded = out.getMemoryBlock().toBase64Encoding();
    FloatingTile pathTile (mc.controller(), nullptr,
                           juce::JSON::parse (R"({"Type": "ActivityLed", "ShowMidiLabel": false, "UseMidiPath": true,
                                                 "Base64MidiPath": ")" +
                                              encoded + "\"}"));
    pathTile.setSize (20, 20);
    auto* pathLed = dynamic_cast<ActivityLedPanel*> (pathTile.getCurrentFloatingPanel());
    ASSERT_NE (pathLed, nullptr);
    EXPECT_FALSE (pathLed->getLedPath().isEmpty());
    // The description gives back the very text it was built from, so saving and loading a panel
    // leaves its path unchanged.
    EXPECT_EQ (pathLed->toDynamicObject()["Base64MidiPath"].toString(), encoded);
    // The lamp is switched on directly, with no note played for it, so the picture below shows the
    // star in its lit colour.
    pathLed->setOn (true);

    FloatingTile broken (
        mc.controller(), nullptr,
        juce::JSON::parse (R"({"Type": "ActivityLed", "UseMidiPath": true, "Base64MidiPath": "%%%"})"));
    broken.setSize (20, 20);
    EXPECT_TRUE (dynamic_cast<ActivityLedPanel*> (broken.getCurrentFloatingPanel())->getLedPath().isEmpty());

    juce::Image sheet (juce::Image::ARGB, 110, 50, true);
    juce::Graphics g (sheet);
    g.fillAll (juce::Colour (0xff303030));
    g.drawImageAt (on, 5, 5);
    g.drawImageAt (off, 5, 27);
    g.drawImageAt (statusPanelRender (*pathLed), 88, 5);
    expectMatchesReference (sheet, statusPanelReferenceFolder, "activity-led", 0.01, 24, 1);
}

TEST (StatusPanels, TheModulePeakMeterShowsTheOutputLevels)
{
    RootChainHost mc;
    ProcessorPeakMeter meter (&mc.root());
    meter.setSize (20, 60);
    // The direction follows the shape on every resize here: taller than wide gives the vertical
    // meter, wider than tall the horizontal one.
    EXPECT_EQ (meter.getMeter().getType(), VuMeter::StereoVertical);
    meter.setSize (60, 20);
    EXPECT_EQ (meter.getMeter().getType(), VuMeter::StereoHorizontal);
    // Before any reading the meter rests at -100 dB, which is also what JUCE's gainToDecibels
    // gives for silence by default.
    EXPECT_EQ (meter.getMeter().getLeftValue(), -100.0f);

    // The output gains, shown in decibels (a rise shows at once).
    mc.root().setDisplayValues ({ 0.1f, 0.5f, 0.2f, 0.25f });
    meter.timerCallback();
    EXPECT_NEAR (meter.getMeter().getLeftValue(), juce::Decibels::gainToDecibels (0.5f), 1.0e-4);
    EXPECT_NEAR (meter.getMeter().getRightValue(), juce::Decibels::gainToDecibels (0.25f), 1.0e-4);
}

TEST (StatusPanels, ThePanicButtonResetsTheEffectsOfEverySoundGenerator)
{
    // An effect that only counts how often it is cleared. It claims to have a tail, so the chain
    // under test holds something that could ring on.
    struct Reverb final : public MasterEffectProcessor
    {
        explicit Reverb (ModuleHost* mc) : MasterEffectProcessor (mc, "Reverb") { completeModulationChains(); }

        juce::Identifier getType() const override { return "TestReverb"; }
        juce::String getDescription() const override { return "test"; }
        float getAttribute (int) const override { return 0.0f; }
        bool hasTail() const override { return true; }
        void processEffectRange (juce::AudioSampleBuffer&, int, int) override {}
        void clearState() override { ++resets; }

        int resets = 0;

    protected:
        void applyAttribute (int, float) override {}
    };

    RootChainHost mc;
    // The chain is handed the effect and the test does not delete it. The pointer kept here is
    // only for reading the counter while the host is alive.
    auto* reverb = new Reverb (mc.host());
    mc.root().getEffectChain()->getHandler()->add (reverb, nullptr);

    VoiceCpuBpmComponent strip (mc.controller());
    // triggerClick posts the click and returns, so nothing has been reset yet. The message loop
    // has to run until the counter moves, and the exact count of 1 then shows that one click
    // clears the effect once.
    strip.getPanicButton().triggerClick();
    ASSERT_TRUE (pumpUntil ([reverb] { return reverb->resets > 0; }));
    EXPECT_EQ (reverb->resets, 1);
    EXPECT_FALSE (mc.root().getEffectChain()->isTailing()) << "no tail rings on after a panic";
}

TEST (StatusPanels, TheStripShowsVoicesTempoCpuAndMidiAndMatchesItsReference)
{
    RootChainHost mc;
    VoiceCpuBpmComponent strip (mc.controller());
    strip.setSize (110, 28);
    strip.setOpaque (true);

    strip.timerCallback();
    EXPECT_EQ (strip.getVoiceLabel().getText(), "0");
    EXPECT_EQ (strip.getBpmLabel().getText(), "120");
    // Taken before any block is rendered, so its CPU figure does not vary and can stay in the
    // picture. The tempo of 120 is what the strip shows with no transport given.
    const auto quiet = statusPanelRender (strip);

    mc.prepareToPlay (44100.0, 64);
    mc.getKeyboardState().noteOn (1, 60, 1.0f);
    juce::AudioSampleBuffer buffer (2, 64);
    buffer.clear();
    juce::MidiBuffer midi;
    mc.renderHostBlock (buffer, midi);

    strip.timerCallback();
    auto lit = statusPanelRender (strip);

    // The figure is the block's own render time, which the machine's load decides: the picture
    // leaves it out.
    {
        // The inner block ends the drawing on the picture before it is copied to the sheet.
        juce::Graphics covered (lit);
        covered.setColour (juce::Colours::black);
        covered.fillRect (strip.getCpuMeter().getBounds());
    }
    // Reading the flag clears it, and the strip's callback has already done so. Displays on the
    // same host compete for this one flag: whichever reads first shows the note.
    EXPECT_FALSE (takeMidiInputFlagOf (*mc.controller())) << "the strip took the flag";

    strip.setPendingMessage ("Loading samples");
    const auto message = statusPanelRender (strip);
    strip.setPendingMessage ({});

    juce::Image sheet (juce::Image::ARGB, 120, 100, true);
    juce::Graphics g (sheet);
    g.fillAll (juce::Colour (0xff303030));
    g.drawImageAt (quiet, 5, 5);
    g.drawImageAt (lit, 5, 36);
    g.drawImageAt (message, 5, 67);
    expectMatchesReference (sheet, statusPanelReferenceFolder, "voice-cpu-bpm-strip", 0.02, 24, 1);
}

} // namespace vezu::test
