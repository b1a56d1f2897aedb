#include "runtime/text/XmlFiles.h"

#include <gtest/gtest.h>

namespace
{

struct Case
{
    const char* name;
    std::string bytes;
    bool parses;
};

} // namespace

// A file cut inside a multi-byte character made JUCE's file parser read past its buffer (seen
// by the sanitizer builds); here it must only give no document.
TEST (XmlFiles, ParsesWellFormedFilesAndRefusesDamagedOnes)
{
    const Case cases[] = {
        { "plain", "<Preset Version=\"1.0.1\"><Content/></Preset>", true },
        { "two-byte character", "<Preset Name=\"Caf\xc3\xa9\"/>", true },
        { "cut in an attribute", "<Preset Name=\"ab\xe7", false },
        { "cut after the tag name", "<Preset type=\"x\xe7\xe7\xe7odi\xe7", false },
        { "empty", "", false },
    };

    juce::TemporaryFile temp (".xml");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (temp.getFile().replaceWithData (c.bytes.data(), c.bytes.size()));
        const auto xml = vezu::parseXmlFile (temp.getFile());
        EXPECT_EQ (xml != nullptr, c.parses);

        if (c.parses && xml != nullptr)
        {
            EXPECT_TRUE (xml->hasTagName ("Preset"));
        }
    }

    EXPECT_EQ (vezu::parseXmlFile (
                   juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("no-such-file.xml")),
               nullptr);
}
