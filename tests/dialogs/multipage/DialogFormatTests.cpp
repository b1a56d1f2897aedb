// The description format: defaults of the top-level keys, partial layout objects, the element
// registry and the page infos it makes, the property identifiers and the comma lists.

#include "dialogs/multipage/Dialog.h"
#include "dialogs/multipage/DialogFormat.h"

#include <gtest/gtest.h>

using namespace vezu::multipage;

namespace
{
juce::var formatJson (const char* json)
{
    return juce::JSON::parse (juce::String (json));
}

TEST (DialogFormat, TopLevelKeysFallBackToTheirDefaultsOnlyWhenMissingOrMistyped)
{
    const auto empty = formatJson ("{}");
    const auto props = DialogDescription::getProperties (empty);
    EXPECT_EQ (props["Header"].toString(), "Header");
    EXPECT_EQ (props["Subtitle"].toString(), "Subtitle");
    EXPECT_EQ (props["ProjectName"].toString(), "MyProject");
    EXPECT_EQ (props["BinaryName"].toString(), "My Binary");
    EXPECT_EQ (props.getDynamicObject()->getProperties().size(), 9);

    // A given object is used as it is: no defaults are merged in.
    const auto onlyHeader = DialogDescription::getProperties (formatJson (R"({"Properties": {"Header": "Mine"}})"));
    EXPECT_EQ (onlyHeader["Header"].toString(), "Mine");
    EXPECT_EQ (onlyHeader["Subtitle"].toString(), "");
    EXPECT_EQ (DialogDescription::getProperties (formatJson (R"({"Properties": 3})"))["Header"].toString(), "Header");

    for (const auto* json : { "{}", R"({"Children": "nope"})" })
    {
        const auto children = DialogDescription::getChildren (formatJson (json));
        ASSERT_EQ (children.size(), 1) << json;
        EXPECT_EQ (children[0]["Type"].toString(), "List");
        EXPECT_EQ (children[0].getDynamicObject()->getProperties().size(), 1);
    }

    const auto d = formatJson (R"({"GlobalState": {"a": {"b": 1}}, "Assets": 5})");
    const auto g = DialogDescription::getGlobalState (d);
    g["a"].getDynamicObject()->setProperty ("b", 2);
    EXPECT_EQ ((int) d["GlobalState"]["a"]["b"], 1) << "the state takes a deep copy";
    EXPECT_TRUE (DialogDescription::getAssets (d).isArray());
    EXPECT_EQ (DialogDescription::getAssets (d).size(), 0);
}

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
    EXPECT_EQ (p.dialogWidth, 1000);
    EXPECT_FALSE (p.useViewport);
    EXPECT_EQ (p.styleSheet, "Bright");

    const auto written = p.toVar();
    juce::StringArray order;

    for (const auto& nv : written.getDynamicObject()->getProperties())
        order.add (nv.name.toString());

    EXPECT_EQ (order.joinIntoString (","),
               "StyleSheet,Style,UseViewport,ConfirmClose,CloseMessage,DialogWidth,DialogHeight");
}

TEST (DialogFormat, SplitCommaList)
{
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
        ASSERT_EQ (list.size(), (int) c.parts.size()) << c.text;

        for (int i = 0; i < list.size(); ++i)
        {
            EXPECT_TRUE (list[i].isString());
            EXPECT_EQ (list[i].toString(), c.parts[(size_t) i]) << c.text;
        }
    }
}

TEST (DialogFormat, PropertyIdObjectMapsEveryIdToItsNameInOrder)
{
    const auto obj = PropertyIds::createPropertyIdObject();
    const auto& props = obj.getDynamicObject()->getProperties();
    ASSERT_EQ (props.size(), 89);
    EXPECT_EQ (props.getName (0).toString(), "ActionType");
    EXPECT_EQ (props.getName (88).toString(), "Wildcard");

    for (int i = 0; i < props.size(); ++i)
        EXPECT_EQ (props.getValueAt (i).toString(), props.getName (i).toString());

    EXPECT_FALSE (props.contains ("DialogWidth"));
}

struct Element : PageBase
{
    Element (Dialog& dialog, const juce::var& d) : PageBase (dialog, 0, d), description (d) {}

    void appendChildItems (const PageInfo::List& children) override { numChildren += children.size(); }
    juce::Result checkGlobalState (juce::var) override { return juce::Result::ok(); }

    juce::var description;
    int numChildren = 0;
};

TEST (DialogFormat, FactoryRegistersTypesInOrderAndMakesPageInfos)
{
    Factory::registerCreator (
        "Spacer", [] (Dialog& dialog, int, const juce::var& d) -> PageBase* { return new Element (dialog, d); });

    const Factory f;
    const auto& items = f.getItems();
    ASSERT_EQ (items.size(), 41u);
    EXPECT_EQ (items.front().id.toString(), "Branch");
    EXPECT_EQ (items.back().id.toString(), "CoallascatedTask");

    juce::StringArray containers;

    for (const auto& item : items)
        if (item.isContainer)
            containers.add (item.id.toString());

    EXPECT_EQ (containers.joinIntoString (","), "Branch,Column,List");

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

    const State::Ptr state (new State (juce::var()));
    Dialog dialog (juce::var(), *state);

    for (const auto& c : cases)
    {
        const auto description = formatJson (c.json);
        const auto info = f.create (description);
        ASSERT_EQ (info != nullptr, c.info) << c.json;

        if (info == nullptr)
            continue;

        EXPECT_EQ (info->data.getDynamicObject(), description.getDynamicObject()) << "the description is shared";
        EXPECT_EQ ((bool) info->pageCreator, c.creator) << c.json;
        EXPECT_EQ (info->create (dialog, 100) != nullptr, c.creator) << c.json;
    }

    // A page info hands its own state object, check and code-added children to the element.
    auto info = f.create (formatJson (R"({"Type": "Spacer"})"));
    info->setStateObject (formatJson (R"({"v": 1})"));
    info->setCustomCheckFunction ([] (PageBase*, juce::var) { return juce::Result::fail ("checked"); });
    info->childItems.add (new PageInfo (formatJson (R"({"Type": "Spacer"})")));

    const auto element = info->create (dialog, 100);
    auto* e = dynamic_cast<Element*> (element.get());
    ASSERT_NE (e, nullptr);
    EXPECT_EQ ((int) e->getStateObject()["v"], 1);
    EXPECT_TRUE (e->hasCustomCheck());
    EXPECT_EQ (e->numChildren, 1);

    Factory::registerCreator ("Spacer", {});
}

TEST (DialogFormat, PageInfoSubscriptAddsMissingKeysAndIgnoresNonObjects)
{
    PageInfo info (formatJson (R"({"Type": "Button"})"));
    info[PropertyIds::Text] = "Press";
    EXPECT_EQ (info.data["Text"].toString(), "Press");
    EXPECT_TRUE (info.data.getDynamicObject()->hasProperty ("Help") == false);
    (void) info[PropertyIds::Help];
    EXPECT_TRUE (info.data.getDynamicObject()->hasProperty ("Help"));

    PageInfo noObject (juce::var (3));
    noObject[PropertyIds::Text] = "lost";
    EXPECT_TRUE (noObject[PropertyIds::Text].isVoid());
    EXPECT_EQ ((int) noObject.data, 3);
}

} // namespace
