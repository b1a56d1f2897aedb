// The ring-buffer displays: the goniometer's geometry and dot history, the grids, the displays
// a property type asks for, the modulation plotter's property object and drawing, paints that
// meet a locked buffer, and reference images of filled buffers.

#include "support/TestPaths.h"
#include "radedodade/nodes/analyse/AnalyserHelpers.h"
#include "runtime/containers/ComplexDataTypes.h"
#include "support/ReferenceImages.h"
#include "support/HeldLock.h"
#include "ui/complexdata/AnalyserDisplays.h"
#include "ui/complexdata/ComplexDataEditors.h"
#include "ui/complexdata/ModPlotter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace vezu
{
namespace
{

// Gives ring buffers a property type by its id, fills them with known signals and checks the
// displays on them through geometry, pixels or reference images. Most tests call makeBuffer, then
// fill, and either take a component from displayFor or attach a plotter themselves. The buffer
// needs its type and size before fill, which reads the channel and sample counts from it. A
// spectrum also needs its display before fill, because the refresh at the end of fill runs the
// transform only while a display holds the buffer.
const juce::File analyserDisplayReferenceFolder = juce::File (VEZU_TEST_DATA_DIR).getChildFile ("complexdata");

// Returns an empty buffer of the given type and size at 44100 Hz. The property types are
// registered on every call, so a test can run alone or in any order, and before the type id is
// set, so that refreshPropertyObject can find the type.
SimpleRingBuffer::Ptr makeBuffer (int type, int numChannels, int numSamples)
{
    radedodade::analyse::Helpers::registerPropertyObjectTypes();
    ModPlotter::registerPropertyObjectType();

    SimpleRingBuffer::Ptr rb = new SimpleRingBuffer();
    rb->setSamplerate (44100.0);
    rb->setPropertyTypeId (type);
    rb->refreshPropertyObject();
    // Comes last because the type's property object can size the buffer itself: a new buffer of
    // type 1000 gets 65536 samples from refreshPropertyObject. Set earlier, the requested size
    // could be overwritten.
    rb->setRingBufferSize (numChannels, numSamples);
    return rb;
}

/** Writes the channels' samples f (channel, index) and refreshes the read copy as the updater
    would (with the transform, as a display holds the buffer too). */
template <typename F> void fill (SimpleRingBuffer& rb, F f)
{
    // The block has exactly the buffer's size, so one write from position 0 covers it. The
    // constructor leaves the samples undefined, which is why the loops below set each of them.
    juce::AudioSampleBuffer b (rb.getNumChannels(), rb.getNumSamples());

    for (int c = 0; c < b.getNumChannels(); ++c)
        for (int i = 0; i < b.getNumSamples(); ++i)
            b.setSample (c, i, f (c, i));

    rb.write (b, 0);
    rb.onComplexDataEvent (ComplexDataUIUpdaterBase::EventType::DisplayPosition, 0.0);
}

// The background shows wherever the component leaves pixels alone. Tests that must tell "painted
// nothing" from "painted black" pass a colour that the displays do not use.
juce::Image analyserDisplaySnapshot (juce::Component& c, juce::Colour background = juce::Colours::black)
{
    return vezu::test::renderComponent (c, background);
}

// Asks the factory for the buffer's display, checks that it is a T and gives it its default size.
// A wrong type is reported with EXPECT, since ASSERT returns without a value and does not compile
// in a function that has to return one.
template <typename T> std::unique_ptr<T> displayFor (SimpleRingBuffer& rb)
{
    std::unique_ptr<juce::Component> c (ComplexDataEditors::createEditorFor (&rb));
    auto* typed = dynamic_cast<T*> (c.get());
    EXPECT_NE (typed, nullptr);

    // A new component has no size and so nothing to paint. Displays that define their bounds get
    // them here, and a test may still call setSize afterwards, as the goniometer test does.
    if (auto* sized = dynamic_cast<ComponentWithDefinedSize*> (c.get()))
        c->setBounds (sized->getFixedBounds());

    // Ownership moves from the base pointer to the typed one. Without the release both would
    // delete the same component.
    c.release();
    return std::unique_ptr<T> (typed);
}

TEST (AnalyserDisplays, TheGoniometerPlacesPairsInTheCentredSquare)
{
    // The side is the shorter edge, and the rest is split evenly: 300 × 200 gives a side of 200 at
    // x = (300 - 200) / 2 = 50, and 100 × 180 gives a side of 100 at y = (180 - 100) / 2 = 40.
    EXPECT_EQ (GoniometerBase::getSquare ({ 0, 0, 300, 200 }), juce::Rectangle<float> (50, 0, 200, 200));
    EXPECT_EQ (GoniometerBase::getSquare ({ 0, 0, 100, 180 }), juce::Rectangle<float> (0, 40, 100, 100));

    // A sample pair and the point expected for it in a square of side 200, whose centre is (100,
    // 100). The points count from the square's corner, not from the display's.
    struct Case
    {
        float left, right, x, y;
    };

    // Equal channels on the vertical centre line, opposite ones on the horizontal one; the
    // square root widens a quarter to a half.
    const Case cases[] = { { 1.0f, 1.0f, 100.0f, 0.0f },    { 1.0f, -1.0f, 0.0f, 100.0f },
                           { -1.0f, 1.0f, 200.0f, 100.0f }, { -1.0f, -1.0f, 100.0f, 200.0f },
                           { 0.0f, 0.0f, 100.0f, 100.0f },  { 0.25f, 0.25f, 100.0f, 50.0f } };

    for (const auto& c : cases)
    {
        const auto p = GoniometerBase::getPointForSamplePair (c.left, c.right, 200.0f);
        EXPECT_FLOAT_EQ (p.x, c.x) << c.left << " " << c.right;
        EXPECT_FLOAT_EQ (p.y, c.y) << c.left << " " << c.right;
    }

    // In a 300 × 200 display both channels at 1 put every dot at the top centre.
    auto rb = makeBuffer (3003, 2, 512);
    // A constant signal gives the same dot for any pair, so the check does not depend on which
    // samples the display picks.
    fill (*rb, [] (int, int) { return 1.0f; });
    auto gon = displayFor<radedodade::analyse::ui::simple_gon_display> (*rb);
    gon->setSize (300, 200);

    // Each paint stores one shape in a ring of six. Seven paints go once past the end, so the
    // newest index is 7 % 6 = 1, which an index that never wrapped would miss.
    for (int paint = 1; paint <= 7; ++paint)
        analyserDisplaySnapshot (*gon);

    EXPECT_EQ (gon->getNewestIndex(), 7 % 6);
    const auto& dots = gon->getShape (gon->getNewestIndex());
    // Has to be an ASSERT on the count: over an empty list the loop below would pass without
    // checking a dot.
    ASSERT_EQ (dots.getNumRectangles(), 128);

    // The pair (1, 1) lies at (100, 0) in the square, and the square starts 50 pixels into the 300
    // pixel wide display, hence x = 150. Each dot is 2 × 2 pixels.
    for (const auto& r : dots)
        EXPECT_EQ (r, juce::Rectangle<float> (150, 0, 2, 2));
}

TEST (AnalyserDisplays, TheGridsSitAtTheirFrequenciesAndChannelMiddles)
{
    std::vector<float> xs;

    const auto fftGrid = FFTDisplayBase::createGrid (505.0f, 120.0f);

    // Each grid line ends in one lineTo, so collecting those end points gives one x per line. The
    // starts of the sub-paths are skipped and would otherwise count each line twice.
    for (juce::Path::Iterator it (fftGrid); it.next();)
        if (it.elementType == juce::Path::Iterator::lineTo)
            xs.push_back (it.x1);

    ASSERT_EQ (xs.size(), 3u);
    // The values fit a logarithmic axis from 20 Hz to 20 kHz with a margin of 2.5 pixels on both
    // sides. For 100 Hz that is log (5) / log (1000) * 500 + 2.5 = 119.0, for 1 kHz 285.7 and for
    // 10 kHz 452.3.
    EXPECT_NEAR (xs[0], 119.0f, 0.5f);
    EXPECT_NEAR (xs[1], 285.0f, 1.0f);
    EXPECT_NEAR (xs[2], 452.0f, 0.5f);
    EXPECT_EQ (FFTDisplayBase::createGrid (505.0f, 120.0f).getBounds().getHeight(), 120.0f);

    std::vector<float> ys;

    const auto oscGrid = OscilloscopeBase::createGrid (100.0f, 100.0f);

    for (juce::Path::Iterator it (oscGrid); it.next();)
        if (it.elementType == juce::Path::Iterator::lineTo)
            ys.push_back (it.y1);

    // For a height of 100 these are the middle of the whole area, then the middles of its upper
    // and lower halves, where two channels would lie. The vectors are compared element by element,
    // so the drawing order counts too.
    EXPECT_EQ (ys, (std::vector<float>{ 50.0f, 25.0f, 75.0f }));
}

// A display may put frequencies on an axis of its own (the equaliser's overlay uses its graph's):
// the curve's bins and the grid's lines move with the function, and an empty one restores the
// spectrum's axis.
TEST (AnalyserDisplays, AReplacedFrequencyAxisMovesTheSpectrumAndItsGrid)
{
    auto buffer = makeBuffer (3001, 1, 8192);
    // Set before the fill, because the refresh inside fill is what makes the spectrum from the
    // samples.
    buffer->setProperty ("Decay", 0.0);
    auto display = displayFor<radedodade::analyse::ui::simple_fft_display> (*buffer);
    fill (*buffer, [] (int, int i)
          { return 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * 1000.0 * i / 44100.0); });

    const float w = (float) display->getWidth();

    // f is the axis to install, and an empty one stands for the display's own. The three x values
    // are where 100 Hz, 1 kHz and 10 kHz should land. They stay 0 for the own axis, whose
    // positions come from getXForFrequency instead.
    struct AxisCase
    {
        const char* name;
        FFTDisplayBase::FrequencyToXFunction f;
        float x100, x1k, x10k;
    };

    // The own axis (20 Hz to 20 kHz), a linear one, and a logarithmic one from 50 Hz to 10 kHz.
    const auto narrow = [w] (float f) { return std::log (f / 50.0f) / std::log (200.0f) * (w - 5.0f) + 2.5f; };
    // With the display's width of 512 the linear axis puts the three frequencies at 2.56, 25.6 and
    // 256, and the narrower one at about 68.8, 289.2 and 509.5. The axes lie far enough apart that
    // a position from the wrong one fails.
    const AxisCase cases[] = {
        { "own axis", {}, 0.0f, 0.0f, 0.0f },
        { "linear", [w] (float f) { return w * f / 20000.0f; }, w / 200.0f, w / 20.0f, w / 2.0f },
        { "narrower", narrow, narrow (100.0f), narrow (1000.0f), w - 2.5f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        display->setFrequencyToXFunction (c.f);
        const auto expected = [&] (float f, float x)
        { return c.f ? x : radedodade::analyse::Helpers::FFT::getXForFrequency (f, w); };

        // The loudest point of the curve is the sine's frequency on the axis.
        juce::Point<float> top (0.0f, 1.0e6f);
        // y grows downwards, so the loudest point is the one with the smallest y, and the start
        // value of 1e6 lies below whatever the curve contains.
        const auto spectrum = display->createSpectrumPath();
        for (juce::Path::Iterator it (spectrum); it.next();)
        {
            const bool line = it.elementType == juce::Path::Iterator::lineTo;
            const bool cubic = it.elementType == juce::Path::Iterator::cubicTo;
            // A cubic segment ends at its third point. The first two are control points, which
            // need not lie on the curve and could fake a peak.
            const auto end = cubic ? juce::Point<float> (it.x3, it.y3) : juce::Point<float> (it.x1, it.y1);

            if ((line || cubic) && end.y < top.y)
                top = end;
        }
        EXPECT_NEAR (top.x, expected (1000.0f, c.x1k), 3.0f);

        std::vector<float> xs;
        // createGrid knows nothing of the display, so the function is read back from it. This also
        // checks that the getter returns what was set, including an empty function for the own
        // axis.
        const auto grid = FFTDisplayBase::createGrid (w, 100.0f, display->getFrequencyToXFunction());
        for (juce::Path::Iterator it (grid); it.next();)
            if (it.elementType == juce::Path::Iterator::lineTo)
                xs.push_back (it.x1);

        ASSERT_EQ (xs.size(), 3u);
        EXPECT_NEAR (xs[0], expected (100.0f, c.x100), 0.5f);
        EXPECT_NEAR (xs[1], expected (1000.0f, c.x1k), 0.5f);
        EXPECT_NEAR (xs[2], expected (10000.0f, c.x10k), 0.5f);
    }

    // A line the function puts off the display is left out, so the others keep their places.
    const auto offGrid =
        FFTDisplayBase::createGrid (w, 100.0f, [w] (float f) { return f > 5000.0f ? w + 10.0f : f / 10.0f; });
    // 10 kHz maps to w + 10 and is dropped, while 100 Hz and 1 kHz map to 10 and 100. The bounds
    // still span the full width although no kept line reaches the edge, so fitting the path by its
    // bounds does not shift the lines.
    EXPECT_EQ (offGrid.getBounds().getWidth(), w);
    std::vector<float> kept;
    for (juce::Path::Iterator it (offGrid); it.next();)
        if (it.elementType == juce::Path::Iterator::lineTo)
            kept.push_back (it.x1);
    ASSERT_EQ (kept.size(), 2u);
    EXPECT_NEAR (kept[0], 10.0f, 0.01f);
    EXPECT_NEAR (kept[1], 100.0f, 0.01f);
}

TEST (AnalyserDisplays, EachPropertyTypeGetsItsDisplaySizeAndColours)
{
    struct Case
    {
        int type;
        juce::Rectangle<int> size;
    };

    // The id selects both the component and its default size. Type 0, a buffer without a special
    // kind, gets the same 256 × 80 as the plotter type 1000.
    const Case cases[] = { { 3001, { 0, 0, 512, 256 } },
                           { 3002, { 0, 0, 512, 200 } },
                           { 3003, { 0, 0, 256, 256 } },
                           { 1000, { 0, 0, 256, 80 } },
                           { 0, { 0, 0, 256, 80 } } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.type);
        auto rb = makeBuffer (c.type, 1, 8192);
        std::unique_ptr<juce::Component> display (ComplexDataEditors::createEditorFor (rb.get()));
        auto* sized = dynamic_cast<ComponentWithDefinedSize*> (display.get());
        ASSERT_NE (sized, nullptr);
        EXPECT_EQ (sized->getFixedBounds(), c.size);

        auto* base = dynamic_cast<RingBufferComponentBase*> (display.get());
        ASSERT_NE (base, nullptr);
        EXPECT_EQ (base->getRingBuffer(), rb.get());

        // The colour ids 12 to 15 are checked for the three analyser types only. The values are
        // ARGB, so 0xb2ffffff is white at 178 / 255, about 70 per cent opacity.
        if (c.type > 3000)
        {
            EXPECT_EQ (base->getColourForAnalyserBase (12), juce::Colour (0xff333333u));
            EXPECT_EQ (base->getColourForAnalyserBase (13), juce::Colour (0xb2ffffffu));
            EXPECT_EQ (base->getColourForAnalyserBase (14), juce::Colours::white);
            EXPECT_EQ (base->getColourForAnalyserBase (15), juce::Colours::transparentBlack);
        }
    }

    // Another kind of data shows nothing.
    ModPlotter plotter;
    SampleLookupTable table;
    // The table is complex data but no ring buffer. The call is accepted and leaves the plotter
    // without a buffer, so getRingBuffer can be null even after data was set.
    plotter.setComplexDataUIBase (&table);
    EXPECT_EQ (plotter.getRingBuffer(), nullptr);
}

TEST (AnalyserDisplays, ThePlotterTypeRoundsLengthsToPowersOfTwoWithinItsRange)
{
    ModPlotter::ModPlotterPropertyObject p;
    EXPECT_EQ ((int) p.getProperty ("BufferLength"), 65536);
    EXPECT_EQ ((int) p.getProperty ("NumChannels"), 1);
    EXPECT_TRUE (p.isPlotterType());

    struct Case
    {
        const char* id;
        int value, corrected;
        bool result;
    };

    // Lengths round up, not to the nearest power: 5000 becomes 8192 although 4096 is closer. 100
    // is raised to the minimum of 4096, and 200000 would round to 262144 but stops at the maximum
    // of 131072. For a length, true means that it was already valid.
    const Case cases[] = { { "BufferLength", 5000, 8192, false },
                           { "BufferLength", 4096, 4096, true },
                           { "BufferLength", 100, 4096, false },
                           { "BufferLength", 200000, 131072, false },
                           { "BufferLength", 131072, 131072, true },
                           { "NumChannels", 2, 1, true },
                           { "NumChannels", 1, 1, false } };

    for (const auto& c : cases)
    {
        // validateInt corrects its argument in place, so it gets a copy of the constant case
        // value.
        int v = c.value;
        EXPECT_EQ (p.validateInt (c.id, v), c.result) << c.id << " " << c.value;
        EXPECT_EQ (v, c.corrected) << c.id << " " << c.value;
    }

    // A new buffer that gets the type is sized by it.
    ModPlotter::registerPropertyObjectType();
    // Built by hand because makeBuffer sets a size of its own, which would hide the one that the
    // type gives.
    SimpleRingBuffer::Ptr rb = new SimpleRingBuffer();
    rb->setPropertyTypeId (1000);
    rb->refreshPropertyObject();
    EXPECT_EQ (rb->getNumSamples(), 65536);
    EXPECT_EQ (rb->getNumChannels(), 1);
}

TEST (AnalyserDisplays, APlotterThatSawANegativeValueStaysBipolar)
{
    auto rb = makeBuffer (1000, 1, 4096);
    ModPlotter plotter;
    plotter.setSize (256, 80);
    plotter.setComplexDataUIBase (rb.get());
    EXPECT_FALSE (plotter.isBipolar());

    // One negative sample among 4096 is enough to switch the plotter. The second fill below has no
    // negative value at all, and the flag still has to hold.
    fill (*rb, [] (int, int i) { return i == 100 ? -0.5f : 0.5f; });
    plotter.refresh();
    EXPECT_TRUE (plotter.isBipolar());

    fill (*rb, [] (int, int) { return 0.25f; });
    plotter.refresh();
    EXPECT_TRUE (plotter.isBipolar());
}

TEST (AnalyserDisplays, APaintWhileAnotherThreadHoldsTheBufferDrawsNothing)
{
    auto gonBuffer = makeBuffer (3003, 2, 512);
    auto oscBuffer = makeBuffer (3002, 2, 1024);
    fill (*gonBuffer, [] (int c, int i) { return (c == 0 ? 0.5f : -0.3f) * (float) std::sin (0.1 * i); });
    fill (*oscBuffer, [] (int c, int i) { return (c == 0 ? 0.5f : -0.3f) * (float) std::sin (0.1 * i); });

    auto gon = displayFor<radedodade::analyse::ui::simple_gon_display> (*gonBuffer);
    auto osc = displayFor<radedodade::analyse::ui::simple_osc_display> (*oscBuffer);

    using Pair = std::pair<juce::Component*, SimpleRingBuffer*>;
    const Pair pairs[] = { { gon.get(), gonBuffer.get() }, { osc.get(), oscBuffer.get() } };

    for (const auto& p : pairs)
    {
        // The lock is released only after the snapshot, so a paint that waited for it would never
        // return. Painting has to try the lock and give up.
        test::HeldElsewhere<SimpleReadWriteLock::ScopedWriteLock> writer (p.second->getDataLock());
        const auto img = analyserDisplaySnapshot (*p.first, juce::Colours::red);
        // Must happen before the second snapshot further down, which expects the display to get
        // the lock and paint over the red.
        writer.release();

        const juce::Image::BitmapData d (img, juce::Image::BitmapData::readOnly);

        // Samples every seventh pixel in both directions. All of them have to be red still, so the
        // display must not fill even its background before it has the lock.
        for (int y = 0; y < img.getHeight(); y += 7)
            for (int x = 0; x < img.getWidth(); x += 7)
                ASSERT_EQ (d.getPixelColour (x, y), juce::Colours::red) << x << " " << y;

        // Once free, it paints.
        EXPECT_NE (analyserDisplaySnapshot (*p.first, juce::Colours::red).getPixelAt (1, 1), juce::Colours::red);
    }
}

TEST (AnalyserDisplays, FilledBuffersDrawAsTheirReferences)
{
    // A stereo signal with some width: two sines a little apart.
    auto gonBuffer = makeBuffer (3003, 2, 512);
    fill (*gonBuffer, [] (int c, int i)
          { return 0.7f * (float) std::sin (0.21 * i + (c == 0 ? 0.0 : 0.9)) * (c == 0 ? 1.0f : 0.6f); });
    auto gon = displayFor<radedodade::analyse::ui::simple_gon_display> (*gonBuffer);
    // The goniometer keeps the dots of earlier paints, so the reference shows the first paint of a
    // fresh display. An extra snapshot before this one could change the image.
    test::expectMatchesReference (analyserDisplaySnapshot (*gon), analyserDisplayReferenceFolder, "goniometer");

    auto oscBuffer = makeBuffer (3002, 2, 2048);
    fill (*oscBuffer, [] (int c, int i)
          { return c == 0 ? 0.8f * (float) std::sin (0.02 * i) : 0.4f * (float) std::sin (0.07 * i); });
    auto osc = displayFor<radedodade::analyse::ui::simple_osc_display> (*oscBuffer);
    test::expectMatchesReference (analyserDisplaySnapshot (*osc), analyserDisplayReferenceFolder,
                                  "oscilloscope-two-channels");

    auto fftBuffer = makeBuffer (3001, 1, 8192);
    fftBuffer->setProperty ("Decay", 0.0);
    // The display holds the buffer too, so the read copy becomes the spectrum.
    auto fft = displayFor<radedodade::analyse::ui::simple_fft_display> (*fftBuffer);
    fill (*fftBuffer, [] (int, int i)
          { return 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * 1000.0 * i / 44100.0); });
    test::expectMatchesReference (analyserDisplaySnapshot (*fft), analyserDisplayReferenceFolder, "spectrum-sine");

    auto unipolarBuffer = makeBuffer (1000, 1, 4096);
    // The values run from 0.1 to 0.9 and never go below zero, which keeps this plotter unipolar.
    // The bipolar image needs a plotter of its own, since the switch does not go back.
    fill (*unipolarBuffer, [] (int, int i) { return 0.5f + 0.4f * (float) std::sin (0.004 * i); });
    ModPlotter unipolar;
    unipolar.setSize (256, 80);
    unipolar.setComplexDataUIBase (unipolarBuffer.get());
    test::expectMatchesReference (analyserDisplaySnapshot (unipolar), analyserDisplayReferenceFolder,
                                  "mod-plotter-unipolar");

    auto bipolarBuffer = makeBuffer (1000, 1, 4096);
    fill (*bipolarBuffer, [] (int, int i) { return 0.8f * (float) std::sin (0.003 * i); });
    ModPlotter bipolar;
    bipolar.setSize (256, 80);
    bipolar.setComplexDataUIBase (bipolarBuffer.get());
    test::expectMatchesReference (analyserDisplaySnapshot (bipolar), analyserDisplayReferenceFolder,
                                  "mod-plotter-bipolar");
}

