// The script side of a multipage dialog: the element list its methods build, the bound callbacks,
// the description handed to the dialog and the shown/closed state.

#include "scripting/content/ScriptMultipageDialog.h"
#include "scripting/processor/JavascriptMidiProcessor.h"
#include "support/MessageLoop.h"
#include "support/ScriptedInterface.h"

namespace vezu::test
{
namespace
{

using MultipageDialog = ScriptingApi::Content::ScriptMultipageDialog;

// Drives a dialog from both sides: script code builds it through the constant d, and the C++
// checks read the same component, which they find under the id "D". The script compiled in SetUp
// also declares onGo, a named function for the callback tests. GoogleTest makes a new fixture for
// each test, so element indexes, bindings and reported errors start afresh there, but they carry
// over between the steps and loop rounds inside one test.
struct MultipageDialogScript : ::testing::Test
{
    HeadlessModuleHost mc;
    // Built from the controller of mc, so it has to stay declared after mc; members are destroyed
    // in reverse order, which ends the module before its host.
    JavascriptMidiProcessor module{ mc.controller(), "Interface" };

    void SetUp() override
    {
        compileScript (module, "const d = Content.addMultipageDialog(\"D\", 10, 20);\n"
                               "function onGo(id, state) {}");
    }

    juce::var eval (const juce::String& code) { return evaluateLocked (module, code); }
    void run (const juce::String& code) { executeLocked (module, code); }

