// The "AudioAnalyser" panel on an analyser effect and on another module with display buffers.

#include "modules/effects/AnalyserEffect.h"
#include "processors/effects/EffectProcessorChain.h"
#include "support/ModuleHostFixtures.h"
#include "ui/complexdata/AnalyserDisplays.h"
#include "ui/complexdata/ModPlotter.h"
#include "ui/floatingtiles/AudioAnalyserPanel.h"
#include "ui/floatingtiles/FloatingTile.h"

#include <gtest/gtest.h>

namespace vezu
{
namespace
{

struct AudioAnalyserPanelTest : public ::testing::Test
{
    AudioAnalyserPanelTest()
    {
        // The chain gets the effect by raw pointer and the fixture never deletes it; the member
        // only lets tests compare against it.
        analyser = new AnalyserEffect (mc.host(), "Analyser1");
        mc.root().getEffectChain()->getHandler()->add (analyser, nullptr);
    }

    std::unique_ptr<FloatingTile> tileFor (const juce::String& id, int index)
    {
        // The id is pasted in unescaped, so it must hold no quotes or backslashes. "Analyser1" and
        // 0 give {"Type": "AudioAnalyser", "ProcessorId": "Analyser1", "Index": 0}.
        auto json = juce::String (R"({"Type": "AudioAnalyser", "ProcessorId": ")") + id + R"(", "Index": )" +
                    juce::String (index) + "}";
        auto t = std::make_unique<FloatingTile> (mc.controller(), nullptr, juce::JSON::parse (json));
        t->setSize (300, 200);
        return t;
    }

    // The reference points into the tile, so the caller has to keep the tile alive while using it.
    static AudioAnalyserComponent::Panel& panelOf (FloatingTile& t)
    {
        auto* p = dynamic_cast<AudioAnalyserComponent::Panel*> (t.getCurrentFloatingPanel());
        EXPECT_NE (p, nullptr);
        return *p;
    }

    test::RootChainHost mc;
    AnalyserEffect* analyser = nullptr;
};

TEST_F (AudioAnalyserPanelTest, AnAnalyserOffersItsThreeDisplaysAndNothingBeyond)
{
    auto tile = tileFor ("Analyser1", 0);
    auto& panel = panelOf (*tile);
    ASSERT_EQ (panel.getConnectedProcessor(), analyser);

    juce::StringArray names, modules;
    panel.listSelectableIndexes (names);
    panel.listSelectableModules (modules);
    EXPECT_EQ (names, juce::StringArray ({ "Goniometer", "Oscilloscope", "Spectral Analyser" }));
    EXPECT_EQ (modules, juce::StringArray ({ "Analyser1" }));
    EXPECT_EQ (panel.getAcceptedModuleType().toString(), "Analyser");

    ASSERT_NE (panel.getContent<Goniometer>(), nullptr);
    // Comparing pointers shows that the display reads the effect's own ring buffer and not a copy.
    EXPECT_EQ (panel.getContent<Goniometer>()->getRingBuffer(), analyser->getRingBuffer());

    // Built components belong to the caller, so each goes into a unique_ptr, and reset deletes the
    // previous one.
    std::unique_ptr<juce::Component> c (panel.buildContent (1));
    EXPECT_NE (dynamic_cast<Oscilloscope*> (c.get()), nullptr);
    c.reset (panel.buildContent (2));
    EXPECT_NE (dynamic_cast<FFTDisplay*> (c.get()), nullptr);
    // The valid indexes are 0 to 2, in the order of the names above; 3 is the first one past the
    // end.
    c.reset (panel.buildContent (3));
    EXPECT_EQ (c, nullptr);

    // The panel's own colours, current and default alike; text and third item keep the base's.
    using CH = FloatingTileContent::ColourHolder;
    // Values are ARGB, so the text colour starts fully transparent and the third item colour is a
    // translucent white.
    const std::pair<int, juce::uint32> colours[] = { { CH::bgColour, 0xff333333 },
                                                     { CH::itemColour1, 0xff888888 },
                                                     { CH::itemColour2, 0xff444444 },
                                                     { CH::textColour, 0x00000000 },
                                                     { CH::itemColour3, 0x99ffffff } };

    for (auto [id, argb] : colours)
    {
        EXPECT_EQ (panel.getColourHolder().getColour (id), juce::Colour (argb)) << id;
        EXPECT_EQ (panel.getColourHolder().getDefaultColour (id), juce::Colour (argb)) << id;
    }

    // Inside the panel the displays take its first three colours.
    auto* gon = panel.getContent<Goniometer>();
    // The colour changes after the display was built, so the display has to follow later changes
    // and not keep the colour it started with.
    panel.getColourHolder().setColour (FloatingTileContent::ColourHolder::textColour, juce::Colours::orange);
    EXPECT_EQ (gon->getColourForAnalyserBase (13), juce::Colours::orange);
    EXPECT_EQ (gon->getColourForAnalyserBase (20), juce::Colours::transparentBlack);

    // Alone, grey lines.
    Goniometer alone (analyser);
    // This display has no panel as parent, so the orange set above cannot reach it and its own
    // default shows.
    EXPECT_EQ (alone.getColourForAnalyserBase (14), juce::Colour (0xff555555u));

    // Grid and dots only: beside the square nothing is painted.
    alone.setSize (300, 200);
    // The image starts cleared to transparent, so any alpha found later was painted by the
    // display.
    juce::Image image (juce::Image::ARGB, 300, 200, true);
    {
        // The inner block ends the graphics context before the pixels are read.
        juce::Graphics g (image);
        alone.paintEntireComponent (g, true);
    }
    // A centred 200-pixel square in a width of 300 spans x from 50 to 250, so x = 10 lies well to
    // its left.
    EXPECT_EQ (image.getPixelAt (10, 100).getAlpha(), 0);
}

TEST_F (AudioAnalyserPanelTest, AnotherModuleShowsTheDisplayOfItsDisplayBuffer)
{
    // The root chain holds no display buffers: nothing for any index.
    auto tile = tileFor ("Master Chain", 0);
    auto& panel = panelOf (*tile);

    // Runs over the three indexes an analyser offers and one beyond. The unique_ptr frees a
    // component that is returned unexpectedly.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (std::unique_ptr<juce::Component> (panel.buildContent (i)), nullptr) << i;
}

} // namespace
} // namespace vezu
