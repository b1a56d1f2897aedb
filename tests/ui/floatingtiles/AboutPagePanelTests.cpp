// The about page: which lines its switches give, where the text goes, and its stored keys.

#include "ui/floatingtiles/AboutPagePanel.h"
#include "ui/floatingtiles/FloatingTile.h"

#include <gtest/gtest.h>

namespace vezu
{

TEST (AboutPagePanel, SwitchesChooseTheLinesAndTheImageMovesTheTextDown)
{
    struct Case
    {
        const char* what;
        const char* json;
        int width, height;
        juce::String text;
        juce::Rectangle<int> area;
    };

    // The expected date goes through the panel's own formatter, so the text does not depend on the
    // day of the build. The format itself is checked with a fixed date after the loop.
    const auto built = "Build Time: " + AboutPagePanel::formatBuildDate (juce::Time::getCompilationDate()) + "\n";

    // With a custom image the text area keeps 10 pixels from the edges and is at most 130 high in
    // these cases. At 300 x 400 it ends at 390 and starts at 390 - 130 = 260; at 80 x 30 only 30 -
    // 20 = 10 remain. Without the image the text has the whole panel.
    const Case cases[] = {
        { "the product's tile",
          R"({"ShowVersion": true, "UseCustomImage": true, "ShowProductName": false,
           "BuildDate": false, "CopyrightNotice": "", "WebsiteURL": ""})",
          80,
          30,
          "Version: 1.0.1\n\n\nBuilt with VEZU Version 4.1.0\n",
          { 10, 10, 60, 10 } },
        { "defaults",
          "{}",
          200,
          100,
          "Orvallis\n\nVersion: 1.0.1\n\n\nBuilt with VEZU Version 4.1.0\n" + built,
          { 0, 0, 200, 100 } },
        { "notice and address",
          R"({"ShowVersion": false, "ShowProductName": false, "BuildDate": false,
           "CopyrightNotice": "(c) Us", "WebsiteURL": "https://example.org", "UseCustomImage": true})",
          300,
          400,
          "\nBuilt with VEZU Version 4.1.0\n(c) Us\nhttps://example.org\n",
          { 10, 260, 280, 130 } },
    };

    for (const auto& c : cases)
    {
        AboutPagePanel p (nullptr);
        p.setSize (c.width, c.height);
        p.fromDynamicObject (juce::JSON::parse (c.json));
        EXPECT_EQ (p.getText().getText(), c.text) << c.what;
        EXPECT_EQ (p.getTextArea(), c.area) << c.what;
    }

    // juce::Time counts months from 0, so 11 is December. The day has no leading zero.
    EXPECT_EQ (AboutPagePanel::formatBuildDate (juce::Time (2026, 11, 4, 12, 0)), "4 Dec 2026");
}

TEST (AboutPagePanel, EveryKeyIsWrittenAndReadBack)
{
    AboutPagePanel p (nullptr);
    // Only two keys are given; the other four must still be written, from their defaults.
    p.fromDynamicObject (juce::JSON::parse (R"({"BuildDate": false, "WebsiteURL": "x.org"})"));
    const auto v = p.toDynamicObject();

    for (auto* key :
         { "ShowProductName", "UseCustomImage", "CopyrightNotice", "ShowVersion", "BuildDate", "WebsiteURL" })
        EXPECT_TRUE (v.hasProperty (key)) << key;

    // A missing property would also convert to false, so this means something only because the
    // loop above proved the key exists.
    EXPECT_FALSE ((bool) v["BuildDate"]);
    EXPECT_EQ (v["WebsiteURL"].toString(), "x.org");
    EXPECT_TRUE ((bool) v["ShowVersion"]);

    // Here the panel is created by the tile from its type name, which checks that the name leads
    // to this class.
    FloatingTile tile (nullptr, nullptr, juce::JSON::parse (R"({"Type": "AboutPagePanel"})"));
    EXPECT_NE (dynamic_cast<AboutPagePanel*> (tile.getCurrentFloatingPanel()), nullptr);
}

} // namespace vezu
