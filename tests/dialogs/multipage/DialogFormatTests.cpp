// The description format: defaults of the top-level keys, partial layout objects, the element
// registry and the page infos it makes, the property identifiers and the comma lists.

#include "dialogs/multipage/Dialog.h"
#include "dialogs/multipage/DialogFormat.h"
#include "dialogs/multipage/Containers.h"
#include "dialogs/multipage/DisplayElements.h"
#include "dialogs/multipage/InputElements.h"
#include "dialogs/multipage/ListElements.h"

#include <thread>

#include <gtest/gtest.h>

using namespace vezu::multipage;

namespace
{
// A text that does not parse comes back from juce::JSON::parse as a void var, with no failure
// reported here. A typo in a test's JSON therefore shows up later, as an unexpected default or a
// null object.
juce::var formatJson (const char* json)
{
    return juce::JSON::parse (juce::String (json));
}

// Each getter falls back in two cases: when its key is absent and when the key holds the wrong
// kind of value. An object or array of the right kind is taken as it stands.
TEST (DialogFormat, TopLevelKeysFallBackToTheirDefaultsOnlyWhenMissingOrMistyped)
{
    const auto empty = formatJson ("{}");
    const auto props = DialogDescription::getProperties (empty);
    EXPECT_EQ (props["Header"].toString(), "Header");
    EXPECT_EQ (props["Subtitle"].toString(), "Subtitle");
    EXPECT_EQ (props["ProjectName"].toString(), "MyProject");
    EXPECT_EQ (props["BinaryName"].toString(), "My Binary");
    // Nine is the size of the whole default set. The editor test in DialogTests.cpp expects one
    // field for each of these keys, so a new default changes both counts.
    EXPECT_EQ (props.getDynamicObject()->getProperties().size(), 9);

    // A given object is used as it is: no defaults are merged in.
    const auto onlyHeader = DialogDescription::getProperties (formatJson (R"({"Properties": {"Header": "Mine"}})"));
    EXPECT_EQ (onlyHeader["Header"].toString(), "Mine");
    // A key absent from a juce::var object reads as void, whose text is empty. The empty result
    // tells an unfilled "Subtitle" from the default text "Subtitle".
    EXPECT_EQ (onlyHeader["Subtitle"].toString(), "");
    EXPECT_EQ (DialogDescription::getProperties (formatJson (R"({"Properties": 3})"))["Header"].toString(), "Header");

    // The absent key and the mistyped one must end in the same page list: a single page of type
    // "List".
    for (const auto* json : { "{}", R"({"Children": "nope"})" })
    {
        const auto children = DialogDescription::getChildren (formatJson (json));
        ASSERT_EQ (children.size(), 1) << json;
        EXPECT_EQ (children[0]["Type"].toString(), "List");
        // The one property is "Type", so the default page carries no "Children" array of its own.
        EXPECT_EQ (children[0].getDynamicObject()->getProperties().size(), 1);
    }

    const auto d = formatJson (R"({"GlobalState": {"a": {"b": 1}}, "Assets": 5})");
    const auto g = DialogDescription::getGlobalState (d);
    // A juce::var holds an object by reference, so a plain copy of "GlobalState" would let this
    // write turn the 1 in the description into 2. Writing two levels down also rules out a copy of
    // just the outer object.
    g["a"].getDynamicObject()->setProperty ("b", 2);
    EXPECT_EQ ((int) d["GlobalState"]["a"]["b"], 1) << "the state takes a deep copy";
    // "Assets" is 5 in this description. Callers still get an array they can loop over, an empty
    // one.
    EXPECT_TRUE (DialogDescription::getAssets (d).isArray());
    EXPECT_EQ (DialogDescription::getAssets (d).size(), 0);
}

// fromVar() is applied twice to one object, so values from the first call must survive a second
// call that does not name them.
TEST (DialogFormat, PartialLayoutChangesOnlyItsKeysAndIsWrittenInOrder)
{
    PositionInfo p;
    p.fromVar (formatJson (R"({"DialogWidth": 1000})"));
    EXPECT_EQ (p.dialogWidth, 1000);
    EXPECT_EQ (p.dialogHeight, 600);
    EXPECT_EQ (p.styleSheet, "Dark");
    EXPECT_TRUE (p.useViewport);
    EXPECT_EQ (p.closeMessage, "Do you want to close this popup?");

    p.fromVar (formatJson (R"({"UseViewport": false, "StyleSheet": "Bright"})"));
    // The 1000 comes from the first call; the second object has no "DialogWidth" and must not put
    // the default back.
    EXPECT_EQ (p.dialogWidth, 1000);
    EXPECT_FALSE (p.useViewport);
    EXPECT_EQ (p.styleSheet, "Bright");

    const auto written = p.toVar();
    juce::StringArray order;

    // A DynamicObject keeps its properties in the order they were set, so the joined names show
    // the order in which toVar() writes them. The export test in DialogTests.cpp expects the same
    // order.
    for (const auto& nv : written.getDynamicObject()->getProperties())
        order.add (nv.name.toString());

    EXPECT_EQ (order.joinIntoString (","),
               "StyleSheet,Style,UseViewport,ConfirmClose,CloseMessage,DialogWidth,DialogHeight");
}

TEST (DialogFormat, SplitCommaList)
{
    // The first row gives an empty array, not one empty string, while an empty part between two
    // commas is kept: "a,,b" has three parts. Spaces around a part are dropped, and a quoted comma
    // still splits.
    const struct
    {
        const char* text;
        std::vector<const char*> parts;
    } cases[] = {
        { "", {} },
        { "a", { "a" } },
        { " one ,two,  three  ", { "one", "two", "three" } },
        { "a,,b", { "a", "", "b" } },
        { "\"x,y\"", { "\"x", "y\"" } }, // no quoting
    };

    for (const auto& c : cases)
    {
        const auto list = splitCommaList (c.text);
        ASSERT_TRUE (list.isArray()) << c.text;
        // The sizes must agree before the loop below, which indexes the expected parts by the
        // list's positions.
        ASSERT_EQ (list.size(), (int) c.parts.size()) << c.text;

        for (int i = 0; i < list.size(); ++i)
        {
            EXPECT_TRUE (list[i].isString());
            EXPECT_EQ (list[i].toString(), c.parts[(size_t) i]) << c.text;
        }
    }
}

// The object maps each name to itself. A new id changes the count of 89 and, if it lands at an
// end, the first or last name checked below.
TEST (DialogFormat, PropertyIdObjectMapsEveryIdToItsNameInOrder)
{
    const auto obj = DialogPropertyIds::createPropertyIdObject();
    const auto& props = obj.getDynamicObject()->getProperties();
    ASSERT_EQ (props.size(), 89);
    EXPECT_EQ (props.getName (0).toString(), "ActionType");
    EXPECT_EQ (props.getName (88).toString(), "Wildcard");

    for (int i = 0; i < props.size(); ++i)
        EXPECT_EQ (props.getValueAt (i).toString(), props.getName (i).toString());

    // The layout keys are not part of this object; "DialogWidth" stands for them here.
    EXPECT_FALSE (props.contains ("DialogWidth"));
}

// A minimal element that records what a page info hands it, so the test can read back the children
// and the description.
struct Element : PageBase
{
    Element (Dialog& dialog, const juce::var& d) : PageBase (dialog, 0, d), description (d) {}

