// Images by URL: loads on the "Load image" thread, the shared cache, failed loads and a load
// replaced by a newer one.

#include "ui/css/CSSImage.h"
#include "ui/css/ComponentSelectors.h"
#include "ui/css/Parser.h"
#include "ui/css/Renderer.h"

#include "support/MessageLoop.h"

#include <gtest/gtest.h>

namespace vezu::test
{
namespace
{
using namespace simple_css;

struct CssImageFiles : public ::testing::Test
{
    void SetUp() override { folder.createDirectory(); }
    void TearDown() override { folder.deleteRecursively(); }

    // A PNG of one colour; its size tells the files apart.
    juce::URL writePng (const juce::String& name, int width)
    {
        juce::Image img (juce::Image::ARGB, width, 4, true);
        img.clear (img.getBounds(), juce::Colours::red);

        auto file = folder.getChildFile (name);
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (img, out);
        out.flush();
        return juce::URL (file);
    }

    juce::File folder = juce::File::createTempFile ("css-images");
};

TEST_F (CssImageFiles, ASecondImageOfTheSameUrlComesFromTheCache)
{
    const auto url = writePng ("a.png", 7);

    CSSImage first;
    first.setImage (url);
    EXPECT_TRUE (first.isLoading());
    ASSERT_TRUE (pumpUntil ([&] { return !first.isLoading(); }));
    EXPECT_EQ (first.getImage().getWidth(), 7);

    CSSImage second;
    second.setImage (url);
    EXPECT_FALSE (second.isLoading());
    EXPECT_EQ (second.getImage(), first.getImage());
}

TEST_F (CssImageFiles, AFailedLoadShowsNothingAndLoadsAgainNextTime)
{
    const auto missing = juce::URL (folder.getChildFile ("missing.png"));
    auto notAnImage = folder.getChildFile ("text.png");
    notAnImage.replaceWithText ("no picture here");

    // A PNG cut off after its first chunks: the toolkit's own reader would not survive it.
    juce::MemoryBlock whole;
    ASSERT_TRUE (juce::File (writePng ("whole.png", 64).getLocalFile()).loadFileAsData (whole));
    auto damaged = folder.getChildFile ("damaged.png");
    ASSERT_TRUE (damaged.replaceWithData (whole.getData(), whole.getSize() / 2));

    for (const auto& url : { missing, juce::URL (notAnImage), juce::URL (damaged) })
    {
        CSSImage img;
        img.setImage (url);
        ASSERT_TRUE (pumpUntil ([&] { return !img.isLoading(); }));
        EXPECT_FALSE (img.getImage().isValid());

        img.setImage (url);
        EXPECT_TRUE (img.isLoading());
    }
}

TEST_F (CssImageFiles, ANewUrlReplacesARunningLoad)
{
    const auto a = writePng ("first.png", 3);
    const auto b = writePng ("second.png", 5);

    CSSImage img;
    img.setImage (a);
    img.setImage (b);
    ASSERT_TRUE (pumpUntil ([&] { return !img.isLoading(); }));
    EXPECT_EQ (img.getImage().getWidth(), 5);

    // Deleting a component while it loads waits for the thread and drops the hand-over.
    const auto c = writePng ("third.png", 9);
    auto loading = std::make_unique<CSSImage>();
    loading->setImage (c);
    loading.reset();
    EXPECT_TRUE (test::pumpPosted()) << "a posted hand-over has run";
}

TEST (CssImagePaint, DrawsByTheSheetOfItsRootOrNotAtAll)
{
    struct Root : juce::Component, CSSRootComponent
    {
    };

    juce::Image red (juce::Image::ARGB, 10, 10, true);
    red.clear (red.getBounds(), juce::Colours::red);

    const auto paintedAlphaAt = [] (CSSImage& img, int x, int y)
    {
        juce::Image canvas (juce::Image::ARGB, 100, 50, true);
        juce::Graphics g (canvas);
        img.paint (g);
        return canvas.getPixelAt (x, y).getAlpha();
    };

    CSSImage outside;
    outside.setSize (100, 50);
    outside.setImage (red);
    EXPECT_EQ (paintedAlphaAt (outside, 50, 25), 0);

    Root root;
    root.animator.stopTimer();
    CSSImage img;
    root.addAndMakeVisible (img);
    img.setBounds (0, 0, 100, 50);
    img.setImage (red);
    setSelectorsOfComponent (&img, { ".picture" });

    // Without a sheet for it, nothing is drawn.
    EXPECT_EQ (paintedAlphaAt (img, 50, 25), 0);

    Parser p (".picture { object-fit: contain; }");
    p.parse();
    root.css = p.getCSSValues();
    root.css.clearCache (&img);

    // Contained: a centred 50 x 50 square.
    EXPECT_EQ (paintedAlphaAt (img, 50, 25), 255);
    EXPECT_EQ (paintedAlphaAt (img, 10, 25), 0);
}

TEST (CssImageCache, OnlyAnImageCountsAsAHit)
{
    UrlImageCache cache;
    const juce::URL url ("https://example.invalid/a.png");
    juce::Image img (juce::Image::ARGB, 2, 2, true);
    juce::Image other (juce::Image::ARGB, 3, 3, true);

    cache.addImage (url, {});
    EXPECT_FALSE (cache.getImage (url).isValid());

    // A null entry comes first, so the lookup still misses, but the pair is recorded.
    cache.addImage (url, img);
    EXPECT_EQ (cache.entries.size(), 2u);
    EXPECT_FALSE (cache.getImage (url).isValid());

    UrlImageCache fresh;
    fresh.addImage (url, img);
    fresh.addImage (url, other);
    EXPECT_EQ (fresh.entries.size(), 1u);
    EXPECT_EQ (fresh.getImage (url), img);
    EXPECT_FALSE (fresh.getImage (juce::URL ("https://example.invalid/b.png")).isValid());
}

} // namespace
} // namespace vezu::test
