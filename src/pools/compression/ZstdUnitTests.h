// The compression layer's built-in self-test: value trees, texts and files through buffered and
// direct compression and through the plain conversions, with random data each run.
#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace zstd
{

struct ZstdRoundTripKind;

class ZStdUnitTests : public juce::UnitTest
{
public:
    ZStdUnitTests();

    void runTest() override;

private:
    juce::String createRandomText (int length = 2048);
    juce::ValueTree createRandomTree (int depth = 8);

    /** A new temporary file, deleted when the test object goes. */
    juce::File createTempFile();
    juce::File createTempFileWithRandomText();

    static bool filesHaveEqualText (const juce::File& a, const juce::File& b);
    static bool treesAreEqual (const juce::ValueTree& a, const juce::ValueTree& b);

    void testBufferedCompression();
    void testDirectCompression();

    /** Trees, texts and files compressed into a block, or a file, and expanded again. */
    void testCompression (const ZstdRoundTripKind& kind, bool throughFile);
    void testGzipSize();
    void testConversions();

    juce::Random random{ juce::Random::getSystemRandom().nextInt64() };
    juce::StringArray texts;
    juce::Array<double> doubles;
    juce::OwnedArray<juce::TemporaryFile> tempFiles;
};

} // namespace zstd
