#include "ReferenceImages.h"
#include "Sanitizers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>

namespace
{

juce::MemoryBlock encoded (const juce::Image& img)
{
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (img, out);
    return out.getMemoryBlock();
}

// To the end of what was opened: JUCE's whole-file read takes the size from the path, which may
// name a newer file by then.
juce::MemoryBlock readWhole (const juce::File& f)
{
    std::ifstream in (f.getFullPathName().toStdString(), std::ios::binary);
    const std::string bytes{ std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };
    return juce::MemoryBlock (bytes.data(), bytes.size());
}

} // namespace

// Copies of the host tests run side by side on one artefact folder and read back what they
// wrote: a reader that caught a file half written crashed in the PNG reader.
TEST (ReferenceImages, AReaderOfAFileBeingRewrittenSeesOneWholePictureOrTheOther)
{
    juce::Image a (juce::Image::RGB, 96, 64, true);
    juce::Image b (juce::Image::RGB, 96, 64, true);
    a.clear (a.getBounds(), juce::Colours::red);

    for (int y = 0; y < b.getHeight(); ++y)
        for (int x = 0; x < b.getWidth(); ++x)
            b.setPixelAt (x, y, juce::Colour ((juce::uint8) x, (juce::uint8) y, (juce::uint8) (x ^ y)));

    const auto bytesA = encoded (a);
    const auto bytesB = encoded (b);

    const juce::TemporaryFile folder;
    ASSERT_TRUE (folder.getFile().createDirectory().wasOk());
    const auto target = folder.getFile().getChildFile ("shot.png");
    ASSERT_TRUE (vezu::test::writePng (a, target));

    std::atomic<bool> done{ false };
    std::thread writer (
        [&]
        {
            for (int i = 0; i < 300; ++i)
                vezu::test::writePng (i % 2 == 0 ? b : a, target);

            done = true;
        });

    int reads = 0, torn = 0;

    while (!done)
    {
        const auto read = readWhole (target);

        if (read != bytesA && read != bytesB)
            ++torn;

        ++reads;
    }

    writer.join();
    EXPECT_EQ (torn, 0) << "of " << reads << " reads";

    EXPECT_EQ (readWhole (target), bytesA);
    folder.getFile().deleteRecursively();
}

TEST (ReferenceImages, AFileThatCannotBeWrittenIsReported)
{
    const juce::Image img (juce::Image::RGB, 4, 4, true);
    EXPECT_FALSE (vezu::test::writePng (img, juce::File ("/nonexistent-folder/shot.png")));
}

namespace
{

/** A graph-like picture: a dark ground, a label and a two-pixel cable, each placed as given. */
juce::Image drawLabelAndCable (const juce::String& label, int labelX, int cableY)
{
    juce::Image img (juce::Image::RGB, 400, 200, true);
    juce::Graphics g (img);
    g.fillAll (juce::Colour (0xff262626));
    g.setColour (juce::Colours::white);
    g.setFont (juce::Font (14.0f));
    g.drawText (label, labelX, 10, 80, 20, juce::Justification::centredLeft, false);
    g.setColour (juce::Colour (0xff90ffb1));
    g.fillRect (20, cableY, 120, 2);
    return img;
}

} // namespace

// The share of differing pixels alone let a moved label or cable pass (a few hundred pixels of a
// large picture); differences gathered in one place fail, scattered single pixels do not.
TEST (ReferenceImages, AMovedLabelOrCableFailsWhileScatteredNoisePasses)
{
    if (VEZU_BUILT_WITH_SANITIZER)
        GTEST_SKIP() << "the sanitizer builds compare pictures by the share of differing pixels only";

    const auto reference = drawLabelAndCable ("Level", 30, 70);

    struct Case
    {
        const char* what;
        std::function<juce::Image()> draw;
        bool passes;
    };

    const Case cases[] = {
        { "the same picture", [] { return drawLabelAndCable ("Level", 30, 70); }, true },
        { "a pixel off here and there",
          [&]
          {
              auto img = reference.createCopy();

              for (int y = 3; y < img.getHeight(); y += 20)
                  for (int x = 5; x < img.getWidth(); x += 20)
                      img.setPixelAt (x, y, juce::Colours::magenta);

              return img;
          },
          true },
        { "three neighbouring pixels off",
          [&]
          {
              auto img = reference.createCopy();

              for (int x = 100; x < 103; ++x)
                  img.setPixelAt (x, 50, juce::Colours::magenta);

              return img;
          },
          true },
        { "the label three pixels to the right", [] { return drawLabelAndCable ("Level", 33, 70); }, false },
        { "one letter of the label changed", [] { return drawLabelAndCable ("Le|el", 30, 70); }, false },
        { "the cable six pixels lower", [] { return drawLabelAndCable ("Level", 30, 76); }, false },
    };

    const juce::TemporaryFile folder;
    ASSERT_TRUE (folder.getFile().createDirectory().wasOk());
    ASSERT_TRUE (vezu::test::writePng (reference, folder.getFile().getChildFile ("graph.png")));

    for (const auto& c : cases)
    {
        const auto actual = c.draw();

        // Each change stays inside the allowance for the share, as for the graph pictures.
        int differing = 0;

        for (int y = 0; y < actual.getHeight(); ++y)
            for (int x = 0; x < actual.getWidth(); ++x)
                if (actual.getPixelAt (x, y) != reference.getPixelAt (x, y))
                    ++differing;

        EXPECT_LE (differing, actual.getWidth() * actual.getHeight() / 100) << c.what;
        EXPECT_EQ (vezu::test::matchesReference (actual, folder.getFile(), "graph", 0.01, 24, 1), c.passes) << c.what;
    }

    folder.getFile().deleteRecursively();
}
