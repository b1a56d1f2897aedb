// Custom automation slots: descriptions turn into ranges, defaults and connections (or a
// failure that names the fault), values are sanitised, limited and snapped before they fan out,
// and a slot takes its value back from a connection.

#include "engine/CodeHandler.h"
#include "engine/automation/CustomAutomationData.h"
#include "engine/automation/CustomAutomationParameter.h"
#include "engine/ModuleStateManager.h"
#include "engine/MainController.h"
#include "processors/synth/AudioRoadTestModules.h"
#include "support/ModuleHostFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace vezu
{
namespace
{

using Slot = UserPresetHandler::CustomAutomationData;

// Builds automation slots from JSON descriptions and checks what they store, report and pass on. A
// value enters through setValueAndCallConnections, is limited and snapped, lands in the slot and
// its value source, and then reaches module attributes or other slots. A meta connection finds its
// target by ID among the slots handed over at construction, so a target has to be made and listed
// before the slot that drives it. Later tests run the same path from the user preset handler, a
// module restore and the host parameter, and some of them build their own host where the state
// must start fresh.
struct SlotFixture : public ::testing::Test
{
    // The new slot's index is the length of the list before it, so a slot appended right
    // afterwards sits at its own index. The returned Ptr holds the only reference until a list or
    // parameter takes another.
    Slot::Ptr make (const juce::String& json, const Slot::List& before = {})
    {
        return new Slot (before, mc.controller(), before.size(), juce::JSON::parse (json));
    }

    // Read from the module itself, so it shows what a connection delivered and not what the slot
    // believes it sent.
    float gain() const { return mc.host()->getMainSynthChain()->getAttribute (gainIndex()); }
    // Looked up by name on each call, which keeps the tests independent of the order of the
    // chain's parameters.
    int gainIndex() const { return mc.host()->getMainSynthChain()->getParameterIndexForIdentifier ("Gain"); }

    // Every test gets a new fixture and so a new host. Slots held in a test body are destroyed
    // before it.
    test::RootChainHost mc;
};

// The order of the steps shows in the results: a non-normal number becomes 0, the range limits
// that, and the interval grid snaps last.
TEST_F (SlotFixture, ValuesAreSanitisedLimitedAndSnapped)
{
    constexpr auto nan = std::numeric_limits<float>::quiet_NaN();
    constexpr auto inf = std::numeric_limits<float>::infinity();

    struct Case
    {
        const char* description;
        float in, stored;
    };

    // With a step of 0.25, 0.38 is 1.52 steps and rounds to 2, giving 0.5, while 0.125 is exactly
    // half a step and goes up to 0.25. Infinity ends at 20 and not at 20000, because it counts as
    // 0 before the limit is applied. In the last row -0.8 lies 0.4 steps above -1 and falls back
    // to it. A range whose end is below its start holds its start.
    const Case cases[] = {
        { R"({"ID": "A", "stepSize": 0.25, "connections": []})", 0.3f, 0.25f },
        { R"({"ID": "A", "stepSize": 0.25, "connections": []})", 0.38f, 0.5f },
        { R"({"ID": "A", "stepSize": 0.25, "connections": []})", 0.125f, 0.25f },
        { R"({"ID": "A", "stepSize": 0.25, "connections": []})", 7.0f, 1.0f },
        { R"({"ID": "F", "min": 20, "max": 20000, "connections": []})", nan, 20.0f },
        { R"({"ID": "F", "min": 20, "max": 20000, "connections": []})", inf, 20.0f },
        { R"({"ID": "F", "min": 20, "max": 20000, "connections": []})", 1.0e-40f, 20.0f },
        { R"({"ID": "R", "min": 2, "max": 1, "connections": []})", 1.5f, 2.0f },
        { R"({"ID": "S", "min": -1, "max": 1, "stepSize": 0.5, "connections": []})", -0.8f, -1.0f },
    };

    for (const auto& c : cases)
    {
        auto slot = make (c.description);
        slot->setValueAndCallConnections (c.in, dispatch::sendNotificationSync);
        EXPECT_FLOAT_EQ (slot->getLastValue(), c.stored) << c.description << " " << c.in;
        // The slot and its value source are read separately, so a raw value sent to the source
        // would fail here even if the slot stored the right one.
        EXPECT_FLOAT_EQ (slot->getValueSource().getValue(), c.stored) << c.description;
    }
}

// A custom snapping of the range decides in place of the interval grid; the call answers what
// the value source's send gave (nothing is sent without a notification).
TEST_F (SlotFixture, ACustomSnappingDecidesAndTheSendResultIsAnswered)
{
    // The comparison is strict, so the midpoint itself goes to the end. Over 0 to 1, 0.3 gives 0
    // and 0.6 gives 1.
    const auto toNearerEnd = [] (float start, float end, float v) { return v < (start + end) * 0.5f ? start : end; };

    // The same input 0.3 appears with and without the custom function, giving 0 and 0.25, so the
    // function replaces the grid and is not applied on top of it. In the last row 0.6 is 2.4 steps
    // and becomes 0.5 although nothing is sent.
    const struct
    {
        bool customSnapping;
        float in, stored;
        dispatch::DispatchType n;
        bool sent;
    } cases[] = {
        { false, 0.3f, 0.25f, dispatch::sendNotificationSync, true },
        { true, 0.3f, 0.0f, dispatch::sendNotificationSync, true },
        { true, 0.6f, 1.0f, dispatch::sendNotificationAsync, true },
        { true, 7.0f, 1.0f, dispatch::sendNotificationSync, true }, // limited before it is snapped
        { false, 0.6f, 0.5f, dispatch::dontSendNotification, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.in) + (c.customSnapping ? " custom" : " interval"));
        auto slot = make (R"({"ID": "A", "stepSize": 0.25, "connections": []})");

        // Has to come before the value is set: snapping happens as a value enters.
        if (c.customSnapping)
            slot->setCustomSnapping (toNearerEnd);

        // An asynchronous send also answers true. The stored value is compared right after it
        // without running a message loop, so the slot itself must change during the call.
        EXPECT_EQ (slot->setValueAndCallConnections (c.in, c.n), c.sent);
        EXPECT_FLOAT_EQ (slot->getLastValue(), c.stored);
    }
}

// A failed description still leaves a slot with a usable range and default, which is why the
// numbers are compared for the failing rows too.
TEST_F (SlotFixture, DescriptionsGiveRangesDefaultsTextsAndResults)
{
    struct Case
    {
        const char* description;
        const char* result; // empty: ok
        float start, end, defaultValue;
    };

    // A default of 5 is limited to the range's end, 1, and a missing default is the range's start,
    // as with -12. The row without an ID also names a processor that doesn't exist, yet reports
    // "No ID": the ID is checked first. A "connections" entry that is no list counts as missing,
    // while an empty list is fine.
    const Case cases[] = {
        { R"({"ID": "A", "connections": []})", "", 0.0f, 1.0f, 0.0f },
        { R"({"ID": "A"})", "No connections", 0.0f, 1.0f, 0.0f },
        { R"({"ID": "A", "connections": 5})", "No connections", 0.0f, 1.0f, 0.0f },
        { R"({"connections": [{"processorId": "Nowhere", "parameterId": "Gain"}]})", "No ID", 0.0f, 1.0f, 0.0f },
        { R"("not an object")", "No ID", 0.0f, 1.0f, 0.0f },
        { R"({"ID": "A", "defaultValue": 5, "connections": []})", "", 0.0f, 1.0f, 1.0f },
        { R"({"ID": "A", "min": -12, "max": 12, "connections": []})", "", -12.0f, 12.0f, -12.0f },
        { R"({"ID": "A", "connections": [{"processorId": "Nowhere", "parameterId": "Gain"}]})",
          "Can't find processor / parameter with ID Nowhere.Gain", 0.0f, 1.0f, 0.0f },
        { R"({"ID": "A", "connections": [{"processorId": "Master Chain", "parameterId": "Nothing"}]})",
          "Can't find processor / parameter with ID Master Chain.Nothing", 0.0f, 1.0f, 0.0f },
        { R"({"ID": "A", "connections": [{"automationId": "Later"}]})",
          "Can't find automation ID for meta automation: Later", 0.0f, 1.0f, 0.0f },
        { R"({"ID": "A", "connections": [{"cableId": "c1"}]})", "unknown target type: {\"cableId\": \"c1\"}", 0.0f,
          1.0f, 0.0f },
    };

    for (const auto& c : cases)
    {
        auto slot = make (c.description);
        EXPECT_EQ (slot->getResult().getErrorMessage(), juce::String (c.result)) << c.description;
        EXPECT_FLOAT_EQ (slot->getRange().start, c.start) << c.description;
        EXPECT_FLOAT_EQ (slot->getRange().end, c.end) << c.description;
        EXPECT_FLOAT_EQ (slot->getDefaultValue(), c.defaultValue) << c.description;
    }

    // "mode" decides over "options"; "options" that is no list leaves "suffix" and the step.
    auto withMode = make (R"({"ID": "M", "mode": "Frequency", "options": ["a", "b"], "connections": []})");
    EXPECT_EQ (withMode->getConverter().getModeName(), "Frequency");
    // The two option names must not be taken over beside the mode.
    EXPECT_TRUE (withMode->getConverter().itemList.isEmpty());

    auto withSuffix = make (R"({"ID": "X", "options": 3, "suffix": " st", "stepSize": 0.5, "connections": []})");
    EXPECT_TRUE (withSuffix->getConverter().active);
    EXPECT_EQ (withSuffix->getConverter().suffix, " st");
    EXPECT_DOUBLE_EQ (withSuffix->getConverter().stepSize, 0.5);
}

// The middle position has to lie strictly between the ends. JUCE derives the skew as log(0.5) /
// log((middle - start) / (end - start)); for 1000 in 20 to 20000 that is about 0.23, but at the
// start the inner logarithm is infinite and at the end it is 0, so neither end gives a usable
// skew.
TEST_F (SlotFixture, AMiddlePositionOutsideTheRangeKeepsSkewOneAndIsReported)
{
    juce::StringArray console;
    // The handler writes to a local array by reference and so must be taken out again before this
    // test returns.
    mc.getConsoleHandler().setMessageHandler ([&console] (int, EngineModule*, const juce::String& t)
                                              { console.add (t); });

    auto inside = make (R"({"ID": "In", "min": 20, "max": 20000, "middlePosition": 1000, "connections": []})");
    EXPECT_NEAR (inside->getRange().convertFrom0to1 (0.5f), 1000.0f, 0.5f);

    // Both ends count as outside, as does a value below the range.
    for (const auto* m : { "20", "20000", "-5" })
    {
        auto slot = make (juce::String (R"({"ID": "Out", "min": 20, "max": 20000, "middlePosition": )") + m +
                          R"(, "connections": []})");
        EXPECT_FLOAT_EQ (slot->getRange().skew, 1.0f) << m;
        EXPECT_TRUE (std::isfinite (slot->getRange().convertFrom0to1 (0.5f))) << m;
    }

    // Pending messages are delivered while the handler is still installed; with these two lines
    // swapped the array could miss them.
    mc.getConsoleHandler().drainMessages();
    mc.getConsoleHandler().setMessageHandler ({});
    // One message for each of the three refused positions and none for the slot with a valid
    // middle.
    EXPECT_EQ (console.size(), 3) << console.joinIntoString ("\n");
    EXPECT_TRUE (console[0].contains ("middlePosition")) << console[0];
}

TEST_F (SlotFixture, ConnectionsAreCalledInOrderAndNotWithoutNotification)
{
    Slot::List slots;
    slots.add (make (R"({"ID": "Target", "min": 0, "max": 1,
                         "connections": [{"processorId": "Master Chain", "parameterId": "Gain"}]})"));
    // The list already holds "Target" when this slot is built. Without it the meta connection
    // would fail with "Can't find automation ID".
    slots.add (make (R"({"ID": "Meta", "connections": [{"automationId": "Target"}]})", slots));
    // Asserted, not just expected, because the connections are indexed below and a failed slot may
    // have none.
    ASSERT_TRUE (slots[0]->getResult().wasOk());
    ASSERT_TRUE (slots[1]->getResult().wasOk());
    EXPECT_EQ (slots[0]->getConnections()[0]->getDisplayString(), "Master Chain::Gain");
    EXPECT_EQ (slots[1]->getConnections()[0]->getDisplayString(), "Automation: Target");

    // The value passes through two slots: Meta sets Target to 0.25, and Target sets the chain's
    // Gain to 0.25.
    slots[1]->setValueAndCallConnections (0.25f, dispatch::sendNotificationSync);
    EXPECT_FLOAT_EQ (slots[0]->getLastValue(), 0.25f);
    EXPECT_FLOAT_EQ (gain(), 0.25f);

    // Without notification only the slot and its source change.
    slots[1]->setValueAndCallConnections (0.75f, dispatch::dontSendNotification);
    EXPECT_FLOAT_EQ (slots[1]->getValueSource().getValue(), 0.75f);
    EXPECT_FLOAT_EQ (slots[0]->getLastValue(), 0.25f);
    EXPECT_FLOAT_EQ (gain(), 0.25f);

    // The value comes back from the connection, whatever index is asked for.
    mc.host()->getMainSynthChain()->setAttribute (gainIndex(), 0.5f, juce::sendNotificationSync);
    // The attribute was moved directly on the module, so the slot still held 0.25 until this call.
    // It has a single connection, so index 7 lies past the end.
    slots[0]->updateFromConnectionValue (7);
    EXPECT_FLOAT_EQ (slots[0]->getLastValue(), 0.5f);
    EXPECT_FLOAT_EQ (slots[0]->getValueSource().getValue(), 0.5f);
}

// Slot and module are set to different values first, so that only a reread can bring them
// together.
TEST (CustomAutomationSlots, AModulesRestoreRereadsTheSlotsOnlyForARegisteredModuleAndACustomDataModel)
{
    const struct
    {
        bool customModel;
        const char* restoredId;
        bool reread;
    } cases[] = {
        { true, "Master Chain", true },
        { true, "Elsewhere", false }, // no registered entry among the children
        { false, "Master Chain", false },
    };

    for (const auto& c : cases)
    {
        // A new host for each case, since the data model, the installed slots and the registered
        // modules stay with it.
        test::RootChainHost mc;
        auto* chain = mc.host()->getMainSynthChain();
        const auto gain = chain->getParameterIndexForIdentifier ("Gain");
        auto& presets = mc.host()->getUserPresetHandler();

        // The call itself switches to the custom data model; the false passed in doesn't turn it
        // off.
        if (c.customModel)
            presets.setUseCustomDataModel (false);

        Slot::List slots;
        slots.add (new Slot ({}, mc.controller(), 0, juce::JSON::parse (R"({"ID": "G", "min": 0, "max": 1,
            "connections": [{"processorId": "Master Chain", "parameterId": "Gain"}]})")));
        // Keeps the slot alive and reachable in the refused case, where setCustomAutomationData
        // empties the list it is given.
        const Slot::Ptr slot = slots[0];
        EXPECT_EQ (presets.setCustomAutomationData (slots), c.customModel);
        // The slot first puts 0.25 on the module, then the module alone moves to 0.5.
        slot->setValueAndCallConnections (0.25f, dispatch::sendNotificationSync);
        chain->setAttribute (gain, 0.5f, juce::sendNotificationSync);

        // Owned by the juce::var it is wrapped in below.
        auto entry = new juce::DynamicObject();
        entry->setProperty ("ID", "Master Chain");
        auto& manager = mc.controller()->getModuleStateManager();
        manager.addModule (new ModuleStateManager::StoredModuleData (juce::var (entry), chain));

        // A state of another type leaves the module as it is.
        juce::ValueTree modules ("Modules");
        modules.appendChild (juce::ValueTree ("Processor", { { "Type", "Other" }, { "ID", c.restoredId } }), nullptr);
        manager.restoreFromValueTree (modules);

        // The restore changed no attribute, so 0.5 can only have come from reading the connection,
        // and 0.25 means the slot was left alone.
        EXPECT_FLOAT_EQ (slot->getLastValue(), c.reread ? 0.5f : 0.25f) << c.restoredId << " " << c.customModel;
    }
}

TEST (CustomAutomationSlots, OnlyTheCustomDataModelTakesANewSlotList)
{
    test::RootChainHost mc;
    auto& presets = mc.host()->getUserPresetHandler();
    int broadcasts = 0;
    presets.setCustomAutomationChangeCallback ([&broadcasts] { ++broadcasts; });

    // Builds a new list on each call, because a refused list comes back empty and can't be used
    // again.
    const auto list = [&mc]
    {
        Slot::List slots;
        slots.add (new Slot ({}, mc.controller(), 0, juce::JSON::parse (R"({"ID": "A", "connections": []})")));
        return slots;
    };

    // Without the data model the list given is emptied and nothing is installed.
    auto refused = list();
    EXPECT_FALSE (presets.setCustomAutomationData (refused));
    EXPECT_TRUE (refused.isEmpty());
    EXPECT_EQ (presets.getNumCustomAutomationData(), 0);
    EXPECT_EQ (broadcasts, 0);

    presets.setUseCustomDataModel (false);
    auto taken = list();
    EXPECT_TRUE (presets.setCustomAutomationData (taken));
    EXPECT_EQ (presets.getNumCustomAutomationData(), 1);
    // Installing a list calls the callback once; the refusal before it called nothing.
    EXPECT_EQ (broadcasts, 1);
    ASSERT_NE (presets.getCustomAutomationDataAt (0), nullptr);
    EXPECT_EQ (presets.getCustomAutomationDataAt (0)->getId(), "A");
    // An index past the end or below zero answers null, so callers can probe without checking the
    // count.
    EXPECT_EQ (presets.getCustomAutomationDataAt (1), nullptr);
    EXPECT_EQ (presets.getCustomAutomationDataAt (-1), nullptr);
}

// The host sees 0 to 1 and the slot its own range. The default 20000 is the range's end and
// therefore 1.
TEST_F (SlotFixture, TheHostParameterMapsThroughTheSlotsRange)
{
    auto slot = make (R"({"ID": "Freq", "min": 20, "max": 20000, "stepSize": 0, "defaultValue": 20000,
                          "connections": []})");
    CustomAutomationParameter p (mc.controller(), slot, 0);
    EXPECT_EQ (p.getParameterID(), "Freq");
    EXPECT_EQ (p.getParameterKind(), 1);
    EXPECT_FLOAT_EQ (p.getDefaultValue(), 1.0f);

    // Without a skew, 0.5 maps to 20 + 0.5 * 19980 = 10010.
    p.setValue (0.5f);
    EXPECT_NEAR (slot->getLastValue(), 10010.0f, 0.01f);
    EXPECT_NEAR (p.getValue(), 0.5f, 1.0e-6f);

    // The other direction: a value set on the slot, here the start of its range, shows up in the
    // parameter without the host setting it.
    slot->setValueAndCallConnections (20.0f, dispatch::sendNotificationSync);
    EXPECT_FLOAT_EQ (p.getValue(), 0.0f);
    EXPECT_FLOAT_EQ (p.getLastValue(), 0.0f);
}

TEST_F (SlotFixture, TheHostParameterIsMetaWhenItDrivesAHostAutomatedSlotAndKeepsTheBaseSteps)
{
    struct Case
    {
        const char* what;
        const char* target;
        const char* connections;
        bool meta;
    };

    // The targets have no "connections" and so carry a failed result themselves. They are still
    // found by ID, which is all the meta connection needs.
    const Case cases[] = {
        { "meta to a host slot", R"({"ID": "T", "allowHostAutomation": true})", R"([{"automationId": "T"}])", true },
        { "meta to a slot the host cannot automate", R"({"ID": "T", "allowHostAutomation": false})",
          R"([{"automationId": "T"}])", false },
        { "no meta connection", R"({"ID": "T", "allowHostAutomation": true})", "[]", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Slot::List slots;
        slots.add (make (c.target));
        slots.add (make (juce::String (R"({"ID": "M", "min": 0, "max": 10, "stepSize": 1, "connections": )") +
                             c.connections + "}",
                         slots));
        ASSERT_TRUE (slots[1]->getResult().wasOk()) << slots[1]->getResult().getErrorMessage();

        CustomAutomationParameter p (mc.controller(), slots[1], 1);
        EXPECT_EQ (p.isMetaParameter(), c.meta);
        // A range of 0 to 10 in steps of 1 has 11 positions, but the parameter answers JUCE's
        // default number of steps.
        EXPECT_EQ (p.getNumSteps(), juce::AudioProcessor::getDefaultNumParameterSteps());
    }
}

TEST_F (SlotFixture, AHostValueReachesTheConnectionsWithTheHostParameterFeedbackFlagCleared)
{
    auto* recorder = new test::HostFeedbackRecorder (mc.host(), "Rec");
    // The module joins the effect chain before the slot is made, because the connection looks up
    // "Rec" during construction.
    mc.root().getEffectChain()->getHandler()->add (recorder, nullptr);
    auto slot = make (R"({"ID": "Amount", "min": 0, "max": 1,
                          "connections": [{"processorId": "Rec", "parameterId": "Gain"}]})");
    ASSERT_TRUE (slot->getResult().wasOk()) << slot->getResult().getErrorMessage();

    CustomAutomationParameter p (mc.controller(), slot, 0);
    p.setValue (0.5f);
    // A single false entry says two things: the value arrived exactly once, and the flag was down
    // while it did.
    EXPECT_EQ (recorder->seen, std::vector<bool> ({ false }));
    EXPECT_TRUE (mc.host()->isHostParameterFeedbackEnabled()) << "put back";
}

} // namespace
} // namespace vezu
