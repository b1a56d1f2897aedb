#include "pools/compression/ZstdUnitTests.h"

#include "pools/compression/ZCompressor.h"

namespace zstd
{

namespace
{

using PlainCompressor = ZCompressor<NoDictionaryProvider<void>>;

// Registers the test with JUCE's list of all tests.
const ZStdUnitTests zstdUnitTestsInstance;

} // namespace

ZStdUnitTests::ZStdUnitTests() : juce::UnitTest ("Zstd Unit Tests", "Compression") {}

void ZStdUnitTests::runTest()
{
    texts.clear();
    doubles.clear();

    for (int i = 0; i < 16; ++i)
    {
        texts.add (createRandomText (4 + random.nextInt (14)));
        doubles.add (random.nextDouble());
    }

    testBufferedCompression();
    testDirectCompression();
    testGzipSize();
    testConversions();
    tempFiles.clear();
}

juce::String ZStdUnitTests::createRandomText (int length)
{
    juce::String s;
    s.preallocateBytes ((size_t) length + 1);

    for (int i = 0; i < length; ++i)
        s << (juce::juce_wchar) ('a' + random.nextInt (25));

    return s;
}

juce::ValueTree ZStdUnitTests::createRandomTree (int depth)
{
    juce::ValueTree tree (texts[random.nextInt (texts.size())]);
    const int numProperties = random.nextInt (16);

    for (int i = 0; i < numProperties; ++i)
    {
        if (random.nextBool())
            tree.setProperty (juce::Identifier (texts[random.nextInt (texts.size())]),
                              texts[random.nextInt (texts.size())], nullptr);
        else
            tree.setProperty ("value", doubles[random.nextInt (doubles.size())], nullptr);
    }

    if (depth > 0)
    {
        const int numChildren = random.nextInt (depth);

        for (int i = 0; i < numChildren; ++i)
            tree.appendChild (createRandomTree (depth - 1), nullptr);
    }

    return tree;
}

juce::File ZStdUnitTests::createTempFile()
{
    return tempFiles.add (new juce::TemporaryFile (".dat"))->getFile();
}

juce::File ZStdUnitTests::createTempFileWithRandomText()
{
    auto f = createTempFile();
    f.replaceWithText (createRandomText());
    return f;
}

bool ZStdUnitTests::filesHaveEqualText (const juce::File& a, const juce::File& b)
{
    return a.loadFileAsString() == b.loadFileAsString();
}

bool ZStdUnitTests::treesAreEqual (const juce::ValueTree& a, const juce::ValueTree& b)
{
    if (a.getType() != b.getType() || a.getNumChildren() != b.getNumChildren())
        return false;

    for (int i = 0; i < a.getNumProperties(); ++i)
    {
        const auto id = a.getPropertyName (i);

        if (!b.hasProperty (id) || a[id] != b[id])
            return false;
    }

    for (int i = 0; i < a.getNumChildren(); ++i)
        if (!treesAreEqual (a.getChild (i), b.getChild (i)))
            return false;

    return true;
}

void ZStdUnitTests::testBufferedCompression()
{
    PlainCompressor compressor;

    {
        beginTest ("Testing buffered compression");
        const auto tree = createRandomTree();
        juce::MemoryBlock block;
        juce::ValueTree restored;
        expect (compressor.compress (tree, block).wasOk(), "Compression failed");
        expect (compressor.expand (block, restored).wasOk(), "Decompression failed");
        expect (treesAreEqual (tree, restored), "Not equal");
    }

    {
        beginTest ("Testing buffered compression");
        const auto text = createRandomText();
        juce::MemoryBlock block;
        juce::String restored;
        expect (compressor.compress (text, block).wasOk(), "Compression failed");
        expect (compressor.expand (block, restored).wasOk(), "Decompression failed");
        expect (text == restored, "Not equal");
    }

    {
        beginTest ("Testing buffered compression");
        const auto input = createTempFileWithRandomText();
        const auto output = createTempFile();
        juce::MemoryBlock block;
        expect (compressor.compress (input, block).wasOk(), "Compression failed");
        expect (compressor.expand (block, output).wasOk(), "Decompression failed");
        expect (filesHaveEqualText (input, output), "Not equal");
    }
}

void ZStdUnitTests::testDirectCompression()
{
    PlainCompressor compressor;

    {
        beginTest ("Testing direct compression");
        const auto tree = createRandomTree();
        const auto file = createTempFile();
        juce::ValueTree restored;
        expect (compressor.compress (tree, file).wasOk(), "Compression failed");
        expect (compressor.expand (file, restored).wasOk(), "Decompression failed");
        expect (treesAreEqual (tree, restored), "Not equal");
    }

    {
        beginTest ("Testing direct compression");
        const auto text = createRandomText();
        const auto file = createTempFile();
        juce::String restored;
        expect (compressor.compress (text, file).wasOk(), "Compression failed");
        expect (compressor.expand (file, restored).wasOk(), "Decompression failed");
        expect (text == restored, "Not equal");
    }

    {
        beginTest ("Testing direct compression");
        const auto input = createTempFileWithRandomText();
        const auto compressed = createTempFile();
        const auto output = createTempFile();
        expect (compressor.compress (input, compressed).wasOk(), "Compression failed");
        expect (compressor.expand (compressed, output).wasOk(), "Decompression failed");
        expect (filesHaveEqualText (input, output), "Not equal");
    }
}

void ZStdUnitTests::testGzipSize()
{
    beginTest ("Testing GZIP size");
    const auto tree = createRandomTree();

    juce::MemoryOutputStream plain;
    tree.writeToStream (plain);

    juce::MemoryOutputStream gzipped;
    {
        juce::GZIPCompressorOutputStream gzip (gzipped);
        tree.writeToStream (gzip);
    }

    logMessage ("Uncompressed size: " + juce::String ((juce::int64) plain.getDataSize()) + " bytes");
    logMessage ("Gzip size: " + juce::String ((juce::int64) gzipped.getDataSize()) + " bytes");
}

void ZStdUnitTests::testConversions()
{
    auto roundTrip = [this] (const auto& input, auto& intermediate, auto& output, auto&& equal)
    {
        beginTest ("Testing conversion without compression");
        expect (convertData (input, intermediate).wasOk(), "Conversion failed");
        expect (convertData (intermediate, output).wasOk(), "Deconversion failed");
        expect (equal (input, output), "Not equal");
    };

    auto sameTree = [] (const juce::ValueTree& a, const juce::ValueTree& b) { return treesAreEqual (a, b); };
    auto sameText = [] (const juce::String& a, const juce::String& b) { return a == b; };
    auto sameBlock = [] (const juce::MemoryBlock& a, const juce::MemoryBlock& b) { return a == b; };
    auto sameFile = [] (const juce::File& a, const juce::File& b) { return filesHaveEqualText (a, b); };

    {
        const auto tree = createRandomTree();
        juce::MemoryBlock block;
        juce::ValueTree restored;
        roundTrip (tree, block, restored, sameTree);
    }

    {
        const auto tree = createRandomTree();
        const auto file = createTempFile();
        juce::ValueTree restored;
        roundTrip (tree, file, restored, sameTree);
    }

    {
        const auto text = createRandomText();
        juce::MemoryBlock block;
        juce::String restored;
        roundTrip (text, block, restored, sameText);
    }

    {
        const auto text = createRandomText();
        const auto file = createTempFile();
        juce::String restored;
        roundTrip (text, file, restored, sameText);
    }

    {
        const auto text = createRandomText();
        const juce::MemoryBlock block (text.toRawUTF8(), text.getNumBytesAsUTF8());
        const auto file = createTempFile();
        juce::MemoryBlock restored;
        roundTrip (block, file, restored, sameBlock);
    }

    {
        const auto input = createTempFileWithRandomText();
        juce::MemoryBlock block;
        const auto output = createTempFile();
        roundTrip (input, block, output, sameFile);
    }

    {
        const auto input = createTempFileWithRandomText();
        const auto middle = createTempFile();
        const auto output = createTempFile();
        roundTrip (input, middle, output, sameFile);
    }
}

} // namespace zstd
