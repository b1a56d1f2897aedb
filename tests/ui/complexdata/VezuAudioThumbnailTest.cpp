/*
 * Checks the audio thumbnail by feeding it generated sample buffers and measuring the paths, bars
 * or pixels that come out. Small helpers build the buffers and reduce a path to the extent of its
 * line segments, so that expectations can be stated in pixels of a 400 x 100 component. Several
 * tests raise the multithread threshold so that shapes can be read straight after the content is
 * set; those that use the generator thread run the message loop until the result arrives. The last
 * two tests load from a deliberately slow reader, whose atomic flags show how far the reading and
 * clean-up have come.
 */
#include "ui/complexdata/VezuAudioThumbnail.h"

#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <limits>

#include <atomic>
#include <cmath>
#include <thread>

namespace vezu
{
namespace
{

using Options = VezuAudioThumbnail::RenderOptions;

// Runs the message loop for a fixed time, so that messages already posted are delivered before the
// test goes on. Must be called on the message thread.
void vezuAudioThumbnailPump (int ms = 30)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

// Fills a new buffer by calling f once per index. The returned var shares ownership by reference
// count, so callers pass it on without deleting anything.
juce::var vezuAudioThumbnailMakeBuffer (int n, std::function<float (int)> f)
{
    auto* b = new VariantBuffer (n);

    for (int i = 0; i < n; ++i)
        b->getWritePointer()[i] = f (i);

    return juce::var (b);
}

// With the default period of 100 the first crest falls on sample 25 and the first trough on 75.
// 4000 samples therefore hold 40 cycles, each 10 pixels wide on a 400 pixel thumbnail; with 40000
// samples a whole cycle falls into one pixel.
juce::var sine (int n, float peak, int period = 100)
{
    return vezuAudioThumbnailMakeBuffer (
        n, [=] (int i) { return peak * std::sin (juce::MathConstants<float>::twoPi * (float) i / (float) period); });
}

// The extent of the drawn outline: the line segments and their start points (the extent
// markers are lone sub-path starts and do not count).
juce::Rectangle<float> segmentBounds (const juce::Path& p)
{
    // A path without line segments leaves lo and hi at the origin, so the result is an empty
    // rectangle at 0, 0. Curves and close elements are skipped as well.
    juce::Path::Iterator it (p);
    juce::Point<float> last, lo, hi;
    bool first = true;

    // The first point replaces lo and hi instead of being merged with them. Otherwise their
    // initial 0, 0 would count, and an outline from 37.5 to 62.5 would report its top as 0.
    auto add = [&] (juce::Point<float> pt)
    {
        lo = first ? pt : juce::Point<float> (juce::jmin (lo.x, pt.x), juce::jmin (lo.y, pt.y));
        hi = first ? pt : juce::Point<float> (juce::jmax (hi.x, pt.x), juce::jmax (hi.y, pt.y));
        first = false;
    };

    while (it.next())
    {
        if (it.elementType == juce::Path::Iterator::startNewSubPath)
        {
            // Remembered but not yet counted: a start point enters the bounds once a line leaves
            // from it.
            last = { it.x1, it.y1 };
        }
        else if (it.elementType == juce::Path::Iterator::lineTo)
        {
            add (last);
            last = { it.x1, it.y1 };
            add (last);
        }
    }

    return { lo, hi };
}

// One row of the table below. A void right channel means mono, and rightTop and rightBottom are
// then not read, which is why those rows leave them at 0.
struct ThumbnailCase
{
    const char* name;
    juce::var left, right;
    Options options;
    float gain;
    // Expected vertical extent of the segments of the left (and right) shape, in pixels.
    float leftTop, leftBottom, rightTop, rightBottom;
};

// Starts from the default options and applies one edit, so a table row can state just what differs
// from the defaults.
Options with (std::function<void (Options&)> f)
{
    Options o;
    f (o);
    return o;
}

// The expected extents follow from the lane: mono has its centre at 50 and 50 pixels to each side,
// so a peak of 0.25 reaches from 50 - 12.5 = 37.5 to 62.5. The envelope does not map linearly:
// 0.25 already fills the lane and 0.05 reaches half way, 25 to 75. With gain 0.5 the requested
// scaling has no effect, and full scale also ends at 25 and 75.
TEST (VezuAudioThumbnail, ShapesFillTheirLanes)
{
    // 400 x 100 px; 4000 samples give 10 samples per pixel (the min/max outline), 40000 give
    // a stride of 100 (the symmetric envelope).
    const ThumbnailCase cases[] = {
        { "mono full scale", sine (4000, 1.0f), {}, {}, 1.0f, 0.0f, 100.0f, 0, 0 },
        { "stereo full scale", sine (4000, 1.0f), sine (4000, 1.0f), {}, 1.0f, 0.0f, 50.0f, 50.0f, 100.0f },
        { "constant",
          vezuAudioThumbnailMakeBuffer (4000, [] (int) { return 0.5f; }),
          {},
          {},
          1.0f,
          50.0f,
          50.0f,
          0,
          0 },
        { "peak 0.25 scaled",
          sine (4000, 0.25f),
          {},
          with ([] (Options& o) { o.scaleVertically = true; }),
          1.0f,
          0.0f,
          100.0f,
          0,
          0 },
        { "peak 0.25 unscaled", sine (4000, 0.25f), {}, {}, 1.0f, 37.5f, 62.5f, 0, 0 },
        { "gain 0.5",
          sine (4000, 1.0f),
          {},
          with ([] (Options& o) { o.scaleVertically = true; }),
          0.5f,
          25.0f,
          75.0f,
          0,
          0 },
        { "envelope of a loud signal", sine (40000, 0.25f), {}, {}, 1.0f, 0.0f, 100.0f, 0, 0 },
        { "envelope of a quiet signal", sine (40000, 0.05f), {}, {}, 1.0f, 25.0f, 75.0f, 0, 0 },
        { "long content, symmetry off",
          sine (40000, 0.25f),
          {},
          with ([] (Options& o) { o.forceSymmetry = 1; }),
          1.0f,
          37.5f,
          62.5f,
          0,
          0 },
        // A damaged float file can hold anything: the shapes stay in their lanes.
        { "NaN, infinities and 1e30",
          vezuAudioThumbnailMakeBuffer (4000,
                                        [] (int i)
                                        {
                                            // The four kinds of value alternate, so the 10 samples
                                            // behind each pixel include all of them.
                                            return i % 4 == 0   ? std::numeric_limits<float>::quiet_NaN()
                                                   : i % 4 == 1 ? std::numeric_limits<float>::infinity()
                                                   : i % 4 == 2 ? -std::numeric_limits<float>::infinity()
                                                                : 1.0e30f;
                                        }),
          {},
          {},
          1.0f,
          0.0f,
          100.0f,
          0,
          0 },
        { "envelope of 1e30 and infinity",
          vezuAudioThumbnailMakeBuffer (40000, [] (int i)
                                        { return i % 2 == 0 ? 1.0e30f : -std::numeric_limits<float>::infinity(); }),
          {},
          {},
          1.0f,
          0.0f,
          100.0f,
          0,
          0 },
        { "short content, symmetry on",
          sine (4000, 0.05f),
          {},
          with ([] (Options& o) { o.forceSymmetry = 2; }),
          1.0f,
          25.0f,
          75.0f,
          0,
          0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A new thumbnail for each row, so that no gain, option or shape carries over from the row
        // before.
        VezuAudioThumbnail t;
        t.setSize (400, 100);
        auto o = c.options;
        // 1 << 30 is far above the 40000 samples of the longest row, so the shape is complete when
        // setChannelBuffers returns and can be measured without running the message loop.
        o.multithreadThreshold = 1 << 30; // every case on this thread
        t.setRenderOptions (o);
        t.setWaveformGain (c.gain);
        t.setChannelBuffers (c.left, c.right);

        const auto l = segmentBounds (t.getShape (true));
        EXPECT_NEAR (l.getY(), c.leftTop, 1.0f);
        EXPECT_NEAR (l.getBottom(), c.leftBottom, 1.0f);
        // Whatever the signal, the outline has to span the full width; a shape that stops early
        // would still pass the vertical checks.
        EXPECT_NEAR (l.getX(), 0.0f, 1.0f);
        EXPECT_NEAR (l.getRight(), 400.0f, 1.0f);

        if (c.right.isVoid())
        {
            EXPECT_TRUE (t.getShape (false).isEmpty());
        }
        else
        {
            const auto r = segmentBounds (t.getShape (false));
            EXPECT_NEAR (r.getY(), c.rightTop, 1.0f);
            EXPECT_NEAR (r.getBottom(), c.rightBottom, 1.0f);
        }
    }
}

// The option stays set throughout; the gain alone decides whether it takes effect.
TEST (VezuAudioThumbnail, GainOtherThanOneTurnsScalingOff)
{
    VezuAudioThumbnail t;
    auto o = t.getRenderOptions();
    o.scaleVertically = true;
    t.setRenderOptions (o);

    t.setWaveformGain (1.0f);
    EXPECT_TRUE (t.isVerticallyScaled());
    t.setWaveformGain (0.5f);
    EXPECT_FALSE (t.isVerticallyScaled());
    // The gain is applied first and the result is limited to full scale: 4.0 * 0.5 = 2.0 becomes
    // 1.0, while -0.5 * 0.5 = -0.25 passes unchanged.
    EXPECT_FLOAT_EQ (t.applyGain (4.0f), 1.0f);
    EXPECT_FLOAT_EQ (t.applyGain (-0.5f), -0.25f);
}

// In this mode the density of the content picks the drawing: 10 samples per pixel give a path, 100
// per pixel give a list of bars. The thumbnail sets useRectList itself, so the tests read it back
// from the options and do not set it.
TEST (VezuAudioThumbnail, DecimatedCurveAndBars)
{
    auto decimated = with (
        [] (Options& o)
        {
            o.displayMode = (int) VezuAudioThumbnail::DisplayMode::DecimatedCurve;
            o.multithreadThreshold = 1 << 30;
        });

    {
        SCOPED_TRACE ("curve");
        VezuAudioThumbnail t;
        t.setSize (400, 100);
        t.setRenderOptions (decimated);
        t.setChannelBuffers (sine (4000, 1.0f), {});
        t.createComponentSnapshot (t.getLocalBounds()); // the visible part is built by paint
        const auto b = t.getShape (true).getBounds();
        EXPECT_NEAR (b.getX(), 0.0f, 0.5f);
        EXPECT_NEAR (b.getRight(), 400.0f, 0.5f);
        EXPECT_NEAR (b.getHeight(), 100.0f, 0.5f);
        EXPECT_FALSE (t.getRenderOptions().useRectList);
    }

    {
        SCOPED_TRACE ("bars");
        VezuAudioThumbnail t;
        t.setSize (400, 100);
        t.setRenderOptions (decimated);
        t.setChannelBuffers (sine (40000, 1.0f), {});
        // The snapshot has to come before the checks, because painting is what fills the bars and
        // sets the flag.
        t.createComponentSnapshot (t.getLocalBounds());
        EXPECT_TRUE (t.getRenderOptions().useRectList);
        EXPECT_FALSE (t.getBars (true).isEmpty());
        // Bars and path exclude each other here; if both were filled, the content would be drawn
        // twice.
        EXPECT_TRUE (t.getShape (true).isEmpty());
    }

    {
        // One decimated value: the visible range collapses to one index.
        SCOPED_TRACE ("one index");
        VezuAudioThumbnail t;
        t.setSize (400, 100);
        t.setRenderOptions (decimated);
        t.setChannelBuffers (vezuAudioThumbnailMakeBuffer (1, [] (int) { return 0.5f; }), {});
        t.createComponentSnapshot (t.getLocalBounds());
        EXPECT_TRUE (t.getShape (true).isEmpty());
        EXPECT_TRUE (t.getBars (true).isEmpty());
    }
}

// With no pixels to spread the samples over, both channels must come out empty in either display
// mode. The content has to survive this, since it is not set again before the component gets its
// real size.
TEST (VezuAudioThumbnail, ZeroWidthGivesEmptyShapes)
{
    for (int mode : { 0, 1 })
    {
        SCOPED_TRACE (mode);
        VezuAudioThumbnail t;
        t.setSize (0, 100);
        auto o = t.getRenderOptions();
        o.displayMode = mode;
        t.setRenderOptions (o);
        t.setChannelBuffers (sine (1000, 1.0f), sine (1000, 1.0f));
        EXPECT_TRUE (t.getShape (true).isEmpty());
        EXPECT_TRUE (t.getShape (false).isEmpty());

        t.setSize (400, 100); // the first layout gives the shape
        // Needed for a mode that builds its shape while painting; the resize alone would not fill
        // it.
        t.createComponentSnapshot (t.getLocalBounds());
        EXPECT_FALSE (t.getShape (true).isEmpty());
    }
}

// Pins the default threshold from both sides: 44099 samples are drawn before the call returns,
// 44100 go to the generator.
TEST (VezuAudioThumbnail, ShortContentOnTheCallingThreadLongOnTheGenerator)
{
    VezuAudioThumbnail t;
    t.setSize (400, 100);
    vezuAudioThumbnailPump();

    t.setChannelBuffersWithRate (44100.0, sine (44099, 1.0f), {});
    EXPECT_FALSE (t.getShape (true).isEmpty());

    VezuAudioThumbnail t2;
    t2.setSize (400, 100);
    vezuAudioThumbnailPump();
    t2.setChannelBuffersWithRate (44100.0, sine (44100, 1.0f), {});
    // Read before the message loop runs again, so it shows that the call returned without a
    // finished shape. The pumpUntil below then waits for the generator.
    EXPECT_TRUE (t2.getShape (true).isEmpty());

    test::pumpUntil ([&] { return !t2.getShape (true).isEmpty(); });

    EXPECT_FALSE (t2.getShape (true).isEmpty());
    // 44100 samples at 44100 Hz last exactly one second.
    EXPECT_DOUBLE_EQ (t2.getLengthInSeconds(), 1.0);
}

// The signal flips between 1 and -1 every 5 samples, so each pixel of 10 samples covers both
// extremes and the shape is solid across the middle row. The outline is made transparent so that
// the alpha read there comes from the fill alone.
TEST (VezuAudioThumbnail, InactiveMarginsUseTheDisabledColours)
{
    VezuAudioThumbnail t;
    t.setSize (400, 100);
    auto o = t.getRenderOptions();
    o.multithreadThreshold = 1 << 30;
    t.setRenderOptions (o);
    t.setColour (VezuAudioThumbnail::outlineColour, juce::Colours::transparentBlack);
    t.setChannelBuffers (vezuAudioThumbnailMakeBuffer (4000, [] (int i) { return (i / 5) % 2 == 0 ? 1.0f : -1.0f; }),
                         {});
    t.setActivePixelRange (100, 300);

    auto img = t.createComponentSnapshot (t.getLocalBounds());
    // Row 50 is the centre of the mono lane, where the solid shape covers every column.
    auto alphaAt = [&] (int x) { return img.getPixelAt (x, 50).getAlpha(); };

    EXPECT_EQ (alphaAt (200), 255);
    EXPECT_NEAR (alphaAt (50), 77, 2);
    EXPECT_NEAR (alphaAt (350), 77, 2);
    // The active range includes its start and excludes its end: pixel 99 still looks like the left
    // margin, and pixel 300 already like the right one.
    EXPECT_EQ (alphaAt (99) == alphaAt (50), true);
    EXPECT_EQ (alphaAt (300), alphaAt (350));
}

// The sign changes between index 1 (0.2) and index 2 (-0.1). Searching from either end gives 2,
// the first sample after the change, and positions outside the four samples come back unchanged.
TEST (VezuAudioThumbnail, SnapToZeroCrossing)
{
    VezuAudioThumbnail t;
    t.setSize (400, 100);
    const float data[] = { 0.5f, 0.2f, -0.1f, -0.4f };
    t.setChannelBuffers (vezuAudioThumbnailMakeBuffer (4, [&] (int i) { return data[i]; }), {});

    EXPECT_EQ (t.snapToZeroCrossing (0), 2);
    EXPECT_EQ (t.snapToZeroCrossing (3), 2);
    EXPECT_EQ (t.snapToZeroCrossing (4), 4); // beyond the content
    EXPECT_EQ (t.snapToZeroCrossing (-1), -1);
}

TEST (VezuAudioThumbnail, PreviewImage)
{
    juce::AudioBuffer<float> b (2, 2000);

    for (int i = 0; i < 2000; ++i)
    {
        b.setSample (0, i, std::sin ((float) i * 0.05f));
        b.setSample (1, i, 0.5f * std::sin ((float) i * 0.05f));
    }

    // Called without a thumbnail object. The 150 pixels of height split into two lanes of 75,
    // whose centres lie near rows 37 and 112.
    auto img = VezuAudioThumbnail::renderPreviewImage (b, 300);
    EXPECT_EQ (img.getWidth(), 300);
    EXPECT_EQ (img.getHeight(), 150);
    // Both lanes hold content near their centres; the lane border between them is empty.
    EXPECT_GT (img.getPixelAt (150, 37).getAlpha(), 0);
    EXPECT_GT (img.getPixelAt (150, 112).getAlpha(), 0);
}

// A file that takes longer to read than the thumbnail's grace time for its generator.
class SlowReader : public juce::AudioFormatReader
{
public:
    // The flags belong to the test and are held by reference, so they must outlive the reader.
    // They are atomic because reading happens on another thread.
    SlowReader (std::atomic<bool>& done, std::atomic<bool>& deleted)
        : juce::AudioFormatReader (nullptr, "slow"), readDone (done), readerDeleted (deleted)
    {
        sampleRate = 44100.0;
        bitsPerSample = 32;
        usesFloatingPointData = true;
        // 88200 samples at 44100 Hz give the 2.0 seconds that the last test expects.
        lengthInSamples = 88200;
        numChannels = 2;
    }

    ~SlowReader() override { readerDeleted = true; }

    bool readSamples (int* const* dest, int numDest, int startOffset, juce::int64, int num) override
    {
        // Set before the sleep, so a test can act while the read is still in progress.
        started = true;
        std::this_thread::sleep_for (std::chrono::milliseconds (700));

        // The destination is typed as int but carries floats, as usesFloatingPointData announces.
        // Null entries stand for channels the caller does not want and are skipped.
        for (int c = 0; c < numDest; ++c)
            if (dest[c] != nullptr)
                juce::FloatVectorOperations::fill (reinterpret_cast<float*> (dest[c]) + startOffset, 0.25f, num);

        readDone = true;
        return true;
    }

    // Static, so that a test can watch it after handing the reader over. The value outlasts a
    // test, so whoever waits for it has to reset it first.
    static std::atomic<bool> started;

private:
    std::atomic<bool>& readDone;
    std::atomic<bool>& readerDeleted;
};

std::atomic<bool> SlowReader::started{ false };

TEST (VezuAudioThumbnail, DeletionWaitsForTheRunningPass)
{
    std::atomic<bool> done{ false }, deleted{ false };
    SlowReader::started = false;

    auto t = std::make_unique<VezuAudioThumbnail>();
    t->setSize (400, 100);
    t->loadFromReader (new SlowReader (done, deleted));

    test::pumpUntil ([] { return SlowReader::started.load(); });

    ASSERT_TRUE (SlowReader::started);
    // Destroyed in the middle of the 700 ms read. The destructor has to block until the pass ends
    // and the reader is gone; otherwise both flags would still be false here, and the reader would
    // later write to locals that no longer exist.
    t.reset();

    EXPECT_TRUE (done);
    EXPECT_TRUE (deleted);
}

TEST (VezuAudioThumbnail, ReaderContentIsPublished)
{
    std::atomic<bool> done{ false }, deleted{ false };
    // Declared before the thumbnail, so they outlive it: the listener writes to them by reference.
    juce::var left, right;

    VezuAudioThumbnail t;
    t.setSize (400, 100);
    t.sampleDataBroadcaster.addListener (
        &t,
        [&] (VezuAudioThumbnail&, juce::var l, juce::var r)
        {
            left = l;
            right = r;
        },
        false);
    t.loadFromReader (new SlowReader (done, deleted));

    // The listener assigns right after left, so a filled right means that both are set.
    test::pumpUntil ([&] { return !right.isVoid(); });

    ASSERT_NE (VariantBuffer::fromVar (left), nullptr);
    ASSERT_NE (VariantBuffer::fromVar (right), nullptr);
    EXPECT_EQ (VariantBuffer::fromVar (right)->size(), 88200);
    EXPECT_DOUBLE_EQ (t.getLengthInSeconds(), 2.0);

    // The samples are published before the shape is necessarily ready, so the drawing gets a wait
    // of its own.
    test::pumpUntil ([&] { return !t.getShape (false).isEmpty(); });

    EXPECT_FALSE (t.getShape (false).isEmpty());
}

} // namespace
} // namespace vezu