    // Adding to the count, instead of storing the last size, would also reveal children handed
    // over twice.
    void appendChildItems (const PageInfo::List& children) override { numChildren += children.size(); }
    juce::Result checkGlobalState (juce::var) override { return juce::Result::ok(); }

    juce::var description;
    int numChildren = 0;
};

TEST (DialogFormat, FactoryRegistersTypesInOrderAndMakesPageInfos)
{
    const Factory f;
    const auto& items = f.getItems();
    // A hard stop on a wrong size, since the lines below read fixed positions in the list.
    ASSERT_EQ (items.size(), 41u);
    EXPECT_EQ (items.front().id.toString(), "Branch");
    EXPECT_EQ (items[4].id.toString(), "Column");
    EXPECT_EQ (items.back().id.toString(), "CoallascatedTask");

    juce::StringArray containers;

    for (const auto& item : items)
        if (item.isContainer)
            containers.add (item.id.toString());

    EXPECT_EQ (containers.joinIntoString (","), "Branch,Column,List");

    // Two failures are told apart. An absent or empty "Type" gives no info at all, whereas an
    // unregistered name gives an info without a creator, whose create() returns null.
    const struct
    {
        const char* json;
        bool info;
        bool creator;
    } cases[] = {
        { "{}", false, false },
        { R"({"Type": ""})", false, false },
        { R"({"Type": "spacer"})", true, false }, // names compare exactly
        { R"({"Type": "Unknown"})", true, false },
        { R"({"Type": "Spacer", "ID": "x"})", true, true },
    };

    // The dialog takes the state by reference, so the state is declared first and is destroyed
    // after it.
    const State::Ptr state (new State (juce::var()));
    Dialog dialog (juce::var(), *state);

    for (const auto& c : cases)
    {
        const auto description = formatJson (c.json);
        const auto info = f.create (description);
        ASSERT_EQ (info != nullptr, c.info) << c.json;

        if (info == nullptr)
            continue;

        // Comparing the object pointers proves sharing, where comparing contents would not: an
        // edit through info->data reaches the description as well.
        EXPECT_EQ (info->data.getDynamicObject(), description.getDynamicObject()) << "the description is shared";
        EXPECT_EQ ((bool) info->pageCreator, c.creator) << c.json;
        EXPECT_EQ (info->create (dialog, 100) != nullptr, c.creator) << c.json;
    }

    // A page info hands its own state object, check and code-added children to the element.
    auto info = f.create (formatJson (R"({"Type": "Spacer"})"));
    // Replacing the registry's creator with one for Element gives the test something whose
    // recorded values it can read.
    info->setCreateFunction ([] (Dialog& dialog, int, const juce::var& d) -> PageBase*
                             { return new Element (dialog, d); });
    info->setStateObject (formatJson (R"({"v": 1})"));
    // The check is handed over but not run here; its "checked" failure would only show if create()
    // called it.
    info->setCustomCheckFunction ([] (PageBase*, juce::var) { return juce::Result::fail ("checked"); });
    info->childItems.add (new PageInfo (formatJson (R"({"Type": "Spacer"})")));

    const auto element = info->create (dialog, 100);
    auto* e = dynamic_cast<Element*> (element.get());
    ASSERT_NE (e, nullptr);
    EXPECT_EQ ((int) e->getStateObject()["v"], 1);
    EXPECT_TRUE (e->hasCustomCheck());
    EXPECT_EQ (e->numChildren, 1);
}

TEST (DialogFormat, PageInfoSubscriptAddsMissingKeysAndIgnoresNonObjects)
{
    PageInfo info (formatJson (R"({"Type": "Button"})"));
    // The subscript returns a reference into the description, so assigning through it adds "Text"
    // or overwrites it.
    info[DialogPropertyIds::Text] = "Press";
    EXPECT_EQ (info.data["Text"].toString(), "Press");
    EXPECT_TRUE (info.data.getDynamicObject()->hasProperty ("Help") == false);
    (void) info[DialogPropertyIds::Help];
    // The bare subscript above was enough to add "Help". To look at a key without adding it, read
    // info.data instead.
    EXPECT_TRUE (info.data.getDynamicObject()->hasProperty ("Help"));

    PageInfo noObject (juce::var (3));
    noObject[DialogPropertyIds::Text] = "lost";
    // There is no object to hold the key, so the write above goes nowhere: reading it back gives
    // void and the data stays 3.
    EXPECT_TRUE (noObject[DialogPropertyIds::Text].isVoid());
    EXPECT_EQ ((int) noObject.data, 3);
}

} // namespace

