// Lottie animations: the two data forms and the bounded expansion, the frame range, the canvas
// and its rendered-frame cache.

#include "scripting/drawing/RLottieAnimation.h"
#include "support/PixelBytes.h"

#include <gtest/gtest.h>

#include <zstd.h>

#include <vector>

namespace vezu
{
namespace
{

// 40 x 40 pixels, 25 frames at 25 fps: a 20-pixel square that moves from left to right.
const juce::String movingSquare =
    R"({"v":"5.5.2","fr":25,"ip":0,"op":25,"w":40,"h":40,"layers":[{"ddd":0,"ind":1,"ty":1,"sc":"#ff8000",)"
    R"("sw":20,"sh":20,"ip":0,"op":25,"st":0,"ks":{"o":{"a":0,"k":100},"p":{"a":1,"k":[{"t":0,"s":[10,20,0],)"
    R"("e":[30,20,0],"i":{"x":[1],"y":[1]},"o":{"x":[0],"y":[0]}},{"t":24}]},"a":{"a":0,"k":[10,10,0]},)"
    R"("s":{"a":0,"k":[100,100,100]},"r":{"a":0,"k":0}}}]})";

// A manager for tests that is initialised as soon as it exists and gives an empty path as library
// folder.
struct ReadyManager final : RLottieManager
{
    // Runs in this constructor, not the base's, so a virtual call made from init already reaches
    // the override below.
    ReadyManager() { init(); }
    juce::File getLibraryFolder() const override { return {}; }
};

// juce::Image is a shared handle to its pixels. The copy detaches this frame from whatever the
// animation renders next, so two frames of one animation can be compared.
juce::Image frameImage (RLottieAnimation& a, int frame)
{
    a.setFrame (frame);
    return a.renderCurrentFrame().createCopy();
}

// The buffer has zstd's worst-case size, and only the n bytes really written are encoded.
// MemoryBlock uses JUCE's own base-64 form, with the byte count and a dot in front, so a standard
// encoder is no substitute.
juce::String base64OfZstd (const void* data, size_t size, int level)
{
    std::vector<char> out (ZSTD_compressBound (size));
    const auto n = ZSTD_compress (out.data(), out.size(), data, size, level);
    return juce::MemoryBlock (out.data(), n).toBase64Encoding();
}

} // namespace

TEST (RLottieAnimation, BothDataFormsLoadTheSameAnimation)
{
    ReadyManager m;
    juce::String compressed;
    ASSERT_TRUE (RLottieAnimation::compress (movingSquare, compressed).wasOk());
    EXPECT_FALSE (compressed.startsWithChar ('{'));
    EXPECT_EQ (RLottieAnimation::decompressIfNeeded (compressed), movingSquare);
    EXPECT_EQ (RLottieAnimation::decompressIfNeeded (movingSquare), movingSquare);

    RLottieAnimation plain (&m, movingSquare), packed (&m, compressed);

    for (auto* a : { &plain, &packed })
    {
        a->setSize (40, 40);
        EXPECT_TRUE (a->isValid());
        EXPECT_EQ (a->getNumFrames(), 25);
        EXPECT_DOUBLE_EQ (a->getFrameRate(), 25.0);
    }

    // Frame 12 lies mid-movement: the centre is at x = 10 + 20 * 12 / 24 = 20, so the square
    // covers x 10 to 30.
    EXPECT_TRUE (vezu::test::samePixels (frameImage (plain, 12), frameImage (packed, 12)));
}

TEST (RLottieAnimation, DataThatIsNoAnimationGivesAnInvalidOneAndTheExpansionIsBounded)
{
    ReadyManager m;

    struct Case
    {
        const char* name;
        juce::String data;
        bool refused; // says why
    };

    // One byte past the limit, the smallest size that must be refused. The fill is spaces, which
    // pack into a short text.
    const std::vector<char> zeros ((RLottieAnimation::maxJsonSize) + 1, ' ');
    const auto tooLarge = base64OfZstd (zeros.data(), zeros.size(), 1);
    // Proper base-64 of 11 bytes, without the terminator, so decoding succeeds and the zstd step
    // has to reject it.
    const auto notZstd = juce::MemoryBlock ("plain bytes", 11).toBase64Encoding();

    for (const auto& c : { Case{ "no base-64", "not an animation!", false }, Case{ "no zstd frame", notZstd, false },
                           Case{ "too large", tooLarge, true }, Case{ "JSON but no animation", "{\"a\": 1}", false },
                           Case{ "empty", {}, false } })
    {
        auto r = juce::Result::ok();
        const auto json = RLottieAnimation::decompressIfNeeded (c.data, &r);
        // Only the oversized data fails the result. Other unusable data leaves it ok, so callers
        // can't take an ok result as proof of an animation.
        EXPECT_EQ (r.failed(), c.refused) << c.name;

        if (c.refused)
        {
            EXPECT_TRUE (json.isEmpty()) << c.name;
            EXPECT_TRUE (r.getErrorMessage().contains ("32 MB")) << c.name;
        }

        RLottieAnimation a (&m, c.data);
        // With a size set, the data alone can be the reason for the invalid state.
        a.setSize (40, 40);
        EXPECT_FALSE (a.isValid()) << c.name;
        EXPECT_EQ (a.getNumFrames(), 0) << c.name;
        EXPECT_EQ (a.getFrameRate(), 0.0) << c.name;
        EXPECT_FALSE (a.renderCurrentFrame().isValid()) << c.name;
    }

    // What the manager refuses is said; JSON that is no animation is not refused.
    for (const auto& [data, error] : { std::pair<juce::String, juce::String> ("not an animation!", "no JSON"),
                                       std::pair<juce::String, juce::String> (tooLarge, "32 MB"),
                                       std::pair<juce::String, juce::String> ("{\"a\": 1}", {}),
                                       std::pair<juce::String, juce::String> (movingSquare, {}) })
    {
        RLottieAnimation a (&m, data);
        EXPECT_EQ (a.getLoadResult().failed(), error.isNotEmpty()) << data.substring (0, 20);
        // Every string contains the empty one, so for the two entries without an error the check
        // above is the one that counts.
        EXPECT_TRUE (a.getLoadResult().getErrorMessage().contains (error)) << a.getLoadResult().getErrorMessage();
    }

    // Without a manager the data loads all the same.
    RLottieAnimation orphan (nullptr, movingSquare);
    orphan.setSize (40, 40);
    EXPECT_TRUE (orphan.isValid());
    EXPECT_GT (orphan.getNumFrames(), 0);
    EXPECT_TRUE (orphan.renderCurrentFrame().isValid());
}

TEST (RLottieAnimation, FramesRunUpToTheCountWhichShowsTheLastFrame)
{
    ReadyManager m;
    RLottieAnimation a (&m, movingSquare);
    a.setSize (40, 40);

    // Positions are clamped to 0 to 25, both included: -5 becomes 0 and 26 becomes 25, one more
    // position than there are frames.
    for (auto [frame, expected] : { std::pair (-5, 0), std::pair (0, 0), std::pair (24, 24), std::pair (25, 25),
                                    std::pair (26, 25), std::pair (1000, 25) })
    {
        a.setFrame (frame);
        EXPECT_EQ (a.getCurrentFrame(), expected) << frame;
    }

    const auto last = frameImage (a, 24);
    EXPECT_FALSE (vezu::test::samePixels (frameImage (a, 0), last));
    // Position 25 is kept as the current frame but shows the picture of index 24.
    EXPECT_TRUE (vezu::test::samePixels (frameImage (a, 25), last));
}

TEST (RLottieAnimation, TheCanvasFollowsTheScaledSizeAndAFrameIsRenderedOnce)
{
    ReadyManager m;
    RLottieAnimation a (&m, movingSquare);
    EXPECT_FALSE (a.isValid()); // no size yet

    a.setSize (40, 40);
    const auto first = a.renderCurrentFrame();
    a.setSize (40, 40);
    // Image equality compares the shared pixel data, not colours, so an identical re-render would
    // fail here. Setting an unchanged size must therefore keep the canvas.
    EXPECT_EQ (a.renderCurrentFrame(), first); // the same image, not a new one
    EXPECT_EQ (a.getNumFramesRendered(), 1);

    a.setScaleFactor (2.0f);
    EXPECT_EQ (a.renderCurrentFrame().getBounds(), juce::Rectangle<int> (0, 0, 80, 80));
    EXPECT_EQ (a.getNumFramesRendered(), 2); // a new canvas needs the frame again

    // Repainting the same frame costs only the draw.
    juce::Image target (juce::Image::ARGB, 40, 40, true);
    juce::Graphics g (target);

    for (int i = 0; i < 3; ++i)
        a.render (g, {});

    // Still 2: the three draws reused the frame rendered for the 80 x 80 canvas.
    EXPECT_EQ (a.getNumFramesRendered(), 2);
    a.setFrame (10);
    a.render (g, {});
    EXPECT_EQ (a.getNumFramesRendered(), 3);

    // Drawn at the drawing size: at frame 10 the square covers the middle, not the corner.
    EXPECT_GT (target.getPixelAt (20, 20).getAlpha(), 200);
    // At frame 10 the centre is at x = 10 + 20 * 10 / 24, about 18.3, so the square covers about 8
    // to 28 across and 10 to 30 down. Drawn unscaled, the doubled canvas would cover this pixel
    // too.
    EXPECT_EQ (target.getPixelAt (38, 38).getAlpha(), 0);

    // One zero side is enough to make a loaded animation invalid.
    a.setSize (0, 40);
    EXPECT_FALSE (a.isValid());
}

} // namespace vezu
