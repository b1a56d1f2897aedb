// Waveform displays: the path a display builds from its broadcaster's table, the updater that
// delivers new tables, ring buffers driven by a broadcaster, the "Waveform" panel and the
// drawing against a reference image.

#include "support/TestPaths.h"
#include "modules/synths/WavetableSynth.h"
#include "support/ModuleHostFixtures.h"
#include "support/MessageLoop.h"
#include "support/ReferenceImages.h"
#include "ui/complexdata/WaveformComponent.h"
#include "ui/floatingtiles/FloatingTile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vezu
{
namespace
{

const juce::File waveformComponentReferenceFolder = juce::File (VEZU_TEST_DATA_DIR).getChildFile ("complexdata");

/** A module whose tables the test sets. */
class ShapeSource final : public Processor, public WaveformBroadcaster
{
public:
    // The one constructor argument is the host; id and voice count are fixed, so a test can own
    // several sources that differ in their tables alone.
    explicit ShapeSource (ModuleHost* mc) : Processor (mc, "Shape", 1) {}

    juce::Identifier getType() const override { return "TestShape"; }
    juce::String getDescription() const override { return "test"; }
    float getAttribute (int) const override { return 0.0f; }
    float getDefaultValue (int) const override { return 0.0f; }
    Processor* getChildProcessor (int) override { return nullptr; }
    const Processor* getChildProcessor (int) const override { return nullptr; }
    int getNumChildProcessors() const override { return 0; }

    // Matches the size of the tables array below, so the valid display indices are 0 and 1.
    int getNumWaveformDisplays() const override { return 2; }

    // Hands out a pointer into the vector, not a copy. Assigning or resizing a table can move its
    // storage, so a pointer fetched earlier must not be used after a test changes the table. An
    // index outside 0 to 1 is clamped to the nearer table.
    void getWaveformTableValues (int index, const float*& data, int& numValues, float& normalisation) override
    {
        auto& t = tables[(size_t) juce::jlimit (0, 1, index)];
        // An empty table is reported as null with a count of 0, which is the input behind the
        // "empty table" case below.
        data = t.empty() ? nullptr : t.data();
        numValues = (int) t.size();
        normalisation = norm;
    }

    std::array<std::vector<float>, 2> tables;
    // Shared by both tables; a test that changes it affects displays of either index.
    float norm = 1.0f;

protected:
    void applyAttribute (int, float) override {}
};

/** The y values of the line points between the first and the last (the centre line). */
std::vector<float> innerYs (const juce::Path& p)
{
    std::vector<float> ys;
    juce::Path::Iterator it (p);

    // The opening point of the path is a startNewSubPath element, so filtering for lineTo already
    // leaves it out.
    while (it.next())
        if (it.elementType == juce::Path::Iterator::lineTo)
            ys.push_back (it.y1);

    // The final lineTo is the return to the centre line. The guard matters for blank displays:
    // their path has no elements, and pop_back() on an empty vector is undefined.
    if (!ys.empty())
        ys.pop_back();

    return ys;
}

struct WaveformDisplays : public ::testing::Test
{
    // Declared before the source, which is built from its host. Members are destroyed in reverse
    // order, so the source is gone before the host it refers to.
    test::BareModuleHost mc;
    ShapeSource source{ mc.host() };
};

TEST_F (WaveformDisplays, TablesBecomePathsAcrossTheWidth)
{
    // Height 10: the centre is 5 and a value of 1 reaches 5 - 4 = 1.
    struct Case
    {
        const char* name;
        std::vector<float> values;
        // With 8 columns on 4 values, column 1 falls on index 0.5. Interpolated, 0 and 1 give 0.5
        // and y = 5 - 4 * 0.5 = 3; without interpolation the index truncates to 0 and y stays 5.
        bool interpolate;
        bool blank;
        float norm;
        // The transform runs before the normalisation. In the case that has both, 1.0 becomes 2 *
        // 1 - 1 = 1, then 1 * 0.5 = 0.5, so y = 3. The other order would give 2 * 0.5 - 1 = 0 and
        // y = 5.
        std::function<float (float)> transform;
        std::vector<float> ys; // empty: no path at all
    };

    // The wrap in the first case shows in column 7: index 3.5 lies between -1 and the first value
    // 0, giving -0.5 and y = 7. The out-of-range case has 8 values for 8 columns, so each column
    // tests one value: the finite 2.0 would land at 5 - 8 = -3 and is held at 0, while NaN falls
    // back to the centre, 5.
    const Case cases[] = {
        { "interpolated, the last column wraps to the first value",
          { 0.0f, 1.0f, 0.0f, -1.0f },
          true,
          false,
          1.0f,
          {},
          { 5.0f, 3.0f, 1.0f, 3.0f, 5.0f, 7.0f, 9.0f, 7.0f } },
        { "steps take the value at the truncated index",
          { 0.0f, 1.0f, 0.0f, -1.0f },
          false,
          false,
          1.0f,
          {},
          { 5.0f, 5.0f, 1.0f, 1.0f, 5.0f, 5.0f, 9.0f, 9.0f } },
        { "normalisation and the value transform",
          { 0.5f, 1.0f, 0.5f, 0.0f },
          false,
          false,
          0.5f,
          [] (float v) { return 2.0f * v - 1.0f; },
          { 5.0f, 5.0f, 3.0f, 3.0f, 5.0f, 5.0f, 7.0f, 7.0f } },
        // Ring buffer values come straight from a signal: the path stays in the area (a point
        // at y = 1e30 crashed JUCE's path filling).
        { "values past the area, infinities and NaN stay in it",
          { 1.0e30f, -1.0e30f, std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
            std::numeric_limits<float>::quiet_NaN(), 3.0e38f, 0.0f, 2.0f },
          false,
          false,
          1.0f,
          {},
          { 0.0f, 10.0f, 0.0f, 10.0f, 5.0f, 0.0f, 5.0f, 0.0f } },
        { "a blank display draws nothing", { 0.0f, 1.0f }, true, true, 1.0f, {}, {} },
        { "an empty table draws nothing", {}, true, false, 1.0f, {}, {} },
    };

    for (const auto& c : cases)
    {
        // The source is shared by all cases, so each one sets the table, the normalisation, the
        // interpolation and the transform again. An empty transform clears the one left by the
        // case before.
        source.tables[0] = c.values;
        source.norm = c.norm;
        source.setWaveformInterpolation (c.interpolate);
        source.setWaveformValueTransform (c.transform);

        WaveformComponent display (&source, 0);
        display.setBlank (c.blank);
        // The width of 8 fixes the number of columns, and with it the length of the expected
        // lists.
        display.setBounds (0, 0, 8, 10);

        const auto ys = innerYs (display.getPath());

        // An empty expectation means no path at all, not merely no inner points. The case ends
        // here because an empty path has no edges to compare.
        if (c.ys.empty())
        {
            EXPECT_TRUE (display.getPath().isEmpty()) << c.name;
            continue;
        }

        // An assertion rather than an expectation, because the loop below indexes both vectors
        // with the same counter.
        ASSERT_EQ (ys.size(), c.ys.size()) << c.name;
        for (size_t i = 0; i < ys.size(); ++i)
            EXPECT_NEAR (ys[i], c.ys[i], 1.0e-4f) << c.name << ", column " << i;

        // The outline starts and ends on the centre line at both edges.
        const auto bounds = display.getPath().getBounds();
        EXPECT_EQ (bounds.getX(), 0.0f) << c.name;
        EXPECT_EQ (bounds.getRight(), 8.0f) << c.name;
    }
}

TEST_F (WaveformDisplays, ADisplayOfAModuleWithoutTablesStaysEmpty)
{
    // Derives from Processor but not from WaveformBroadcaster. The display accepts it and is left
    // with a null broadcaster, so its path stays empty even after it has been given a size.
    class Plain final : public Processor
    {
    public:
        explicit Plain (ModuleHost* h) : Processor (h, "Plain", 1) {}
        juce::Identifier getType() const override { return "Plain"; }
        juce::String getDescription() const override { return {}; }
        float getAttribute (int) const override { return 0.0f; }
        float getDefaultValue (int) const override { return 0.0f; }
        Processor* getChildProcessor (int) override { return nullptr; }
        const Processor* getChildProcessor (int) const override { return nullptr; }
        int getNumChildProcessors() const override { return 0; }

    protected:
        void applyAttribute (int, float) override {}
    } plain (mc.host());

    WaveformComponent display (&plain, 0);
    display.setBounds (0, 0, 50, 20);
    EXPECT_TRUE (display.getPath().isEmpty());
    EXPECT_EQ (display.getBroadcaster(), nullptr);
}

TEST_F (WaveformDisplays, TheUpdaterDeliversEachTableToTheDisplaysOfItsIndex)
{
    // Constant tables make the expected paths flat: 1 gives y = 5 - 4 = 1 in all four columns, and
    // -1 gives y = 9. The two displays therefore cannot be mistaken for each other.
    source.tables[0] = { 1.0f, 1.0f };
    source.tables[1] = { -1.0f, -1.0f };

    // Held by pointer so that it can be destroyed in the middle of the test, while the second
    // display stays registered.
    auto first = std::make_unique<WaveformComponent> (&source, 0);
    WaveformComponent second (&source, 1);
    first->setBounds (0, 0, 4, 10);
    second.setBounds (0, 0, 4, 10);
    // Constructing the displays was enough to register them and start the updater; nothing here
    // calls addWaveformListener() before this point.
    EXPECT_EQ (source.getNumWaveformListeners(), 2);
    EXPECT_TRUE (source.isWaveformUpdaterRunning());
    EXPECT_EQ (innerYs (first->getPath()), std::vector<float> (4, 1.0f));
    EXPECT_EQ (innerYs (second.getPath()), std::vector<float> (4, 9.0f));

    // The module swaps its tables; a display that registers twice is kept once.
    source.tables[0] = { 0.0f, 0.0f, 0.0f };
    // A single value fills the whole width: 0.5 gives y = 5 - 2 = 3 in all four columns. The other
    // table now has three values, so the new lengths must arrive as well as the new contents.
    source.tables[1] = { 0.5f };
    source.addWaveformListener (&second);
    EXPECT_EQ (source.getNumWaveformListeners(), 2);

    source.triggerWaveformUpdate();
    // The new tables arrive through the message loop, so the test pumps it until the first display
    // has changed. The second is then compared without further pumping, which requires one update
    // to serve both indices.
    EXPECT_TRUE (test::pumpUntil ([&] { return innerYs (first->getPath()) == std::vector<float> (4, 5.0f); }));
    EXPECT_EQ (innerYs (second.getPath()), std::vector<float> (4, 3.0f));

    // Destroying a display must take it off the broadcaster's list, or the next update would call
    // into a dead object.
    first.reset();
    EXPECT_EQ (source.getNumWaveformListeners(), 1);

    // Suspended, the updater keeps its interval and resumes with it.
    source.suspendStateChanged (true);
    EXPECT_FALSE (source.isWaveformUpdaterRunning());
    source.suspendStateChanged (false);
    EXPECT_TRUE (source.isWaveformUpdaterRunning());

    // Removal has to act on both ends: the list loses the display, and the display drops its
    // pointer to the broadcaster.
    source.removeWaveformListener (&second);
    EXPECT_EQ (second.getBroadcaster(), nullptr);
    EXPECT_EQ (source.getNumWaveformListeners(), 0);
}

TEST_F (WaveformDisplays, ADisplayOutlivingItsModuleForgetsIt)
{
    auto owned = std::make_unique<ShapeSource> (mc.host());
    owned->tables[0] = { 1.0f };
    WaveformComponent display (owned.get(), 0);
    ASSERT_EQ (display.getBroadcaster(), owned.get());

    owned.reset();
    EXPECT_EQ (display.getBroadcaster(), nullptr);
    // Sizing the display after the module has gone gives it an area to draw in. The path must
    // still be empty, since there is no table left to read.
    display.setBounds (0, 0, 10, 10);
    EXPECT_TRUE (display.getPath().isEmpty());
}

TEST_F (WaveformDisplays, ARingBufferDrivenByABroadcasterHolds128SamplesOfOneChannel)
{
    SimpleRingBuffer::Ptr rb (new SimpleRingBuffer());
    // Sized to 2 channels of 4096 before connecting, so the checks below show that connecting
    // alone reshapes the buffer to 1 by 128.
    rb->setRingBufferSize (2, 4096);
    source.connectWaveformUpdaterToData (rb.get(), true);
    EXPECT_EQ (rb->getNumSamples(), 128);
    EXPECT_EQ (rb->getNumChannels(), 1);

    // While connected, requested sizes are overruled, whether larger than 128 or zero.
    for (auto [channels, samples] : { std::pair (2, 4096), std::pair (1, 512), std::pair (0, 0) })
    {
        rb->setRingBufferSize (channels, samples);
        EXPECT_EQ (rb->getNumSamples(), 128) << samples;
        EXPECT_EQ (rb->getNumChannels(), 1) << channels;
    }

    auto props = rb->getPropertyObject();
    ASSERT_NE (props, nullptr);
    // validateInt() takes its value by reference and corrects it in place: 4096 becomes 128 and 2
    // channels become 1. For an id it does not handle it returns true and leaves the value alone,
    // so 5 stays 5.
    int length = 4096, numChannels = 2, wanted = 128;
    int one = 1, other = 5;
    EXPECT_TRUE (props->validateInt ("BufferLength", length)) << "true when the value had to change";
    EXPECT_TRUE (props->validateInt ("NumChannels", numChannels));
    EXPECT_FALSE (props->validateInt ("BufferLength", wanted));
    EXPECT_FALSE (props->validateInt ("NumChannels", one));
    EXPECT_TRUE (props->validateInt ("Other", other)) << "and for any other id";
    EXPECT_EQ (other, 5);
    EXPECT_EQ (length, 128);
    EXPECT_EQ (numChannels, 1);

    // A table of 128 values is copied into the read copy; any other length leaves it alone.
    juce::AudioSampleBuffer readCopy (1, 128);
    readCopy.clear();
    // The 64 values are all 0.5, so even a partial copy would raise the magnitude above 0.
    source.tables[0].assign (64, 0.5f);
    props->transformReadBuffer (readCopy);
    EXPECT_EQ (readCopy.getMagnitude (0, 128), 0.0f);

    source.tables[0].resize (128);
    for (int i = 0; i < 128; ++i)
        source.tables[0][(size_t) i] = std::sin (juce::MathConstants<float>::twoPi * (float) i / 128.0f);

    props->transformReadBuffer (readCopy);
    // JUCE treats a buffer flagged as cleared as silent, for instance in getMagnitude(). The copy
    // has to reset the flag as well as write the samples.
    EXPECT_FALSE (readCopy.hasBeenCleared());
    for (int i = 0; i < 128; i += 17)
        EXPECT_EQ (readCopy.getSample (0, i), source.tables[0][(size_t) i]) << i;

    // The outline fills the target: values 1 and -1 reach its top and bottom.
    const auto target = juce::Rectangle<float> (10.0f, 20.0f, 200.0f, 100.0f);
    // The sine peaks at index 128 / 4 = 32 and bottoms out at 96. With the value range -1 to 1
    // those points map to y = 20 and y = 20 + 100 = 120.
    const auto path = props->createPath ({ 0, 128 }, { -1.0f, 1.0f }, target, 0.0);
    EXPECT_NEAR (path.getBounds().getX(), target.getX(), 1.0e-3f);
    EXPECT_NEAR (path.getBounds().getRight(), target.getRight(), 1.0e-3f);
    EXPECT_NEAR (path.getBounds().getY(), target.getY(), 1.0e-3f);
    EXPECT_NEAR (path.getBounds().getBottom(), target.getBottom(), 1.0e-3f);

    // Content events mark the tables changed; display positions do not.
    source.takeWaveformUpdate();
    rb->getUpdater().postComplexDataEvent (ComplexDataUIUpdaterBase::EventType::DisplayPosition, 0.5,
                                           juce::sendNotificationSync, true);
    EXPECT_FALSE (source.takeWaveformUpdate());
    rb->getUpdater().sendContentChange (juce::sendNotificationSync, 0);
    EXPECT_TRUE (source.takeWaveformUpdate());

    // After disconnecting, the same content change that marked an update a moment ago must leave
    // nothing to take. The notifications are synchronous, so no message loop is needed in between.
    source.connectWaveformUpdaterToData (rb.get(), false);
    rb->getUpdater().sendContentChange (juce::sendNotificationSync, 0);
    EXPECT_FALSE (source.takeWaveformUpdate());
    // Connecting to no buffer has to be accepted; the test passes if the call returns.
    source.connectWaveformUpdaterToData (nullptr, true);
}

TEST (WaveformIcons, TheBasicShapesAreNamedAsTheyAreAskedFor)
{
    WaveformComponent::BasicWaveformIcons icons;
    const struct
    {
        const char* name;
        juce::Rectangle<float> bounds;
    } cases[] = {
        { "sine", { 165.0f, 327.362f, 40.0f, 30.0f } },  { "triangle", { 160.0f, 357.362f, 40.0f, 30.0f } },
        { "saw", { 165.0f, 392.362f, 40.0f, 30.0f } },   { "square", { 165.0f, 432.362f, 40.0f, 30.0f } },
        { "noise", { 220.0f, 407.362f, 40.0f, 30.0f } },
    };

    for (const auto& c : cases)
    {
        const auto p = icons.createPath (c.name);
        // The factory and the static getter must return identical paths, so the bounds checked
        // below hold for both.
        EXPECT_EQ (p.toString(), WaveformComponent::getBasicWaveformPath (c.name).toString()) << c.name;
        EXPECT_NEAR (p.getBounds().getX(), c.bounds.getX(), 0.01f) << c.name;
        EXPECT_NEAR (p.getBounds().getY(), c.bounds.getY(), 0.5f) << c.name;
        EXPECT_NEAR (p.getBounds().getWidth(), c.bounds.getWidth(), 0.01f) << c.name;
        EXPECT_NEAR (p.getBounds().getHeight(), c.bounds.getHeight(), 0.5f) << c.name;
        EXPECT_TRUE (p.isUsingNonZeroWinding()) << c.name;
    }

    // An unknown name gives an empty path from both functions, so a caller can test for isEmpty().
    EXPECT_TRUE (icons.createPath ("pulse").isEmpty());
    EXPECT_TRUE (WaveformComponent::getBasicWaveformPath ("pulse").isEmpty());
    // StringArray compares element by element, so the order of the ids is fixed here too.
    EXPECT_EQ (icons.getIdList(), juce::StringArray ({ "sine", "triangle", "saw", "square", "noise" }));
}

TEST (WaveformPanel, ShowsTheFirstTableOfTheChosenWavetableSynthInThePanelColours)
{
    test::RootChainHost mc;
    // The test hands the synth to the chain's handler and does not delete it; the pointer is kept
    // for comparing with the display's broadcaster.
    auto* synth = new WavetableSynth (mc.host(), "Wavetable", 2);
    mc.root().getHandler()->add (synth, nullptr);

    // Built after the synth has joined the chain, because the JSON refers to it by the id
    // "Wavetable". Its index of -1 must end up as display index 0.
    auto tile = std::make_unique<FloatingTile> (
        mc.controller(), nullptr,
        juce::JSON::parse (R"({"Type": "Waveform", "ProcessorId": "Wavetable", "Index": -1})"));
    tile->setSize (300, 200);

    auto* panel = dynamic_cast<WaveformComponent::Panel*> (tile->getCurrentFloatingPanel());
    ASSERT_NE (panel, nullptr);

    juce::StringArray modules;
    panel->listSelectableModules (modules);
    EXPECT_EQ (modules, juce::StringArray ("Wavetable"));

    auto* display = panel->getDisplay();
    ASSERT_NE (display, nullptr);
    EXPECT_EQ (display->getWaveformDisplayIndex(), 0);
    EXPECT_EQ (display->getBroadcaster(), synth);
    // The background is fully transparent, so the display must not claim to be opaque: JUCE does
    // not paint what lies behind an opaque component. The line colour is white at alpha 0x80,
    // about half.
    EXPECT_EQ (display->findColour (RingBufferComponentBase::bgColour), juce::Colours::transparentBlack);
    EXPECT_EQ (display->findColour (RingBufferComponentBase::fillColour), juce::Colours::white);
    EXPECT_EQ (display->findColour (RingBufferComponentBase::lineColour), juce::Colour (0x80ffffffu));
    EXPECT_FALSE (display->isOpaque());
}

TEST_F (WaveformDisplays, DrawsTheFilledShapeOverItsBackground)
{
    // One full sine cycle of 128 values is spread over 160 columns, so a column advances 128 / 160
    // = 0.8 of a value.
    source.tables[0].resize (128);
    for (int i = 0; i < 128; ++i)
        source.tables[0][(size_t) i] = std::sin (juce::MathConstants<float>::twoPi * (float) i / 128.0f);

    WaveformComponent display (&source, 0);
    display.setColour (RingBufferComponentBase::bgColour, juce::Colour (0xff202428));
    // The fill has alpha 0xc0, so the background shows through the shape and both colours affect
    // the compared pixels.
    display.setColour (RingBufferComponentBase::fillColour, juce::Colour (0xc07fc4e8));
    display.setBounds (0, 0, 160, 60);

    auto img = vezu::test::renderComponent (display);

    test::expectMatchesReference (img, waveformComponentReferenceFolder, "waveform-sine", 0.002, 24, 1);
}

} // namespace
} // namespace vezu