// Order matters as well as content. A type that is added, moved or put in another category changes
// this table, and an added one also changes the count of 41 above.
TEST (DialogFormat, RegistryTableInOrderWithCategories)
{
    // clang-format off
    const char* expected[][2] = {
        { "Branch", "Layout" }, { "FileSelector", "UI Elements" }, { "Choice", "UI Elements" },
        { "ColourChooser", "UI Elements" }, { "Column", "Layout" }, { "Spacer", "Layout" }, { "Image", "Layout" },
        { "HtmlElement", "Layout" }, { "List", "Layout" }, { "SimpleText", "Layout" }, { "MarkdownText", "Layout" },
        { "Placeholder", "Layout" }, { "Button", "UI Elements" }, { "TextInput", "UI Elements" }, { "Skip", "Actions" },
        { "Launch", "Actions" }, { "DummyWait", "Actions" }, { "LambdaTask", "Actions" }, { "DownloadTask", "Actions" },
        { "UnzipTask", "Actions" }, { "CommandLineTask", "Actions" }, { "ZevuDecoder", "Actions" },
        { "AppDataFileWriter", "Actions" }, { "RelativeFileLoader", "Constants" }, { "HttpRequest", "Actions" },
        { "CodeEditor", "UI Elements" }, { "FileAction", "Actions" }, { "ProjectInfo", "Constants" },
        { "PluginDirectories", "Constants" }, { "PersistentSettings", "Constants" }, { "CopyAsset", "Actions" },
        { "CopySiblingFile", "Actions" }, { "OperatingSystem", "Constants" }, { "EventLogger", "Layout" },
        { "FileLogger", "Constants" }, { "JavascriptFunction", "Actions" }, { "Table", "UI Elements" },
        { "TagList", "UI Elements" }, { "DirectoryScanner", "Constants" }, { "ClipboardLoader", "Actions" },
        { "CoallascatedTask", "Actions" },
    };
    // clang-format on

    const Factory f;
    const auto& items = f.getItems();
    ASSERT_EQ (items.size(), std::size (expected));

    for (size_t i = 0; i < items.size(); ++i)
    {
        EXPECT_EQ (items[i].id.toString(), expected[i][0]) << i;
        EXPECT_EQ (items[i].category.toString(), expected[i][1]) << expected[i][0];
    }

    // A registry is also a path factory that draws nothing, and can be deleted as one.
    std::unique_ptr<vezu::PathFactory> asPaths = std::make_unique<Factory>();
    // The dialog does have an icon called "close", so an empty path here shows that the registry
    // draws none itself. Letting the pointer go deletes the Factory through its base type.
    EXPECT_TRUE (asPaths->createPath ("close").isEmpty());
}

