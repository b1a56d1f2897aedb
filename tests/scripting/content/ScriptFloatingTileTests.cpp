// What a floating tile of an interface script offers its property editor: the panel types of
// an exported product and the font names.

#include "scripting/content/ScriptFloatingTile.h"
#include "scripting/processor/JavascriptMidiProcessor.h"
#include "support/ScriptedInterface.h"

namespace vezu::test
{
namespace
{

TEST (ScriptFloatingTile, OffersThePanelTypesAndTheBuiltInProjectAndSystemFonts)
{
    HeadlessModuleHost mc;

    // A font the project loaded, named by its id.
    juce::ValueTree fonts ("CustomFonts"), font ("Font");
    juce::MemoryBlock data;
    ASSERT_TRUE (juce::File ("/usr/share/fonts/truetype/lato/Lato-Regular.ttf").loadFileAsData (data));
    font.setProperty ("Data", data, nullptr);
    font.setProperty ("FontId", "ProjectFace", nullptr);
    fonts.appendChild (font, nullptr);
    mc.loadCustomFonts (fonts);

    JavascriptMidiProcessor module{ mc.controller(), "Interface" };
    compileScript (module, "Content.addFloatingTile(\"Tile\", 0, 0);");

    auto* tile = module.getContent()->getComponent ("Tile");
    ASSERT_NE (dynamic_cast<ScriptingApi::Content::ScriptFloatingTile*> (tile), nullptr);

    const auto types = tile->getOptionsForProperty ("ContentType");
    EXPECT_EQ (types.size(), 26);
    EXPECT_EQ (types[0], "Empty");
    EXPECT_EQ (types[16], "FilterDisplay");
    EXPECT_EQ (types[25], "MatrixPeakMeter");

    const auto systemFonts = juce::Font::findAllTypefaceNames();
    const auto names = tile->getOptionsForProperty ("Font");
    ASSERT_EQ (names.size(), 4 + systemFonts.size());
    EXPECT_EQ (juce::StringArray (names.begin(), 4).joinIntoString ("|"), "Default|Oxygen|Source Code Pro|ProjectFace");
    EXPECT_EQ (juce::StringArray (names.begin() + 4, systemFonts.size()), systemFonts);

    // Every other property keeps the component's own choices.
    EXPECT_EQ (tile->getOptionsForProperty ("parentComponent").joinIntoString ("|"), "");
}

struct TileNotices final : SafeChangeListener
{
    void changeListenerCallback (SafeChangeBroadcaster*) override { ++count; }
    int count = 0;
};

// A tile's value is kept exactly as given and tells no widget, listener or callback.
TEST (ScriptFloatingTile, AValueIsStoredAndNothingElseHappens)
{
    HeadlessModuleHost mc;
    JavascriptMidiProcessor module{ mc.controller(), "Interface" };
    compileScript (module, "const var t = Content.addFloatingTile(\"Tile\", 0, 0);\n"
                           "Content.makeFrontInterface(600, 400);");
    auto* tile = module.getContent()->getComponent ("Tile");
    ASSERT_NE (tile, nullptr);
    TileNotices notices;
    tile->addChangeListener (&notices);

    for (const auto& v : { juce::var (5000.25), juce::var ("text"), juce::var (juce::Array<juce::var>{ 1, 2 }) })
    {
        tile->setValue (v);
        EXPECT_TRUE (tile->getValue().equalsWithSameType (v)) << v.toString();
    }

    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    EXPECT_EQ (notices.count, 0);
    tile->removeChangeListener (&notices);
}

// A tile made from saved interface data starts with an empty description; the content's
// restore sets the saved properties through the setter, which builds it.
TEST (ScriptFloatingTile, SavedPropertiesReachTheDescriptionThroughTheSetter)
{
    HeadlessModuleHost mc;
    JavascriptMidiProcessor module{ mc.controller(), "Interface" };
    compileScript (module, "");
    auto& content = *module.getContent();

    juce::ValueTree node ("Component");
    node.setProperty ("type", "ScriptFloatingTile", nullptr);
    node.setProperty ("id", "Tile", nullptr);
    node.setProperty ("ContentType", "Keyboard", nullptr);
    node.setProperty ("Data", "{\"KeyWidth\": 20}", nullptr);

    ScriptingApi::Content::ScriptComponent::Ptr loose (
        new ScriptingApi::Content::ScriptFloatingTile (content, "Tile", node));
    EXPECT_TRUE (dynamic_cast<ScriptingApi::Content::ScriptFloatingTile*> (loose.get())->getTileDescription().isVoid());

    juce::ValueTree root ("ContentProperties");
    root.appendChild (node.createCopy(), nullptr);
    content.setContentProperties (root, true);
    auto* tile = dynamic_cast<ScriptingApi::Content::ScriptFloatingTile*> (content.getComponent ("Tile"));
    ASSERT_NE (tile, nullptr);
    EXPECT_EQ (juce::JSON::toString (tile->getTileDescription(), true), "{\"Type\": \"Keyboard\", \"KeyWidth\": 20}");
}

} // namespace
} // namespace vezu::test
