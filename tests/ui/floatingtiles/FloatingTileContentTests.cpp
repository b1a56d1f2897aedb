// The panel factory, the fallback panels and the content base's description keys.

#include "scripting/content/ScriptFloatingTile.h"
#include "support/ModuleHostFixtures.h"
#include "ui/floatingtiles/FallbackPanels.h"
#include "ui/floatingtiles/FloatingTileContainer.h"
#include "ui/floatingtiles/MatrixPeakMeter.h"

#include <gtest/gtest.h>

namespace vezu
{

namespace
{
// Builds tiles, mostly with null for the first two constructor arguments, from JSON descriptions
// and checks which panel the factory made, what that panel holds and what it writes back. parse
// turns a literal into a var and fails the test when the text gives none, so a typo in a
// description cannot pass for a missing one. Other tests drive a bare factory, whose ids idsOf
// flattens into strings. Reading and writing meet in the round trips, where one tile's export is
// loaded into another. The last test leaves tiles aside and works on the default-property base
// through a small struct.
juce::var parse (const juce::String& json)
{
    const auto v = juce::JSON::parse (json);
    EXPECT_FALSE (v.isVoid()) << json;
    return v;
}

// Gives a StringArray because the script tile's list is one too, so two whole lists compare in
// order with a single ==.
juce::StringArray idsOf (const FloatingTileContent::Factory& f)
{
    juce::StringArray ids;

    for (const auto& id : f.getIdList())
        ids.add (id.toString());

    return ids;
}
} // namespace

// There are two different fallbacks: a description that names no type gives the placeholder
// "Empty", while a name the factory does not know gives the spacer.
TEST (PanelFactory, DescriptionsGiveTheirPanelOrAFallback)
{
    struct Case
    {
        const char* what;
        juce::var description;
        // The id the finished panel reports, not the one asked for: "NoSuchPanel" ends up as
        // "Spacer".
        const char* expectedId;
        bool isSpacer;
        int menuIndex;
    };

    // A bare text is not taken as a type name: "FilterDisplay" alone gives Empty with index 1, but
    // {"Type": "FilterDisplay"} gives a panel that keeps that id and has index 74.
    const Case cases[] = {
        { "no description", juce::var(), "Empty", false, 1 },
        { "a text", juce::var ("FilterDisplay"), "Empty", false, 1 },
        { "an object without Type", parse ("{}"), "Empty", false, 1 },
        { "an empty Type", parse (R"({"Type": ""})"), "Empty", false, 1 },
        { "a Type nobody registered", parse (R"({"Type": "NoSuchPanel"})"), "Spacer", true, 2 },
        { "the spacer itself", parse (R"({"Type": "Spacer"})"), "Spacer", true, 2 },
        { "a network panel, which is no listed type", parse (R"({"Type": "DspNetworkGraph"})"), "Spacer", true, 2 },
        { "a panel that has a stand-in", parse (R"({"Type": "FilterDisplay"})"), "FilterDisplay", false, 74 },
        { "a container", parse (R"({"Type": "VerticalTile"})"), "VerticalTile", false, 6 },
        { "the sampler's global connector", parse (R"({"Type": "GlobalConnectorStreamingSampler"})"),
          "GlobalConnectorStreamingSampler", false, 16 },
    };

    for (const auto& c : cases)
    {
        FloatingTile tile (nullptr, nullptr, c.description);
        auto* panel = tile.getCurrentFloatingPanel();
        // Stops here on null, since the checks below use the panel; the streamed text names the
        // failing row.
        ASSERT_NE (panel, nullptr) << c.what;

        EXPECT_EQ (panel->getIdentifierForBaseClass().toString(), c.expectedId) << c.what;
        EXPECT_EQ (dynamic_cast<SpacerPanel*> (panel) != nullptr, c.isSpacer) << c.what;
        EXPECT_EQ (tile.isEmpty(), juce::String (c.expectedId) == "Empty") << c.what;
        // The index follows the panel the tile really holds, so the tile that asked for
        // "NoSuchPanel" gives the spacer's 2.
        EXPECT_EQ (tile.getPanelFactory().getIndex (&tile), c.menuIndex) << c.what;
        // A panel left behind while the content was being set would make this 6.
        EXPECT_EQ (tile.getNumChildComponents(), 5) << c.what; // four buttons and the panel
    }
}

// Order matters as much as membership here, because the expected ids are checked by position.
TEST (PanelFactory, RegistersTheFrontendListAndEveryTypeInOrder)
{
    FloatingTileContent::Factory frontend;
    frontend.registerFrontendPanelTypes();

    // The list script tiles offer: the frontend types, in registration order.
    const auto& expected = ScriptingApi::Content::ScriptFloatingTile::getContentTypeNames();
    ASSERT_EQ (expected.size(), 26);
    EXPECT_EQ (expected[0], "Empty");
    EXPECT_EQ (expected[25], "MatrixPeakMeter");
    EXPECT_EQ (idsOf (frontend), expected) << "a script tile offers the types the factory registers";

    FloatingTileContent::Factory all;
    all.registerAllPanelTypes();
    const auto ids = idsOf (all);

    // Must stop on a wrong size: the range taken below starts at a raw pointer, begin() + 12, and
    // reads 26 entries from it.
    ASSERT_EQ (ids.size(), 43);
    EXPECT_EQ (ids[0], "Spacer");
    EXPECT_EQ (ids[4], "Tabs");
    EXPECT_EQ (ids[11], "SampleMapPool");
    // The frontend types sit as one unbroken block inside the full list, at 12 to 37; 12 before it
    // and 5 after it make up the 43.
    EXPECT_EQ (juce::StringArray (ids.begin() + 12, 26), expected);
    EXPECT_EQ (ids[38], "InterfacePanel");
    EXPECT_EQ (ids[40], "GlobalConnectorStreamingSampler");
    EXPECT_EQ (ids[42], "SliderPackEditor");
    EXPECT_FALSE (ids.contains ("Markdown Editor"));

    // Menu indexes are unique among the types.
    juce::Array<int> indexes;

    for (const auto& id : all.getIdList())
        indexes.addIfNotAlreadyThere (all.getMenuIndexForId (id));

    // Repeats are dropped while collecting, so two types with the same index would leave 42 or
    // fewer.
    EXPECT_EQ (indexes.size(), 43);
}

// The spacer is registered first here, which is what makes it the answer for an unknown id;
// registering another type before it would change the last check.
TEST (PanelFactory, TheFirstRegistrationOfAnIdWinsAndAnUnknownIdGetsTheFirstType)
{
    FloatingTile tile (nullptr, nullptr);
    FloatingTileContent::Factory f;
    f.registerType<SpacerPanel> (2);
    f.registerStandIn ("Keyboard", 12);
    f.registerType<EmptyComponent> (1);
    // A second registration under the same id with another index; the lookup below must still give
    // 12, not 99.
    f.registerStandIn ("Keyboard", 99);

    EXPECT_EQ (f.getMenuIndexForId ("Keyboard"), 12);
    // The created panel is a temporary that goes at the end of the statement, while the tile
    // passed to it lives until the test ends.
    EXPECT_EQ (f.createFromId ("Keyboard", &tile)->getIdentifierForBaseClass().toString(), "Keyboard");
    EXPECT_NE (dynamic_cast<SpacerPanel*> (f.createFromId ("Nothing", &tile).get()), nullptr);
}

TEST (PanelFactory, IconsExistOnlyForTheirIndexesAndSharedOnesStayShared)
{
    using F = FloatingTileContent::Factory;

    // An index without a drawing gives an empty path but a null icon, so callers of createIcon
    // have to allow for null.
    for (int index : { 1, 4, 36 })
    {
        EXPECT_TRUE (F::getPath (index).isEmpty()) << index;
        EXPECT_EQ (F::createIcon (index), nullptr) << index;
    }

    for (int index : { 2, 3, 5, 6, 7, 8, 15, 16, 23, 28, 29, 30, 73 })
        EXPECT_NE (F::createIcon (index), nullptr) << index;

    for (auto [a, b] : { std::pair (16, 22), std::pair (30, 90), std::pair (23, 87), std::pair (38, 40) })
        EXPECT_EQ (F::getPath (a), F::getPath (b)) << a << " " << b;

    // Guards the comparisons above: they would also pass if every index gave the same path.
    EXPECT_NE (F::getPath (5), F::getPath (6));
}

// Registered keys and looked-up links meet in a cleaned form. "12 Scripting\API.md" finds
// "scripting/api", so the leading number, the backslash, the capitals and the extension make no
// difference. With "(Part)" added the word stays in the key, and nothing matches.
TEST (PanelFactory, ALinkFindsItsIconByItsCleanedKey)
{
    using F = FloatingTileContent::Factory;
    F f;
    f.addLinkIcon ("scripting/api", 5);
    f.addLinkIcon ("https://Example.Page", 6);
    f.addLinkIcon ("scripting/api", 7); // never reached: the first equal key wins

    struct Case
    {
        const char* link;
        int menuIndex; // -1: no icon
    };

    const Case cases[] = {
        { "12 Scripting\\API (Part).md", -1 }, // brackets go but their contents stay
        { "12 Scripting\\API.md", 5 },
        { "[Scripting]/API/", 5 },
        { "https://Example.Page", 6 },
        { "https://example.page", -1 }, // web addresses are used as they stand
        { "Unknown", -1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.link);
        // A link without a match gives an empty path rather than an error. Indexes 5 and 6 have
        // different paths, so a match on the wrong key shows up here.
        EXPECT_EQ (f.getPathForLink (c.link), c.menuIndex < 0 ? juce::Path() : F::getPath (c.menuIndex));
    }
}

TEST (FallbackPanels, ThePlaceholderTintIsRandomAndTheSpacerTakesNoClicks)
{
    // Two placeholders are needed, as a single tint cannot show that it varies; the alpha is the
    // same fixed 0x1a whatever the tint.
    FloatingTile a (nullptr, nullptr), b (nullptr, nullptr);
    auto* ea = dynamic_cast<EmptyComponent*> (a.getCurrentFloatingPanel());
    auto* eb = dynamic_cast<EmptyComponent*> (b.getCurrentFloatingPanel());
    ASSERT_TRUE (ea != nullptr && eb != nullptr);

    EXPECT_EQ (ea->getFillColour().getAlpha(), 0x1a);
    EXPECT_NE (ea->getFillColour(), eb->getFillColour());
    EXPECT_EQ (ea->getTooltip(), "Right click to create a Panel");

    FloatingTile spacer (nullptr, nullptr, parse (R"({"Type": "Spacer"})"));
    // Both start as true so that a false below can only come from the call, which writes its
    // answers into these references.
    bool self = true, children = true;
    spacer.getContentComponent()->getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
    EXPECT_FALSE (children);
}

TEST (FloatingTileContent, AFreshPanelWritesItsKeysAndReadsMissingOnesAsDefaults)
{
    FloatingTile tile (nullptr, nullptr, parse (R"({"Type": "RLottieDevPanel"})"));
    auto* panel = tile.getCurrentFloatingPanel();
    ASSERT_NE (panel, nullptr);

    // Read from a description without "Font" and "FontSize".
    EXPECT_EQ (panel->getFontName(), "Oxygen Bold");
    EXPECT_FLOAT_EQ (panel->getFontSize(), 14.0f);

    const auto d = panel->toDynamicObject();
    EXPECT_EQ (d["Type"].toString(), "RLottieDevPanel");
    // An unset title leaves its key out, whereas the font keys are written even at their defaults.
    EXPECT_FALSE (d.hasProperty ("Title"));
    EXPECT_EQ (d["Font"].toString(), "Oxygen Bold");
    // The type is checked apart from the value, because the cast on the next line would accept an
    // integer 14 as well.
    EXPECT_TRUE (d["FontSize"].isDouble());
    EXPECT_EQ ((double) d["FontSize"], 14.0);
    EXPECT_EQ (juce::JSON::toString (d["StyleData"], true), "{}");
    EXPECT_EQ (juce::JSON::toString (d["ColourData"], true), "{}");
    // Compares addresses, not contents: the panel's description and the tile's layout data refer
    // to one shared object, so a change made through one shows in the other.
    EXPECT_EQ (d["LayoutData"].getDynamicObject(), tile.getLayoutData().toDynamicObject().getDynamicObject());

    // "itemColour3" defaults to white at 0x99: written only once it differs.
    auto& colours = panel->getColourHolder();
    EXPECT_EQ (colours.getColour (FloatingTileContent::ColourHolder::itemColour3).getARGB(), 0x99ffffffu);
    colours.setColour (FloatingTileContent::ColourHolder::itemColour3, juce::Colour (0xff000000));
    // Colours are written as eight hex digits, alpha first and without a prefix.
    EXPECT_EQ (panel->toDynamicObject()["ColourData"]["itemColour3"].toString(), "ff000000");

    panel->setCustomTitle ("Keys");
    EXPECT_EQ (panel->toDynamicObject()["Title"].toString(), "Keys");
    EXPECT_EQ (panel->getBestTitle(), "Keys");
    // The dynamic title wins over the custom title "Keys", which is still set at this point.
    panel->setDynamicTitle ("Live");
    EXPECT_EQ (panel->getBestTitle(), "Live");
}

// A panel's one-colour helper sets the colour and its default, so a description that leaves the
// colour out restores it and the panel writes nothing for it; ids past 4 change nothing.
TEST (FloatingTileContent, TheDefaultPanelColourSetsTheColourAndItsDefaultAndGivesTheId)
{
    using H = FloatingTileContent::ColourHolder;
    FloatingTile tile (nullptr, nullptr, parse (R"({"Type": "RLottieDevPanel"})"));
    auto* panel = tile.getCurrentFloatingPanel();
    ASSERT_NE (panel, nullptr);
    auto& colours = panel->getColourHolder();

    // The id comes back as a plain int, even for an id that is ignored, as the 7 further down
    // shows.
    EXPECT_EQ (panel->setDefaultPanelColour (H::itemColour2, juce::Colour (0xff123456)), (int) H::itemColour2);
    EXPECT_EQ (colours.getColour (H::itemColour2).getARGB(), 0xff123456u);
    EXPECT_EQ (colours.getDefaultColour (H::itemColour2).getARGB(), 0xff123456u);
    EXPECT_FALSE (panel->toDynamicObject()["ColourData"].hasProperty ("itemColour2"));

    // Moves the colour away from its default first; otherwise the restore on the next line would
    // have nothing to show.
    colours.setColour (H::itemColour2, juce::Colour (0xff000000));
    colours.fromDynamicObject (parse ("{}"));
    EXPECT_EQ (colours.getColour (H::itemColour2).getARGB(), 0xff123456u);

    const auto before = colours.toDynamicObject();
    // Valid ids run from 0 to 4. 7 must be neither stored nor folded onto another slot, and its
    // colour reads as 0.
    EXPECT_EQ (panel->setDefaultPanelColour (7, juce::Colour (0xffabcdef)), 7);
    EXPECT_EQ (colours.getColour (7).getARGB(), 0u);
    EXPECT_EQ (juce::JSON::toString (colours.toDynamicObject(), true), juce::JSON::toString (before, true));

    // The JSON comparison alone could miss a stray write: a slot whose colour and default both
    // became 0xffabcdef would still count as unchanged and not be written.
    for (int id = 0; id < H::numColourIds; ++id)
        EXPECT_NE (colours.getDefaultColour (id).getARGB(), 0xffabcdefu) << id;
}

TEST (FloatingTileContent, APanelNumbersItsPropertiesAfterItsBasesAndHandsOutFreshDefaults)
{
    // Declared before the tile so that it is destroyed after it, since the tile is given its
    // controller.
    test::RootChainHost mc;
    FloatingTile tile (mc.controller(), nullptr, parse (R"({"Type": "MatrixPeakMeter"})"));
    auto* panel = tile.getCurrentFloatingPanel();
    ASSERT_NE (panel, nullptr);

    // The content's seven, the module connection's three, then the meter's own.
    const char* const ids[] = {
        "Type",           "Title",       "StyleData",     "ColourData",      "LayoutData",     "Font",
        "FontSize",       "ProcessorId", "Index",         "FollowWorkspace", "SegmentLedSize", "UseSourceChannels",
        "ChannelIndexes", "UpDecayTime", "DownDecayTime", "SkewFactor",      "PaddingSize",    "ShowMaxPeak"
    };
    ASSERT_EQ (panel->getNumDefaultableProperties(), (int) std::size (ids));

    // The numbers run on from base to derived class: the content ends with "FontSize" at 6, the
    // connection starts with "ProcessorId" at 7 and the meter with "SegmentLedSize" at 10. A
    // property added to a base shifts all the later ones.
    for (int i = 0; i < (int) std::size (ids); ++i)
        EXPECT_EQ (panel->getDefaultablePropertyId (i).toString(), ids[i]) << i;

    // An index below the range gives a null id and a void default rather than an error.
    EXPECT_TRUE (panel->getDefaultablePropertyId (-1).isNull());
    EXPECT_TRUE (panel->getDefaultProperty (-1).isVoid());
    EXPECT_EQ (panel->getDefaultProperty (MatrixPeakMeter::Index), juce::var (-1));
    EXPECT_TRUE (panel->getDefaultProperty (MatrixPeakMeter::SkewFactor).isDouble());

    // A caller that fills the default list it was given leaves the next caller's empty.
    auto channels = panel->getDefaultProperty (MatrixPeakMeter::ChannelIndexes);
    ASSERT_NE (channels.getArray(), nullptr);
    // Copies of a var that holds an array share that array, so a default stored once and handed
    // out would keep this 3.
    channels.getArray()->add (3);
    EXPECT_EQ (panel->getDefaultProperty (MatrixPeakMeter::ChannelIndexes).size(), 0);
}

TEST (FloatingTileContent, ADescriptionIsReadKeyByKeyAndAColourTextRoundTrips)
{
    // The two colours use different notations: "4278190080" is decimal for 0xff000000, and
    // "0xFF202020" is hex with a prefix.
    const auto description = parse (R"({"Type": "RLottieDevPanel", "Title": "Keys", "Font": "Lato", "FontSize": 18,
                                         "StyleData": {"a": 1}, "ColourData": {"bgColour": "4278190080",
                                         "textColour": "0xFF202020"}})");
    FloatingTile tile (nullptr, nullptr, description);
    auto* panel = tile.getCurrentFloatingPanel();
    using H = FloatingTileContent::ColourHolder;

