#include "ReferenceImages.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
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
