/*
 * Feeds whole documents to the XML readers, from files and from text, and checks which are
 * accepted. Files are written as raw bytes, so encodings and cut characters reach the parser
 * exactly as listed. A refused or missing file gives a null pointer, while the separate check
 * returns a result whose message names the line.
 */
#include "runtime/text/XmlFiles.h"

#include <gtest/gtest.h>

namespace
{

struct XmlFilesCase
{
    const char* name;
    // A std::string rather than a C string, because the UTF-16 case holds zero bytes.
    std::string bytes;
    bool parses;
};

// Depth counts the open elements: 2 gives "<a><a></a></a>".
std::string xmlFilesNested (int depth)
{
    std::string s;

    for (int i = 0; i < depth; ++i)
        s += "<a>";

    for (int i = 0; i < depth; ++i)
        s += "</a>";

    return s;
}

} // namespace

// Every damaged document here once hung, overran or crashed JUCE's parser: a file cut inside a
// multi-byte character (a read past the buffer), a processing instruction inside an attribute
// list (an endless loop), deep nesting (its recursion).
TEST (XmlFiles, ParsesWellFormedFilesAndRefusesDamagedOnes)
{
    // The UTF-16 case passes its length, 2 bytes of mark plus 4 characters of 2 bytes, since the
    // constructor would otherwise stop at the first zero. The nesting cases sit on both sides of
    // the limit: maxXmlNesting itself is accepted, one more is refused.
    const XmlFilesCase cases[] = {
        { "plain", "<Preset Version=\"1.0.1\"><Content/></Preset>", true },
        { "declaration naming another encoding",
          "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<Preset Name=\"Caf\xc3\xa9\"/>", true },
        { "UTF-16 with its byte-order mark", std::string ("\xff\xfe<\0P\0/\0>\0", 10), true },
        { "cut in an attribute", "<Preset Name=\"ab\xe7", false },
        { "cut after the tag name", "<Preset type=\"x\xe7\xe7\xe7odi\xe7", false },
        { "processing instruction among attributes",
          "<Preset><Content><Control id=\"Bass\"v laue=\"-4.60\"<?xml version=\"1.0\" e/>\n<Controlnco "
          "ding=\"UT type=\"Scrip<?xmF-8\"?>l versi\n\n<Preset Verso",
          false },
        { "cut inside the first tag", "<Preset Version=\"1.0.1\"", false },
        { "unclosed element", "<Preset><Content></Preset>", false },
        { "nesting at the limit", xmlFilesNested (vezu::maxXmlNesting), true },
        { "nesting past the limit", xmlFilesNested (vezu::maxXmlNesting + 1), false },
        { "empty", "", false },
    };

    juce::TemporaryFile temp (".xml");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The same file is overwritten for each case. A failed write ends the test, as the parse
        // would otherwise judge the wrong content.
        ASSERT_TRUE (temp.getFile().replaceWithData (c.bytes.data(), c.bytes.size()));
        EXPECT_EQ (vezu::parseXmlFile (temp.getFile()) != nullptr, c.parses);
    }

    EXPECT_EQ (vezu::parseXmlFile (
                   juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("no-such-file.xml")),
               nullptr);
}

TEST (XmlFiles, TheCheckSaysWhyAndKeepsTheContent)
{
    EXPECT_TRUE (vezu::checkXmlDocument ("<a>\n<b/>\n</a>").wasOk());

    const auto r = vezu::checkXmlDocument ("<a>\n<b>\n</a>");
    ASSERT_TRUE (r.failed());
    EXPECT_TRUE (r.getErrorMessage().contains ("line 3")) << r.getErrorMessage();

    const auto xml = vezu::parseXmlText ("<Preset Name=\"x &amp; y\"><Content Processor=\"Interface\"/></Preset>");
    // The pointers are asserted before use, as a null one would crash the test program instead of
    // failing the test.
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("Name"), "x & y");
    ASSERT_NE (xml->getChildByName ("Content"), nullptr);
    EXPECT_EQ (xml->getChildByName ("Content")->getStringAttribute ("Processor"), "Interface");
}