    EXPECT_EQ (panel->getCustomTitle(), "Keys");
    EXPECT_EQ (panel->getFontName(), "Lato");
    EXPECT_FLOAT_EQ (panel->getFontSize(), 18.0f);
    EXPECT_EQ ((int) panel->getStyleData()["a"], 1);
    EXPECT_EQ (panel->getColourHolder().getColour (H::bgColour).getARGB(), 0xff000000u);
    EXPECT_EQ (panel->getColourHolder().getColour (H::textColour).getARGB(), 0xff202020u);
    // This colour is absent from the description and so takes its default, 0.
    EXPECT_EQ (panel->getColourHolder().getColour (H::itemColour1).getARGB(), 0u);

    // 0x33000000 written and read back, through JSON text, stays 0x33000000.
    panel->getColourHolder().setColour (H::bgColour, juce::Colour (0x33000000));
    // Starts as a placeholder without a description, so the values checked below can only come
    // from the loaded text.
    FloatingTile copy (nullptr, nullptr);
    copy.loadFromJSON (tile.exportAsJSON());
    // The digits 33000000 contain no letter and could be mistaken for a decimal number, a notation
    // the reader also accepts; the round trip must keep them hex.
    EXPECT_EQ (copy.getCurrentFloatingPanel()->getColourHolder().getColour (H::bgColour).getARGB(), 0x33000000u);
    EXPECT_EQ (copy.getCurrentFloatingPanel()->getCustomTitle(), "Keys");

