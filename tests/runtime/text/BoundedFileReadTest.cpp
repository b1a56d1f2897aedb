// Whole-file reads with a limit: regular files by their size, devices and files that tell no
// size as streams cut at the limit, and XML files read through them.

#include "runtime/text/BoundedFileRead.h"
#include "runtime/text/XmlFiles.h"

#include <gtest/gtest.h>

namespace
{
using Outcome = vezu::BoundedFileRead::Outcome;

// A folder that lasts as long as the test's scope. The member is initialised before the
// constructor's body runs, so the name is chosen by the time the directory is created. The
// destructor deletes it with its contents, also when an assertion leaves the test early.
struct TempFolder
{
    TempFolder() { root.createDirectory(); }
    ~TempFolder() { root.deleteRecursively(); }
    juce::File root = juce::File::createTempFile ("bounded-read");
};
} // namespace

TEST (BoundedFileRead, ReadsUpToTheLimitAndRefusesWhatGoesBeyond)
{
    TempFolder t;
    const auto text = t.root.getChildFile ("text.txt");
    // Ten bytes, so the limits 10 and 9 below lie on both sides of the boundary: a file exactly as
    // large as the limit is still read.
    ASSERT_TRUE (text.replaceWithText ("0123456789"));

    const struct
    {
        const char* name;
        juce::File file;
        juce::int64 limit;
        Outcome outcome;
        // The size of the block after the call. It is 0 for every refusal, so a caller does not
        // find a part of the data there.
        size_t size;
    } cases[] = {
        { "a file within the limit", text, 10, Outcome::read, 10 },
        { "a file over the limit", text, 9, Outcome::tooLarge, 0 },
        { "a device that never ends", juce::File ("/dev/zero"), 100000, Outcome::tooLarge, 0 },
        { "an empty device", juce::File ("/dev/null"), 100, Outcome::read, 0 },
        { "a missing file", t.root.getChildFile ("missing"), 100, Outcome::unreadable, 0 },
        { "a directory", t.root, 100, Outcome::unreadable, 0 },
        { "no file", juce::File(), 100, Outcome::unreadable, 0 },
    };

    for (const auto& c : cases)
    {
        juce::MemoryBlock data;
        EXPECT_EQ (vezu::BoundedFileRead::read (c.file, data, c.limit), c.outcome) << c.name;
        EXPECT_EQ (data.getSize(), c.size) << c.name;
    }

    EXPECT_EQ (vezu::BoundedFileRead::getKnownSize (text), 10);

    // -1 means that no size is known, which differs from a size of 0. Code that measures first
    // must take it as a reason to read with a limit, not as an empty file.
    for (const auto& unknown : { juce::File ("/dev/zero"), juce::File ("/proc/self/status"), t.root })
        EXPECT_EQ (vezu::BoundedFileRead::getKnownSize (unknown), -1) << unknown.getFullPathName();

    // A regular file that reports no size (as /proc does) is read as a stream.
    juce::String status;
    EXPECT_EQ (vezu::BoundedFileRead::readText (juce::File ("/proc/self/status"), status), Outcome::read);
    EXPECT_TRUE (status.contains ("Pid:"));

    juce::String decoded;
    // The first letter takes two bytes in UTF-8, so the comparison fails if bytes are taken for
    // characters.
    ASSERT_TRUE (text.replaceWithText (juce::String::fromUTF8 ("\xc3\xa4 text"), false, true));
    EXPECT_EQ (vezu::BoundedFileRead::readText (text, decoded), Outcome::read);
    EXPECT_EQ (decoded, juce::String::fromUTF8 ("\xc3\xa4 text"));

    // The limit is given in bytes and told in units of 1024: 16 << 20 is 16 MB and 4096 is 4 kB.
    EXPECT_EQ (vezu::BoundedFileRead::describeTooLarge (text, 16 << 20),
               text.getFullPathName() + " is larger than 16 MB");
    EXPECT_EQ (vezu::BoundedFileRead::describeTooLarge (text, 4096), text.getFullPathName() + " is larger than 4 kB");
}

TEST (BoundedFileRead, XmlFilesAreReadWithinTheirLimit)
{
    TempFolder t;
    const auto xml = t.root.getChildFile ("doc.xml");
    // The text has 12 bytes: it fits the default limit but not the limit of 5 below, where null is
    // returned although the XML is well formed.
    ASSERT_TRUE (xml.replaceWithText ("<Doc a=\"1\"/>"));

    EXPECT_NE (vezu::parseXmlFile (xml), nullptr);
    EXPECT_EQ (vezu::parseXmlFile (xml, 5), nullptr);
    // The device would deliver bytes for ever, so this call returns just because reading ends at
    // 65536 bytes.
    EXPECT_EQ (vezu::parseXmlFile (juce::File ("/dev/zero"), 1 << 16), nullptr);
}

TEST (BoundedFileRead, StreamsEndAtTheirLengthTheLimitOrAStop)
{
    juce::MemoryBlock source;
    // The source must be larger than one chunk, or the stop between chunks would have no place to
    // happen.
    source.setSize (300000, true);

    const struct
    {
        const char* name;
        juce::int64 limit;
        int stopAfterAsks; // -1: never
        Outcome outcome;
        size_t size;
    } cases[] = {
        { "within the limit", 300000, -1, Outcome::read, 300000 },
        { "a length over the limit", 299999, -1, Outcome::tooLarge, 0 },
        { "a stop before the first chunk", 300000, 0, Outcome::stopped, 0 },
        { "a stop between chunks", 300000, 2, Outcome::stopped, 0 },
    };

    for (const auto& c : cases)
    {
        juce::MemoryInputStream in (source, false);
        juce::MemoryBlock data;
        int asks = 0;
        // With -1 the first condition ends the test, so no stop is asked for. With 2 the asks
        // numbered 0 and 1 go on and the third one stops, after data has been read, and the block
        // must still end up empty.
        const auto stop = [&] { return c.stopAfterAsks >= 0 && asks++ >= c.stopAfterAsks; };

        EXPECT_EQ (vezu::BoundedFileRead::readStream (in, data, c.limit, stop), c.outcome) << c.name;
        EXPECT_EQ (data.getSize(), c.size) << c.name;
    }
}
