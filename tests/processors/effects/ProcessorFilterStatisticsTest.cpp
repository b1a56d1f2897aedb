// The statistics a description of draggable filter bands gives: attribute layout, type names
// and drag actions, and indexes past the module's attributes that are never handed out.

#include "processors/TestModules.h"
#include "processors/effects/ProcessorFilterStatistics.h"
#include "support/ModuleHostFixtures.h"

#include <gtest/gtest.h>

namespace vezu
{

namespace
{
/** A module with 20 attributes whose bands a description lays out. */
class DescribedModule : public test::TestModule, public ProcessorWithCustomFilterStatistics
{
public:
    // The loop starts at 2 and adds 18 names, so the total of 20 counts on two attributes that
    // come from the base class. Index 19 is therefore the last valid one.
    explicit DescribedModule (ModuleHost* mc) : TestModule (mc, "Described", "Described")
    {
        for (int i = 2; i < 20; ++i)
            parameterNames.add ("P" + juce::String (i));
    }

protected:
    Processor* getProcessorForFilterStatistics() override { return this; }
};

// Starts from the default description and replaces each property that the JSON names as a whole.
// "{}" or text that does not parse to an object leaves the defaults.
juce::var describe (const juce::String& json)
{
    auto d = EqDisplayHelpers::createDefaultFilterBandProperties();

    const auto parsed = juce::JSON::parse (json);

    if (auto* extra = parsed.getDynamicObject())
        for (const auto& p : extra->getProperties())
            d.getDynamicObject()->setProperty (p.name, p.value);

    return d;
}

using S = ProcessorFilterStatistics;
} // namespace

TEST (ProcessorFilterStatistics, DescriptionsLayOutTheBandsAttributes)
{
    test::BareModuleHost mc;
    DescribedModule m (mc.host());

    struct Case
    {
        const char* what;
        const char* json;
        int band, parameter, expected;
    };

    // An index is the offset, plus the band times the length of the order, plus the place within
    // the order. "order and offset" gives 10 + 2 * 2 + 1 = 15, and "second band" gives 1 * 5 + 1 =
    // 6. In "past the attributes" 18 + 2 = 20 is one too many and becomes -1.
    const Case cases[] = {
        { "default gain", "{}", 0, S::Gain, 0 },
        { "default freq", "{}", 0, S::Freq, 1 },
        { "default type", "{}", 0, S::Type, 4 },
        { "second band", R"({"NumFilterBands": 2})", 1, S::Freq, 6 },
        { "order and offset", R"({"ParameterOrder": ["Freq", "Gain"], "FirstBandOffset": 10})", 2, S::Gain, 15 },
        { "not in the order", R"({"ParameterOrder": ["Freq", "Gain"], "FirstBandOffset": 10})", 2, S::Q, -1 },
        { "past the attributes", R"({"FirstBandOffset": 18})", 0, S::Gain + 2, -1 },
        { "far past them", R"({"FirstBandOffset": 1000})", 0, S::Gain, -1 },
        { "before them", R"({"FirstBandOffset": -3})", 0, S::Gain, -1 },
        { "unknown name", R"({"ParameterOrder": ["Freq", "Width"]})", 0, S::numParameterTypes, -1 },
    };

    for (const auto& c : cases)
    {
        m.setFilterDescription (describe (c.json));
        auto stats = m.createFilterStatistics();
        EXPECT_EQ (stats->getParameterIndex (c.band, c.parameter), c.expected) << c.what;
        // The module hands out the statistics it created last.
        EXPECT_EQ (m.getFilterStatistics(), stats.get()) << c.what;
    }

    auto stats = m.createFilterStatistics();
    m.setFilterDescription (describe (R"({"NumFilterBands": 3, "TypeList": ["A", "B"]})"));
    EXPECT_EQ (stats->getNumFilterBands(), 3); // the last statistics follow a new description
    EXPECT_EQ (stats->getTypeList(), juce::StringArray ({ "A", "B" }));
    // An index beyond the two type names gives an empty text.
    EXPECT_EQ (stats->getTypeName (5), "");
    EXPECT_EQ (stats->getFFTBuffer(), nullptr);
    EXPECT_TRUE (stats->getCoefficients (0).isOff());

    // They cannot add or remove bands.
    stats->removeFilterBand (0);
    stats->addFilterBand (-1, 1000.0, 1.0);
    EXPECT_EQ (stats->getNumFilterBands(), 3);
}

TEST (ProcessorFilterStatistics, DragActionsFollowTheDescriptionOrStayAsTheyWere)
{
    using Stats = ProcessorWithCustomFilterStatistics::CustomFilterStats;

    struct Case
    {
        const char* what;
        juce::var description;
        int expected[S::numDragActions];
    };

    // The count of parameter types is one past the last real type, so it can stand for an action
    // without a parameter.
    const auto none = S::numParameterTypes;

    // A description that has "DragActions" fills the actions it does not list with the defaults,
    // as "right click only" shows. Unknown or empty texts give none, and a description without the
    // property leaves a fresh object at none.
    const Case cases[] = {
        { "default",
          EqDisplayHelpers::createDefaultFilterBandProperties(),
          { S::Freq, S::Gain, S::Q, S::Enabled, none } },
        { "without drag actions", juce::JSON::parse (R"({"NumFilterBands": 1})"), { none, none, none, none, none } },
        { "right click only",
          juce::JSON::parse (R"({"DragActions": {"RightClick": "Type"}})"),
          { S::Freq, S::Gain, S::Q, S::Enabled, S::Type } },
        { "unknown and empty texts",
          juce::JSON::parse (R"({"DragActions": {"DragX": "Width", "DragY": ""}})"),
          { none, none, S::Q, S::Enabled, none } },
        { "no object", juce::var (3), { none, none, none, none, none } },
    };

    for (const auto& c : cases)
    {
        // A new object for each case keeps the actions of one from carrying over into the next. It
        // has no module, which applying a description does not need here.
        Stats fresh (nullptr);
        fresh.applyDescription (c.description);

        for (int a = 0; a < S::numDragActions; ++a)
            EXPECT_EQ (fresh.getParameterForDragAction (a), c.expected[a]) << c.what << " action " << a;
    }

    // A later description without drag actions keeps the earlier ones.
    Stats s (nullptr);
    s.applyDescription (EqDisplayHelpers::createDefaultFilterBandProperties());
    s.applyDescription (juce::JSON::parse (R"({"NumFilterBands": 4})"));
    EXPECT_EQ (s.getParameterForDragAction (S::DragY), S::Gain);
    // The rest of the second description was applied, so only the drag actions were left alone.
    EXPECT_EQ (s.getNumFilterBands(), 4);
}

} // namespace vezu
