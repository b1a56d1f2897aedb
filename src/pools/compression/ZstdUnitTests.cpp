/*
 * Runs random data through a conversion and its reverse and expects the result to equal the input.
 * runTest first fills small pools of texts and numbers, from which the random trees are built, so
 * the tests depend on that step. The compression and conversion tests go through one round trip
 * template, which takes the two directions and the comparison as callables. The gzip test stands
 * apart: it logs sizes and expects nothing. Temporary files live in a shared list until the run
 * ends.
 */
#include "pools/compression/ZstdUnitTests.h"

#include "pools/compression/ZCompressor.h"

namespace zstd
{

/** The messages of one kind of round trip. */
struct ZstdRoundTripKind
{
    const char* name;
    const char* thereFailed;
    const char* backFailed;
};

namespace
{

using PlainCompressor = ZCompressor<NoDictionaryProvider<void>>;

// Registers the test with JUCE's list of all tests.
const ZStdUnitTests zstdUnitTestsInstance;

/** input to middle by there, middle to output by back, and output equal to input. */
template <typename Input, typename Middle, typename Output, typename There, typename Back, typename Equal>
void zstdRoundTrip (juce::UnitTest& test, const ZstdRoundTripKind& kind, const Input& input, Middle middle,
                    Output output, There&& there, Back&& back, Equal&& equal)
{
    // Each round trip opens its own test entry, so several entries of one run carry the same name.
    // A failed first step does not stop the later ones; one fault can therefore show up as up to
    // three failed expectations.
    test.beginTest (kind.name);
    test.expect (there (input, middle).wasOk(), kind.thereFailed);
    test.expect (back (middle, output).wasOk(), kind.backFailed);
    test.expect (equal (input, output), "Not equal");
}

bool zstdSameText (const juce::String& a, const juce::String& b)
{
    return a == b;
}

bool zstdSameBlock (const juce::MemoryBlock& a, const juce::MemoryBlock& b)
{
    return a == b;
}

} // namespace

ZStdUnitTests::ZStdUnitTests() : juce::UnitTest ("Zstd Unit Tests", "Compression") {}

void ZStdUnitTests::runTest()
{
    // Clearing first lets the same object run again without the pools growing from run to run.
    texts.clear();
    doubles.clear();

    for (int i = 0; i < 16; ++i)
    {
        // The lengths run from 4 to 17, as nextInt (14) gives 0 to 13. These short texts serve as
        // tree types, property names and property values.
        texts.add (createRandomText (4 + random.nextInt (14)));
        doubles.add (random.nextDouble());
    }

    testBufferedCompression();
    testDirectCompression();
    testGzipSize();
    testConversions();
    // Deletes the temporary files now, so no File handed out by createTempFile may be used after
    // this point.
    tempFiles.clear();
}

juce::String ZStdUnitTests::createRandomText (int length)
{
    juce::String s;
    // One byte per letter is enough since the letters are ASCII, and the extra byte is for the
    // closing zero.
    s.preallocateBytes ((size_t) length + 1);

    // nextInt (25) gives 0 to 24, so the letters run from a to y.
    for (int i = 0; i < length; ++i)
        s << (juce::juce_wchar) ('a' + random.nextInt (25));

    return s;
}

// Needs filled pools, because it picks by index from texts and doubles.
juce::ValueTree ZStdUnitTests::createRandomTree (int depth)
{
    juce::ValueTree tree (texts[random.nextInt (texts.size())]);
    const int numProperties = random.nextInt (16);

    for (int i = 0; i < numProperties; ++i)
    {
        // A name drawn twice overwrites the earlier value, and the numbers all share the name
        // "value". A tree can therefore end up with fewer properties than numProperties.
        if (random.nextBool())
            tree.setProperty (juce::Identifier (texts[random.nextInt (texts.size())]),
                              texts[random.nextInt (texts.size())], nullptr);
        else
            tree.setProperty ("value", doubles[random.nextInt (doubles.size())], nullptr);
    }

    // nextInt needs a limit above zero, so depth 0 must stop here. With the default depth of 8,
    // the root gets 0 to 7 children, each built with depth 7; a node at depth 1 gets none, since
    // nextInt (1) is 0.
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
    // The list owns the TemporaryFile, which deletes its file when destroyed; the returned File is
    // only a path to it.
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
        // Properties are looked up by name, so their order does not matter, while children are
        // compared position by position.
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
    testCompression ({ "Testing buffered compression", "Compression failed", "Decompression failed" }, false);
}

void ZStdUnitTests::testDirectCompression()
{
    testCompression ({ "Testing direct compression", "Compression failed", "Decompression failed" }, true);
}

void ZStdUnitTests::testCompression (const ZstdRoundTripKind& kind, bool throughFile)
{
    PlainCompressor compressor;
    // Generic lambdas stand in for the overloaded compress and expand, which cannot be passed by
    // name; the argument types pick the overload at each call.
    auto compress = [&compressor] (const auto& input, auto& output) { return compressor.compress (input, output); };
    auto expand = [&compressor] (const auto& input, auto& output) { return compressor.expand (input, output); };

    auto check = [&] (const auto& input, auto output, auto&& equal)
    {
        // The type of the middle value decides the path: a File selects the overloads that write
        // and read files, a MemoryBlock those that stay in memory.
        if (throughFile)
            zstdRoundTrip (*this, kind, input, createTempFile(), output, compress, expand, equal);
        else
            zstdRoundTrip (*this, kind, input, juce::MemoryBlock(), output, compress, expand, equal);
    };

    check (createRandomTree(), juce::ValueTree(), treesAreEqual);
    check (createRandomText(), juce::String(), zstdSameText);
    check (createTempFileWithRandomText(), createTempFile(), filesHaveEqualText);
}

void ZStdUnitTests::testGzipSize()
{
    beginTest ("Testing GZIP size");
    const auto tree = createRandomTree();

    juce::MemoryOutputStream plain;
    tree.writeToStream (plain);

    juce::MemoryOutputStream gzipped;
    {
        // The inner scope destroys the gzip stream, which writes its remaining data, before the
        // size of gzipped is read.
        juce::GZIPCompressorOutputStream gzip (gzipped);
        tree.writeToStream (gzip);
    }

    logMessage ("Uncompressed size: " + juce::String ((juce::int64) plain.getDataSize()) + " bytes");
    logMessage ("Gzip size: " + juce::String ((juce::int64) gzipped.getDataSize()) + " bytes");
}

void ZStdUnitTests::testConversions()
{
    const ZstdRoundTripKind kind{ "Testing conversion without compression", "Conversion failed",
                                  "Deconversion failed" };
    auto convert = [] (const auto& input, auto& output) { return convertData (input, output); };
    auto check = [&] (const auto& input, auto middle, auto output, auto&& equal)
    { zstdRoundTrip (*this, kind, input, middle, output, convert, convert, equal); };

    check (createRandomTree(), juce::MemoryBlock(), juce::ValueTree(), treesAreEqual);
    check (createRandomTree(), createTempFile(), juce::ValueTree(), treesAreEqual);
    check (createRandomText(), juce::MemoryBlock(), juce::String(), zstdSameText);
    check (createRandomText(), createTempFile(), juce::String(), zstdSameText);

    // Kept in a variable because the pointer and the length must come from the same text. The
    // block leaves out the closing zero, so it also covers bytes that are not a terminated string.
    const auto text = createRandomText();
    check (juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()), createTempFile(), juce::MemoryBlock(),
           zstdSameBlock);
    check (createTempFileWithRandomText(), juce::MemoryBlock(), createTempFile(), filesHaveEqualText);
    check (createTempFileWithRandomText(), createTempFile(), createTempFile(), filesHaveEqualText);
}

} // namespace zstd