    // Exported text keeps at most 8 decimals, as the JSON editor and the tab export show it.
    copy.loadFromJSON (juce::String ("{\"Type\": \"Spacer\", \"StyleData\": {\"x\": 1.123456789}}"));
    // The last decimal is rounded, not cut: 1.123456789 becomes 1.12345679, where cutting would
    // give 1.12345678.
    EXPECT_TRUE (copy.exportAsJSON().contains ("1.12345679")) << copy.exportAsJSON();
    EXPECT_FALSE (copy.exportAsJSON().contains ("1.123456789"));

    // A text that does not parse changes nothing.
    auto* before = copy.getCurrentFloatingPanel();
    copy.loadFromJSON ("{ not json");
    // The same pointer means that the panel was not even rebuilt.
    EXPECT_EQ (copy.getCurrentFloatingPanel(), before);
}

} // namespace vezu

namespace vezu
{
TEST (DefaultProperties, TheBaseWritesOnlyChangedValuesAndReadsMissingKeysAsTheirDefaults)
{
    // Two numbered properties kept in the base's own defaults and values.
    struct Two final : ObjectWithDefaultProperties
    {
        Two()
        {
            // The order of these calls gives the numbers: "Size" becomes 0 and "Name" 1.
            defaults.set ("Size", 10);
            defaults.set ("Name", "n");
            initialised = true;
        }
    } two;

    EXPECT_EQ (two.getNumDefaultableProperties(), 2);
    EXPECT_EQ (two.getDefaultablePropertyId (1).toString(), "Name");
    // With two properties, 2 is the first index past the end: it gives a void default and an
    // invalid id.
    EXPECT_TRUE (two.getDefaultProperty (2).isVoid());
    EXPECT_FALSE (two.getDefaultablePropertyId (2).isValid());

    // Values at their defaults write nothing; an undefined one writes its default.
    two.getValueAt (0).setValue (10);
    two.getValueAt (1).setValue ("n");
    EXPECT_EQ (juce::JSON::toString (two.toDynamicObject(), true), "{}");
    // Undefined differs from the default 10, yet it must not reach the output as such; 10 is
    // written in its place.
    two.getValueAt (0).setValue (juce::var::undefined());
    two.getValueAt (1).setValue ("m");
    EXPECT_EQ (juce::JSON::toString (two.toDynamicObject(), true), "{\"Size\": 10, \"Name\": \"m\"}");

    // A key that is missing, or no object at all, reads as the default.
    two.fromDynamicObject (parse ("{\"Name\": \"x\"}"));
    // "Size" was left undefined above, so the 10 shows that reading fills in keys the object
    // lacks.
    EXPECT_EQ ((int) two.getValueAt (0).getValue(), 10);
    EXPECT_EQ (two.getValueAt (1).getValue().toString(), "x");
    // A number is no object, so every key counts as missing and the "x" just read goes back to "n"
    // instead of staying.
    two.fromDynamicObject (5);
    EXPECT_EQ (two.getValueAt (1).getValue().toString(), "n");
}
} // namespace vezu
