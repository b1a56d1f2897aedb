// The preset browser drawn by script functions: what each function receives, the icons a script
// may replace, and a browser drawn by a script look-and-feel against a reference image.

#include "support/TestPaths.h"

#include "engine/userpresets/UserPresetHandler.h"
#include "scripting/drawing/PathObject.h"
#include "scripting/processor/JavascriptMidiProcessor.h"
#include "support/ReferenceImages.h"
#include "ui/look/ScriptedLookAndFeel.h"
#include "ui/presetbrowser/PresetBrowser.h"
#include "ui/presetbrowser/PresetBrowserChildComponents.h"
#include "ui/presetbrowser/PresetBrowserTestFixture.h"
#include "support/ScriptedInterface.h"

namespace vezu::test
{
namespace
{
using ScriptLaf = ScriptingObjects::ScriptedLookAndFeel;

// Flat boxes in the script's own colours, so the picture shows what the script drew.
const char* browserLook = R"(
const var laf = Engine.createGlobalScriptLookAndFeel();
var seen = {};

laf.registerFunction("drawPresetBrowserBackground", function(g, obj) {
    seen.background = obj;
    g.fillAll(0xFF202830);
});

laf.registerFunction("drawPresetBrowserColumnBackground", function(g, obj) {
    seen.column = obj;
    g.setColour(0xFF2C3844);
    g.fillRoundedRectangle(obj.area, 4.0);
    g.setColour(0xFFB0C4D8);
    g.setFont("Default", 13.0);
    g.drawAlignedText(obj.text, obj.area, "centred");
});

laf.registerFunction("drawPresetBrowserListItem", function(g, obj) {
    seen.row = obj;
    if (obj.selected) { g.setColour(0xFF4C7A3A); g.fillRect(obj.area); }
    g.setColour(0xFFF0F0F0);
    g.setFont("Default", 14.0);
    var a = obj.area;
    g.drawAlignedText(obj.text, [a[0] + 8, a[1], a[2] - 16, a[3]], "left");
});

laf.registerFunction("drawPresetBrowserSearchBar", function(g, obj) {
    seen.search = obj;
    g.setColour(0xFF3A4858);
    g.fillRoundedRectangle(obj.area, 3.0);
    g.setColour(0xFFF0F0F0);
    g.fillPath(obj.icon, obj.icon.getBounds(1.0));
});

laf.registerFunction("createPresetBrowserIcons", function(id) {
    if (id != "favorite_on") return "none";
    var p = Content.createPath();
    p.addRectangle([0, 0, 10, 10]);
    return p;
});
)";

// Holds a controller, a script module that has run browserLook, and a look-and-feel made from the
// same controller. Member order matters: mc has to exist before module and laf, which are built
// from it, and the component members come last so that they are destroyed first.
struct ScriptedBrowser : ::testing::Test
{
    ScriptedBrowser()
    {
        // getNonexistentChildFile picks a folder name that is still free, so files left by another
        // run can't appear in the columns. The preset root lies one level below that folder, which
        // is why the destructor deletes the parent of root.
        root = juce::File::getSpecialLocation (juce::File::tempDirectory)
                   .getNonexistentChildFile ("orvallis-presets", {}, false)
                   .getChildFile ("User Presets");
        root.createDirectory();
        mc.getUserPresetHandler().setUserPresetFolder (root);

        compileScript (module, browserLook);
        laf = std::make_unique<ScriptLaf::Laf> (mc.controller());
    }

    ~ScriptedBrowser() override
    {
        // The host doesn't own the browser, so it lets go of it before the browser is deleted. The
        // browser goes while laf still exists, because setLookAndFeel only stores a reference. The
        // folder is deleted last, when no browser is left to read it.
        host.removeAllChildren();
        browser = nullptr;
        root.getParentDirectory().deleteRecursively();
    }