TEST (DialogFormat, CreateInfoHoldsOnlyTheTypeAndBuildsThatClass)
{
    const State::Ptr state (new State (juce::var()));
    Dialog dialog (juce::var(), *state);

    // expectedClass is a typed null pointer that only carries the class into the generic lambda;
    // it is not dereferenced. The ASSERT lines leave the lambda alone, so the calls after a failed
    // one still run.
    const auto check = [&dialog] (PageInfo::Ptr info, const char* type, auto* expectedClass)
    {
        using Expected = std::remove_pointer_t<decltype (expectedClass)>;
        ASSERT_NE (info, nullptr) << type;
        auto* obj = info->data.getDynamicObject();
        ASSERT_NE (obj, nullptr) << type;
        EXPECT_EQ (obj->getProperties().size(), 1) << type;
        EXPECT_EQ (info->data[DialogPropertyIds::Type].toString(), type);
        const auto element = info->create (dialog, 300);
        // The element's real class is tested, because a matching "Type" text would not show that
        // the right creator was attached.
        EXPECT_NE (dynamic_cast<Expected*> (element.get()), nullptr) << type;
    };

    check (PageInfo::createInfo<factory::List>(), "List", (factory::List*) nullptr);
    check (PageInfo::createInfo<factory::MarkdownText>(), "MarkdownText", (factory::MarkdownText*) nullptr);
    check (PageInfo::createInfo<factory::TextInput>(), "TextInput", (factory::TextInput*) nullptr);
    check (PageInfo::createInfo<factory::Choice>(), "Choice", (factory::Choice*) nullptr);
    check (PageInfo::createInfo<factory::Button>(), "Button", (factory::Button*) nullptr);
    check (PageInfo::createInfo<factory::CodeEditor>(), "CodeEditor", (factory::CodeEditor*) nullptr);
    check (PageInfo::createInfo<factory::ColourChooser>(), "ColourChooser", (factory::ColourChooser*) nullptr);
}