TEST (AnalyserDisplays, SignalsOfNoDrawableSizeStayInTheArea)
{
    // An unstable signal reaches the displays as it is: a point at y = 1e30 crashed JUCE's path
    // filling.
    const auto inf = std::numeric_limits<float>::infinity();
    const auto nan = std::numeric_limits<float>::quiet_NaN();

    struct Signal
    {
        const char* name;
        std::function<float (int, int)> value;
    };

    // The cases fail in different ways. NaN makes every comparison false, so it can slip through a
    // simple limit check; 3e38 and -3e38 are finite, but their difference exceeds the largest
    // float of about 3.4e38; the sparse peaks put huge values right beside drawable ones.
    const Signal signals[] = {
        { "1e30", [] (int, int) { return 1.0e30f; } },
        { "infinities", [inf] (int c, int i) { return (i + c) % 2 == 0 ? inf : -inf; } },
        { "NaN", [nan] (int, int) { return nan; } },
        { "3e38 both ways", [] (int, int i) { return i % 2 == 0 ? 3.0e38f : -3.0e38f; } },
        { "1e30 among small values", [] (int, int i) { return i % 100 == 0 ? 1.0e30f : 0.1f; } },
    };

    struct Type
    {
        const char* name;
        int id, numChannels, numSamples;
    };

    // Each type meets each signal, 25 pairs in all, with a new buffer and display for every pair
    // so that no state carries over.
    const Type types[] = {
        { "spectrum", 3001, 1, 8192 },    { "oscilloscope", 3002, 2, 2048 }, { "goniometer", 3003, 2, 512 },
        { "mod plotter", 1000, 1, 4096 }, { "plain buffer", 0, 1, 1024 },
    };

    for (const auto& t : types)
    {
        for (const auto& s : signals)
        {
            const auto what = juce::String (t.name) + ", " + s.name;
            auto rb = makeBuffer (t.id, t.numChannels, t.numSamples);
            std::unique_ptr<juce::Component> display (t.id == 1000 ? new ModPlotter()
                                                                   : ComplexDataEditors::createEditorFor (rb.get()));
            ASSERT_NE (display, nullptr) << what;

            // A display from the factory already has its buffer, while the plotter made directly
            // above still needs it.
            if (auto* plotter = dynamic_cast<ModPlotter*> (display.get()))
                plotter->setComplexDataUIBase (rb.get());

            if (auto* sized = dynamic_cast<ComponentWithDefinedSize*> (display.get()))
                display->setBounds (sized->getFixedBounds());
            else
                display->setSize (256, 80);

            fill (*rb, s.value);

            const auto area = display->getLocalBounds().toFloat();
            // The path is also requested from the property object itself, because a picture alone
            // would not show coordinates that lie far outside the area.
            const auto path =
                rb->getPropertyObject()->createPath ({ 0, rb->getNumSamples() }, { -1.0f, 1.0f }, area, 0.0);

            // An empty path is a valid answer to a signal that cannot be drawn. Only a path with
            // content has to be finite and to stay within 4 pixels of the area.
            if (!path.isEmpty())
            {
                const auto b = path.getBounds();
                EXPECT_TRUE (std::isfinite (b.getX()) && std::isfinite (b.getY()) && std::isfinite (b.getWidth()) &&
                             std::isfinite (b.getHeight()))
                    << what;
                EXPECT_TRUE (area.expanded (4.0f).contains (b)) << what << ": " << b.toString();
            }

            // Drawn whole, without a crash.
            EXPECT_TRUE (analyserDisplaySnapshot (*display).isValid()) << what;
        }
    }
}

} // namespace
} // namespace vezu