    // Reads one entry of the script's own seen object, into which the drawing functions put what
    // they received. A later call overwrites the entry, so a test has to read it before drawing
    // the same part again. A function that never ran leaves no object there.
    juce::var seen (const char* name) { return module.getScriptEngine()->evaluate (juce::String ("seen.") + name); }

    HeadlessModuleHost mc;
    JavascriptMidiProcessor module{ mc.controller(), "Interface" };
    std::unique_ptr<ScriptLaf::Laf> laf;
    juce::File root;
    juce::Component host;
    std::unique_ptr<PresetBrowser> browser;
};

TEST_F (ScriptedBrowser, FunctionsReceiveTheBrowsersColoursAndRowState)
{
    juce::Image img (juce::Image::ARGB, 200, 100, true);
    juce::Graphics g (img);
    // Plain components stand in for the browser and its columns. The look-and-feel methods are
    // called directly here, so what reaches the script depends on the arguments and not on a real
    // layout.
    juce::Component browserComponent, column;
    browserComponent.setSize (200, 100);

    // Colours no browser has set yet.
    laf->drawPresetBrowserBackground (g, browserComponent);
    const auto bg = seen ("background");
    EXPECT_EQ ((juce::int64) bg["bgColour"], 0);
    // The casts go through 64 bits because an opaque ARGB value doesn't fit a signed 32-bit int:
    // 0xFFFFA8A8 is 4294944936, above the limit of 2147483647.
    EXPECT_EQ ((juce::int64) bg["itemColour"], (juce::int64) 0xFFFFA8A8);
    EXPECT_EQ ((juce::int64) bg["itemColour2"], (juce::int64) 0xB2000000);
    EXPECT_EQ ((juce::int64) bg["textColour"], (juce::int64) 0xE6FFFFFF);
    EXPECT_EQ (juce::JSON::toString (bg["area"], true), "[0.0, 0.0, 200.0, 100.0]");

    laf->drawPresetBrowserColumnBackground (g, column, 1, { 0, 0, 100, 80 }, "No results");
    EXPECT_EQ (seen ("column")["text"].toString(), "No results");
    EXPECT_EQ ((int) seen ("column")["columnIndex"], 1);

    // Delete mode does not reach the script: the same row sends the same object.
    laf->drawPresetBrowserListItem (g, column, 2, 3, "Lead", { 0, 30, 100, 10 }, true, false, false);
    // The object is kept as JSON text because the next call replaces seen.row. The two calls
    // differ only in the second of the three flags at the end, so equal text proves that this flag
    // is not passed on.
    const auto plain = juce::JSON::toString (seen ("row"), true);
    laf->drawPresetBrowserListItem (g, column, 2, 3, "Lead", { 0, 30, 100, 10 }, true, true, false);
    EXPECT_EQ (juce::JSON::toString (seen ("row"), true), plain);
    EXPECT_EQ ((int) seen ("row")["rowIndex"], 3);

    laf->drawPresetBrowserSearchBar (g, column, { 0, 0, 200, 28 });
    auto* icon = ScriptingObjects::PathObject::fromVar (seen ("search")["icon"]);
    // This has to be an ASSERT, since the lines below dereference the icon and would crash if the
    // script had been given something other than a path.
    ASSERT_NE (icon, nullptr);
    // The icon has to stay within x 6 to 24 and y 5 to 23 of the 28 pixel high bar. The extra 0.01
    // only absorbs float rounding in the path's bounds.
    EXPECT_TRUE (
        juce::Rectangle<float> (6.0f, 5.0f, 18.0f, 18.0f).expanded (0.01f).contains (icon->getPath().getBounds()));

    // The glass's handle points to the lower right, as on the default bar: more of the icon
    // lies in that quarter than in the upper left one.
    const auto iconBounds = icon->getPath().getBounds();
    // Samples the icon's bounding box in steps of 0.05 of its width and height and counts the hits
    // in two opposite quarters. A round lens without a handle would give about equal counts, so
    // the lower right has to lead by more than 5 to rule out a chance difference.
    int lowerRight = 0, upperLeft = 0;

    for (float y = 0.0f; y < 1.0f; y += 0.05f)
        for (float x = 0.0f; x < 1.0f; x += 0.05f)
        {
            if (!icon->getPath().contains (iconBounds.getRelativePoint (x, y)))
                continue;

            lowerRight += x > 0.5f && y > 0.5f ? 1 : 0;
            upperLeft += x < 0.5f && y < 0.5f ? 1 : 0;
        }

    EXPECT_GT (lowerRight, upperLeft + 5);

    // Only a Path object replaces an icon.
    EXPECT_EQ (laf->createPresetBrowserIcons ("favorite_on").getBounds(), juce::Rectangle<float> (0, 0, 10, 10));
    // The script answers "none" for this id, which is a string and not a path. The expected value
    // comes from the base class through a qualified call, which bypasses the override and so
    // yields the built-in icon.
    EXPECT_EQ (laf->createPresetBrowserIcons ("favorite_off").getBounds(),
               laf->PresetBrowserLookAndFeelMethods::createPresetBrowserIcons ("favorite_off").getBounds());
}

TEST_F (ScriptedBrowser, ABrowserDrawnByTheScriptMatchesItsReference)
{
    // The tree exists on disk before the browser is built. It holds a bank with two categories and
    // a second bank without any, so the picture has filled columns as well as a bank that leads
    // nowhere.
    writePreset (root.getChildFile ("Amps/Clean/Glass.preset"));
    writePreset (root.getChildFile ("Amps/Clean/Jazz.preset"));
    writePreset (root.getChildFile ("Amps/Lead/Scream.preset"));
    root.getChildFile ("Empty Bank").createDirectory();

    browser = std::make_unique<PresetBrowser> (mc.controller());
    browser->setLookAndFeel (laf.get());
    PresetBrowser::Options o;
    o.numColumns = 3;
    // Typeface and size are set explicitly because the result is compared with a stored image, and
    // text drawn in another font would differ.
    o.font = juce::Font (juce::Font::getDefaultSansSerifFontName(), 14.0f, juce::Font::plain);
    browser->setOptions (o);
    host.setSize (browser->getWidth(), browser->getHeight());
    host.addAndMakeVisible (*browser);

    mc.getUserPresetHandler().loadUserPreset (root.getChildFile ("Amps/Clean/Glass.preset"));
    // Runs the message loop for 30 ms, so that what the load has posted is handled before the
    // picture is taken.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);

    // Makes each list box ask its model for the rows again, so the image shows the columns as they
    // are after the load and not the rows they had before it.
    for (int i = 0; i < 3; ++i)
        if (auto* c = browser->getColumn (i))
            c->getListBox().updateContent();

    auto img = vezu::test::renderComponent (host);

    // Checked before the image: if the script was never called, the test ends here with a clear
    // message and not with a mere difference in pixels.
    ASSERT_TRUE (seen ("background").isObject()) << "the script drew the browser";

    // The search bar's call comes with the whole bar's area, whatever component it is given.
    const auto& bar = browser->getSearchBar();
    ASSERT_TRUE (seen ("search").isObject()) << "the script drew the search bar";
    // Both areas are compared as JSON text. The expected numbers are cast to double so that they
    // print with a decimal point, like those the script received; a whole number would print as 0
    // and not 0.0.
    EXPECT_EQ (
        juce::JSON::toString (seen ("search")["area"], true),
        juce::JSON::toString (
            juce::var (juce::Array<juce::var>{ 0.0, 0.0, (double) bar.getWidth(), (double) bar.getHeight() }), true));
    expectMatchesReference (img, juce::File (VEZU_TEST_DATA_DIR).getChildFile ("presetbrowser"), "browser-scripted");
}

} // namespace
} // namespace vezu::test