TEST (DialogFormat, AddChildStartsFromTheTypeAloneAndAppendsInCallOrder)
{
    PageInfo parent (formatJson (R"({"Type": "List"})"));

    const auto empty = parent.addChild ("List");
    const auto filled =
        parent.addChild ("TextInput", { { DialogPropertyIds::ID, "a" }, { DialogPropertyIds::ID, "b" } });

    ASSERT_NE (empty, nullptr);
    ASSERT_NE (filled, nullptr);
    EXPECT_EQ (empty->data.getDynamicObject()->getProperties().size(), 1) << "an empty List gets no defaults";
    EXPECT_EQ (empty->data[DialogPropertyIds::Type].toString(), "List");
    EXPECT_EQ (filled->data[DialogPropertyIds::ID].toString(), "b") << "a later entry overwrites an earlier one";
    EXPECT_TRUE ((bool) empty->pageCreator) << "made with the registry's creator";

    ASSERT_EQ (parent.childItems.size(), 2);
    // The returned pointers are the very entries in childItems, so a caller can go on filling a
    // child after adding it.
    EXPECT_EQ (parent.childItems[0], empty);
    EXPECT_EQ (parent.childItems[1], filled);
}

TEST (DialogFormat, DefaultPropertySetsInOrder)
{
    const State::Ptr state (new State (juce::var()));
    Dialog dialog (juce::var(), *state);
    const Factory f;

    const auto defaultsOf = [&] (const char* type)
    {
        auto* obj = new juce::DynamicObject();
        obj->setProperty (DialogPropertyIds::Type, type);
        // The created info is used without a null test, so each name passed in must be registered.
        const auto element = f.create (juce::var (obj))->create (dialog, 300);
        juce::StringArray pairs;

        // Writing the values as JSON keeps their kinds apart: the text "false" would show quotes
        // and the bool false does not. The pairs stay in the order the element lists them.
        for (const auto& [key, value] : element->getDefaultProperties())
            pairs.add (key.toString() + "=" + juce::JSON::toString (value, true));

        return pairs.joinIntoString ("; ");
    };

    // An empty expected text means that the element offers no default properties.
    const struct
    {
        const char* type;
        const char* defaults;
    } cases[] = {
        { "TextInput", R"(Text="Label"; ID="textId"; Help=""; Required=false; Multiline=false; )"
                       R"(Items=["Autocomplete 1", "Autocomplete 2"])" },
        { "Button", R"(Text="Label"; ID="tickId"; Help=""; Required=false)" },
        { "Choice", R"(Text="Label"; ID="choiceId"; Help=""; Items=["Option 1", "Option 2"])" },
        { "ColourChooser", R"(ID="colourId")" },
        { "FileSelector", R"(Directory=true; ID="fileId"; Wildcard="*.*"; SaveFile=true)" },
        { "Table", R"(Text="### funkyNode")" },
        { "MarkdownText", R"(Text="### funkyNode")" },
        { "CodeEditor", "" },
        { "Spacer", "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (defaultsOf (c.type), c.defaults) << c.type;
}

TEST (DialogFormat, StaticIdsAreCreatedOnceAcrossThreads)
{
    juce::Identifier fromThread;
    // The thread and the test may both make the first call for this id, so its creation has to
    // hold up with two callers at once.
    std::thread t ([&fromThread] { fromThread = factory::ColourChooser::getStaticId(); });
    const auto here = factory::ColourChooser::getStaticId();
    // fromThread may be read only after the join; before it, the thread could still be writing.
    t.join();

    EXPECT_EQ (here, fromThread);
    // Identifiers with the same text share one pooled string, so both callers must see the same
    // address.
    EXPECT_EQ (here.getCharPointer().getAddress(), fromThread.getCharPointer().getAddress());

    const std::pair<juce::Identifier, const char*> ids[] = {
        { factory::Image::getStaticId(), "Image" },
        { factory::SimpleText::getStaticId(), "SimpleText" },
        { factory::MarkdownText::getStaticId(), "MarkdownText" },
        { factory::TagList::getStaticId(), "TagList" },
        { factory::Table::getStaticId(), "Table" },
        { factory::TextInput::getStaticId(), "TextInput" },
        { factory::Button::getStaticId(), "Button" },
        { factory::Choice::getStaticId(), "Choice" },
        { factory::CodeEditor::getStaticId(), "CodeEditor" },
        { factory::ColourChooser::getStaticId(), "ColourChooser" },
    };

    for (const auto& [id, name] : ids)
        EXPECT_EQ (id.toString(), name);
}
