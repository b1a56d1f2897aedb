// The sample installation dialog: its first status text follows what the choosers hold, and the
// leading text of an archive stops at the first zero byte, or after a bounded read.
#include "ui/modal/SampleDataImporter.h"

#include <gtest/gtest.h>

namespace vezu
{
namespace
{

juce::String statusOf (SampleDataImporter& d)
{
    return d.getTextEditor ("state")->getText();
}

TEST (SampleDataImporter, FirstStatusFollowsTheChosenArchiveAndFolder)
{
    juce::TemporaryFile archive (".hr1");
    ASSERT_TRUE (archive.getFile().replaceWithText ("x"));

    {
        SampleDataImporter d (nullptr, archive.getFile());
        EXPECT_EQ (d.getArchiveFile(), archive.getFile());
        EXPECT_EQ (d.getTargetFolder(), SampleDataImporter::getDefaultTargetFolder());
        EXPECT_TRUE (d.getTargetFolder().isDirectory());
        EXPECT_EQ (statusOf (d), "Press OK to extract the samples");
    }

    SampleDataImporter none (nullptr);
    EXPECT_EQ (statusOf (none), "Please choose the Sample Archive file");
}

TEST (SampleDataImporter, LeadingTextOfTheArchive)
{
    juce::TemporaryFile archive (".hr1");
    const auto f = archive.getFile();

    struct Case
    {
        const char* what;
        juce::MemoryBlock content;
        juce::String expected;
    };

    const juce::MemoryBlock big (SampleDataImporter::maxLeadingText + 100, true);
    juce::MemoryBlock noZero;

    for (int i = 0; i < SampleDataImporter::maxLeadingText + 100; ++i)
        noZero.append ("a", 1);

    const Case cases[] = {
        { "zero ended", juce::MemoryBlock ("abc\0def", 7), "abc" },
        { "no zero byte", juce::MemoryBlock ("abc", 3), "abc" },
        { "zero first", big, {} },
        { "long without zero", noZero, juce::String::repeatedString ("a", SampleDataImporter::maxLeadingText) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_TRUE (f.replaceWithData (c.content.getData(), c.content.getSize()));
        SampleDataImporter d (nullptr, f);
        EXPECT_EQ (d.readLeadingText(), c.expected);
    }

    SampleDataImporter missing (nullptr, f.getSiblingFile ("missing.hr1"));
    EXPECT_EQ (missing.readLeadingText(), juce::String());
}

} // namespace
} // namespace vezu