    MultipageDialog& dialog()
    {
        auto* d = dynamic_cast<MultipageDialog*> (module.getContent()->getComponent ("D"));
        EXPECT_NE (d, nullptr);
        return *d;
    }
};

// The property set keeps insertion order, so walking it gives the order of registration. Names
// outside the expected list are filtered out, which means a newly registered method goes unnoticed
// here until it is added to the list.
TEST_F (MultipageDialogScript, ItsOwnMethodsAreListedInRegistrationOrder)
{
    const juce::StringArray expected = { "resetDialog",
                                         "addPage",
                                         "addModalPage",
                                         "add",
                                         "bindCallback",
                                         "setOnFinishCallback",
                                         "setOnPageLoadCallback",
                                         "show",
                                         "showModalPage",
                                         "navigate",
                                         "cancel",
                                         "setElementProperty",
                                         "setElementValue",
                                         "getElementProperty",
                                         "getState",
                                         "loadFromDataFile",
                                         "exportAsMonolith" };
    juce::StringArray listed;

    for (const auto& p : dialog().getProperties())
        if (p.value.isMethod() && expected.contains (p.name.toString()))
            listed.add (p.name.toString());

    EXPECT_EQ (listed, expected);
}

// Pages, modal pages and elements share one running index, and a refused add returns -1 without
// using one up: after the two refusals the next element gets 2, not 4.
TEST_F (MultipageDialogScript, PagesAndElementsGetIndexesInCreationOrder)
{
    EXPECT_EQ ((int) eval ("d.addPage()"), 0);
    EXPECT_EQ ((int) eval ("d.add(0, \"Button\", {\"ID\": \"b\", \"Text\": \"Press\"})"), 1);
    // Index 5 does not exist yet, as only the page (0) and the button (1) have been made.
    EXPECT_EQ ((int) eval ("d.add(5, \"Button\", {\"ID\": \"x\"})"), -1);
    EXPECT_EQ ((int) eval ("d.add(0, \"Button\", 12)"), -1) << "properties must be an object";
    EXPECT_EQ ((int) eval ("d.add(1, \"TextInput\", {\"ID\": \"t\"})"), 2) << "any element can be a parent";
    EXPECT_EQ ((int) eval ("d.addModalPage()"), 3);

    auto& d = dialog();
    ASSERT_EQ (d.getElements().size(), 4);
    const auto button = d.getElements()[1];
    EXPECT_EQ (button["Type"].toString(), "Button");
    EXPECT_EQ (button["Text"].toString(), "Press");
    // Compares object addresses, not contents: the flat list and the Children tree hold the same
    // object, so a change made through an index also shows in the tree.
    EXPECT_EQ (d.getElements()[0]["Children"].getArray()->getFirst().getDynamicObject(), button.getDynamicObject());
    // The one child is the TextInput added with parent 1; the button's own properties had no
    // Children.
    EXPECT_EQ (button["Children"].size(), 1) << "a parent without Children gets an array";

    // The modal page is no part of the description's pages.
    const auto description = d.createDialogData();
    // Of the two pages made, 0 and 3, just the ordinary one counts.
    EXPECT_EQ (description["Children"].size(), 1);

    run ("d.resetDialog();");
    // The reset drops the four elements, so counting starts at 0 again.
    EXPECT_EQ ((int) eval ("d.addPage()"), 0);
}

TEST_F (MultipageDialogScript, AddClonesThePropertiesAndBindsACallbackFunction)
{
    run ("const props = {\"ID\": \"go\", \"Callback\": onGo};"
         "d.addPage(); d.add(0, \"Button\", props);");

    auto& d = dialog();
    const auto element = d.getElements()[1];
    // The function's own name becomes the binding id, and the placeholder under Code takes the
    // place of the Callback property.
    EXPECT_EQ (element["Code"].toString(), "{BIND::onGo}");
    EXPECT_FALSE (element.hasProperty ("Callback"));
    EXPECT_TRUE (eval ("props.Callback").isObject()) << "the script's object stays";
    EXPECT_FALSE (eval ("props.Type").isString());

    ASSERT_EQ (d.getValueCallbacks().size(), 1u);
    EXPECT_EQ (d.getValueCallbacks()[0]->id, "onGo");
    // A callback given through add has no notification argument and is bound as asynchronous.
    EXPECT_EQ (d.getValueCallbacks()[0]->dispatchType, (int) dispatch::sendNotificationAsync);

    EXPECT_EQ (eval ("d.bindCallback(\"x\", function(a, b) {}, SyncNotification)").toString(), "{BIND::x}");
    // Passing false does not switch the callback off; it is bound as asynchronous, as the third
    // entry below shows.
    EXPECT_EQ (eval ("d.bindCallback(\"x\", function(a, b) {}, false)").toString(), "{BIND::x}");
    ASSERT_EQ (d.getValueCallbacks().size(), 3u) << "a second binding of an id stays in the list";
    EXPECT_EQ (d.getValueCallbacks()[1]->dispatchType, (int) dispatch::sendNotificationSync);
    EXPECT_EQ (d.getValueCallbacks()[2]->dispatchType, (int) dispatch::sendNotificationAsync);

    // Each binding names the dialog as the source that calls its function.
    int fromDialog = 0;

    // The cast picks the base class pointer that the source holds, so both sides of the comparison
    // have the same type and address.
    for (const auto& source : module.getScriptEngine()->getCallbackSources())
        if (source.source.get() == static_cast<DebugableObjectBase*> (&d))
            ++fromDialog;

    // One for onGo and two for the bindings that share the id "x".
    EXPECT_EQ (fromDialog, 3);
}

TEST_F (MultipageDialogScript, DescriptionCarriesTheComponentProperties)
{
    run ("d.set(\"text\", \"Setup\"); d.set(\"DialogWidth\", 640); d.set(\"StyleSheet\", \"Bright\");"
         "d.set(\"FontSize\", 18);");

    const auto data = dialog().createDialogData ("body { color: red; }");
    const auto properties = data["Properties"];
    // The header comes from the component's text property, while company, project name and version
    // are not set by this script.
    EXPECT_EQ (properties["Header"].toString(), "Setup");
    EXPECT_EQ (properties["Company"].toString(), "Quorvane");
    EXPECT_EQ (properties["ProjectName"].toString(), "Orvallis");
    EXPECT_EQ (properties["Version"].toString(), "1.0.1");
    EXPECT_FALSE ((bool) properties["UseGlobalAppData"]);

    const auto layout = data["LayoutData"];
    EXPECT_EQ ((int) layout["DialogWidth"], 640);
    // DialogHeight was not set, so this is its default, next to the changed width of 640.
    EXPECT_EQ ((int) layout["DialogHeight"], 400);
    EXPECT_EQ (layout["StyleSheet"].toString(), "Bright");
    EXPECT_FALSE ((bool) layout["ConfirmClose"]);
    EXPECT_TRUE ((bool) layout["UseViewport"]);
    EXPECT_EQ (layout["Style"].toString(), "body { color: red; }");

    const auto style = data["StyleData"];
    // Read as 64 bit because 0xFFFFFFFF is above the largest positive 32 bit int and would turn
    // into -1 there.
    EXPECT_EQ ((juce::int64) style["textColour"], (juce::int64) 0xFFFFFFFF);
    EXPECT_EQ ((juce::int64) style["headlineColour"], (juce::int64) 0xFF90FFB1);
    EXPECT_EQ ((double) style["FontSize"], 18.0);
    EXPECT_EQ (style["Font"].toString(), "Default");
}

TEST_F (MultipageDialogScript, ALocalScriptLooksSheetBecomesTheStyleOfTheDialogShownOnScreen)
{
    struct Case
    {
        const char* setup;
        const char* argument;
        const char* style; // null: no "Style" at all
    };

    // The cases run in order on one dialog and build on each other. In the third the look from the
    // second is still attached, so its result shows that the argument wins over the look's sheet.
    // The fourth replaces that look with one that has no sheet, and the style disappears.
    const Case cases[] = {
        { "", "", nullptr },
        { "const a = Content.createLocalLookAndFeel(); a.setInlineStyleSheet(\"button { color: red; }\");"
          "d.setLocalLookAndFeel(a);",
          "", "button { color: red; }" },
        { "", "label { color: blue; }", "label { color: blue; }" },
        { "const b = Content.createLocalLookAndFeel(); d.setLocalLookAndFeel(b);", "", nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.setup);
        run (c.setup);
        const auto layout = dialog().createDialogData (c.argument)["LayoutData"];

        // The trim lets whitespace around the sheet pass; the text inside has to match exactly.
        if (c.style == nullptr)
            EXPECT_FALSE (layout.hasProperty ("Style"));
        else
            EXPECT_EQ (layout["Style"].toString().trim(), c.style);
    }
}

TEST_F (MultipageDialogScript, ADataFileWithoutItsObjectsGivesAFreshDescriptionAndAReport)
{
    juce::TemporaryFile file (".json");
    // LayoutData and StyleData are both left out, yet one report is expected, and it names
    // LayoutData.
    ASSERT_TRUE (file.getFile().replaceWithText (R"({"Properties": {}, "Children": [{"Type": "List"}]})"));

    auto& d = dialog();
    run ("d.addPage();");

    // Anything but a file object is ignored.
    run ("d.loadFromDataFile(\"" + file.getFile().getFullPathName() + "\");");
    EXPECT_TRUE (d.getReportedErrors().isEmpty());
    d.createDialogData();
    EXPECT_TRUE (d.getReportedErrors().isEmpty());

    // Loading is only half of it: the report is checked after createDialogData, which reads the
    // file.
    run ("d.loadFromDataFile(FileSystem.fromAbsolutePath(\"" + file.getFile().getFullPathName() + "\"));");
    const auto data = d.createDialogData();
    ASSERT_EQ (d.getReportedErrors().size(), 1);
    EXPECT_TRUE (d.getReportedErrors()[0].contains ("LayoutData"));
    EXPECT_EQ (data["Children"].size(), 1);
    EXPECT_TRUE (data["StyleData"].isObject());

    ASSERT_TRUE (file.getFile().replaceWithText (
        R"({"Properties": {"Subtitle": "kept"}, "LayoutData": {}, "StyleData": {}, "Children": []})"));
    // No second load call is needed: the rewritten file is read again here. Its Subtitle survives,
    // the absent ProjectName is filled in, and its empty Children stay empty although the script
    // had added a page.
    const auto complete = d.createDialogData();
    EXPECT_EQ (complete["Properties"]["Subtitle"].toString(), "kept");
    EXPECT_EQ (complete["Properties"]["ProjectName"].toString(), "Orvallis");
    EXPECT_EQ (complete["Children"].size(), 0);
}

TEST_F (MultipageDialogScript, ADeepOrEndlessDataFileIsReportedAndGivesAFreshDescription)
{
    juce::TemporaryFile deep (".json");
    // The brackets are never closed, so the parser has to stop at a depth limit instead of
    // following all 100000 levels.
    ASSERT_TRUE (deep.getFile().replaceWithText (juce::String::repeatedString ("[", 100000)));

    const struct
    {
        juce::File file;
        const char* reason;
    } cases[] = {
        { deep.getFile(), "nests deeper than" },
        { juce::File ("/dev/zero"), "/dev/zero is larger than" },
    };

    auto& d = dialog();
    run ("d.addPage();");

    for (const auto& c : cases)
    {
        // Reports pile up over the cases, so the old count is also the index of the new report.
        const auto before = d.getReportedErrors().size();
        run ("d.loadFromDataFile(FileSystem.fromAbsolutePath(\"" + c.file.getFullPathName() + "\"));");
        const auto data = d.createDialogData();
        ASSERT_EQ (d.getReportedErrors().size(), before + 1) << c.reason;
        EXPECT_TRUE (d.getReportedErrors()[before].contains (c.reason)) << d.getReportedErrors()[before];
        // The single child is the page added by the script, as neither file supplies one.
        EXPECT_EQ (data["Children"].size(), 1) << c.reason;
    }
}

TEST_F (MultipageDialogScript, ShowCancelAndTheStateObject)
{
    auto& d = dialog();

    // Hidden first, so that the later check on visible proves that show changed it.
    run ("d.set(\"visible\", false); d.addPage(); d.add(0, \"TextInput\", {\"ID\": \"Name\"}); d.show(true);");
    EXPECT_EQ (d.getCurrentMessage(), MultipageDialog::MessageType::ShowDialog);
    ASSERT_TRUE (pumpSharedTicks());
    EXPECT_TRUE ((bool) eval ("d.get(\"visible\")")) << "showing makes the component visible";

    // Elements are addressed by index, but the state object uses their ID: element 1 is stored
    // under "Name".
    run ("d.setElementValue(1, \"Anna\");");
    EXPECT_EQ (eval ("d.getState().Name").toString(), "Anna");
    // No element property is read back: the answer is undefined, like the methods without a result.
    EXPECT_TRUE (eval ("d.getElementProperty(1, \"ID\")").isUndefined());

    for (const auto* call :
         { "d.setElementValue(1, \"Anna\")", "d.setOnFinishCallback(0)", "d.setOnPageLoadCallback(0)" })
        EXPECT_EQ (eval (juce::String ("typeof ") + call).toString(), "undefined") << call;

    // Index 9 has no element. The call is ignored without ending the script, since the cancel
    // after it still takes effect.
    run ("d.setElementProperty(1, \"Text\", \"Your name\"); d.setElementValue(9, 1); d.cancel();");
    EXPECT_EQ (d.getElements()[1]["Text"].toString(), "Your name");
    EXPECT_EQ (d.getCurrentMessage(), MultipageDialog::MessageType::CloseDialog);
    ASSERT_TRUE (pumpSharedTicks());
    EXPECT_FALSE ((bool) eval ("d.get(\"visible\")"));
    EXPECT_EQ (eval ("d.getState().Name").toString(), "Anna") << "closing keeps the values";

    EXPECT_TRUE (eval ("d.getValue()").isUndefined());
}

TEST_F (MultipageDialogScript, AfterAResetNothingShowsTheDialogAgain)
{
    auto& d = dialog();

    // Each call would show or refresh a shown dialog; after the reset it is closed.
    for (const auto* call :
         { "d.set(\"text\", \"Other\");", "d.set(\"StyleSheet\", \"Dark\");", "d.sendRepaintMessage();" })
    {
        SCOPED_TRACE (call);
        // The page is added anew in each round because the reset of the previous one removed it.
        run ("d.addPage(); d.show(true);");
        ASSERT_TRUE (pumpSharedTicks());
        ASSERT_EQ (d.getCurrentMessage(), MultipageDialog::MessageType::ShowDialog);

        run ("d.resetDialog();");
        run (call);
        EXPECT_EQ (d.getCurrentMessage(), MultipageDialog::MessageType::CloseDialog);
    }
}

TEST_F (MultipageDialogScript, PropertyOptionsAndDefaults)
{
    auto& d = dialog();
    const auto sheets = d.getOptionsForProperty ("StyleSheet");
    EXPECT_EQ (sheets.joinIntoString ("|"), "None|Property Editor|RawHTML|Dark|Bright|ModalPopup");

    const auto fonts = d.getOptionsForProperty ("Font");
    // Just the two built-in fonts are certain; what follows them can differ between machines.
    ASSERT_GE (fonts.size(), 2);
    EXPECT_EQ (fonts[0], "Oxygen");
    EXPECT_EQ (fonts[1], "Source Code Pro");
    EXPECT_FALSE (fonts.contains ("Default"));

    // The script passes only a position, 10 and 20, so the width is the component's default.
    EXPECT_EQ ((int) eval ("d.get(\"width\")"), 600);
    EXPECT_EQ ((int) eval ("d.get(\"x\")"), 10);
    EXPECT_EQ ((int) eval ("d.get(\"DialogHeight\")"), 400);
    EXPECT_TRUE (d.isDeactivated ("saveInPreset"));
    EXPECT_TRUE (d.isDeactivated ("automationID"));
    EXPECT_FALSE (d.isDeactivated ("text"));
}

} // namespace
} // namespace vezu::test
