// The matrix data of a global modulator container: finding, creating and removing connections,
// the clean-up rules of the container, and the popup section a matrix target shows.

#include "../modulators/TestModulators.h"
#include "processors/synth/GlobalContainerMatrixModulationPopupData.h"
#include "processors/synth/GlobalModulatorContainer.h"
#include "processors/synth/ModulationMatrixHelpers.h"
#include "support/ModuleHostFixtures.h"

#include <gtest/gtest.h>

namespace vezu::test
{
namespace
{

using namespace ModulationMatrixHelpers;

// A container with two sources and a root chain with one gain and one pitch target. The order of
// adding fixes the source indices the tests use: A is 0 and B is 1.
struct ModulationMatrixTest : public ::testing::Test
{
    ModulationMatrixTest()
    {
        container = new GlobalModulatorContainer (mc.host(), "gmc", 8);
        mc.root().getHandler()->add (container, nullptr);
        container->getGainChain()->getHandler()->add (
            new TestVoiceStartModulator (mc.host(), "A", 8, Modulation::GainMode), nullptr);
        container->getGainChain()->getHandler()->add (
            new TestTimeVariantModulator (mc.host(), "B", Modulation::GainMode, 0.5f), nullptr);

        // Targets of both kinds of default.
        mc.root().getGainChain()->getHandler()->add (
            new TestTimeVariantModulator (mc.host(), "gainTarget", Modulation::GainMode, 1.0f), nullptr);
        // Gain and pitch targets get different defaults for a new connection, so one of each kind
        // is needed.
        mc.root().getPitchChain()->getHandler()->add (
            new TestTimeVariantModulator (mc.host(), "pitchTarget", Modulation::PitchMode, 1.0f), nullptr);

        // A handle to the container's own tree, not a copy: what a test changes here is seen by
        // the container, and its clean-up shows here.
        matrix = container->getMatrixData();
    }

    // Adds a connection directly, without the defaults or the reuse of getOrCreateConnection. It
    // therefore has no mode or intensity, and the same target and source can be added twice.
    juce::ValueTree connection (const juce::String& target, int source)
    {
        juce::ValueTree c (MatrixIds::Connection);
        c.setProperty (MatrixIds::TargetId, target, nullptr);
        c.setProperty (MatrixIds::SourceIndex, source, nullptr);
        c.setProperty (MatrixIds::AuxIndex, 1.0, nullptr);
        // Not zero, so that a test can see it being reset when the auxiliary source goes.
        c.setProperty (MatrixIds::AuxIntensity, 0.5, nullptr);
        // Appended after its properties are set. An unassigned source then reaches the container
        // as part of a new child and not as a property change, which would remove it.
        matrix.appendChild (c, nullptr);
        return c;
    }

    RootChainHost mc;
    GlobalModulatorContainer* container = nullptr;
    juce::ValueTree matrix;
};

TEST_F (ModulationMatrixTest, NewConnectionsTakeTheTargetsDefaultsAndExistingOnesAreReused)
{
    EXPECT_EQ (getFirstContainer (&mc.root()), container);
    EXPECT_EQ (getMatrixDataFromGlobalContainer (mc.host()), matrix);
    EXPECT_EQ (container->getGlobalModulatorIds(), juce::StringArray ({ "A", "B" }));

    // The main controller appends the first container's ids, without looking for duplicates.
    juce::StringArray ids ({ "A" });
    mc.host()->getGlobalModulatorIds (ids);
    EXPECT_EQ (ids, juce::StringArray ({ "A", "A", "B" }));

    struct Row
    {
        const char* target;
        int mode;
        double intensity;
    };

    // The mode follows the kind of target: Scale at full intensity for gain, Bipolar at 0 for
    // pitch, and no mode at 0 for an id that belongs to no module.
    for (const auto& row : { Row{ "gainTarget", MatrixIds::Scale, 1.0 }, Row{ "pitchTarget", MatrixIds::Bipolar, 0.0 },
                             Row{ "slider", MatrixIds::NoMode, 0.0 } })
    {
        auto c = getOrCreateConnection (matrix, mc.host(), row.target, 1);
        EXPECT_EQ ((int) c[MatrixIds::Mode], row.mode) << row.target;
        EXPECT_EQ ((double) c[MatrixIds::Intensity], row.intensity) << row.target;
        // A new connection starts without an auxiliary source, which is stored as -1.
        EXPECT_EQ ((double) c[MatrixIds::AuxIndex], -1.0);
        EXPECT_EQ (c.getParent(), matrix);
        // Two ValueTrees are equal when they refer to the same node, so this fails for a second
        // connection with identical properties.
        EXPECT_EQ (getOrCreateConnection (matrix, mc.host(), row.target, 1), c) << "the second call reuses it";
    }

    EXPECT_EQ (matrix.getNumChildren(), 3);

    // An unassigned connection of the target is taken over, not kept beside a new one.
    auto unassigned = getOrCreateConnection (matrix, mc.host(), "knob", -1);
    EXPECT_EQ ((int) unassigned[MatrixIds::SourceIndex], -1);
    EXPECT_EQ (getOrCreateConnection (matrix, mc.host(), "knob", 0), unassigned);
    // Read through the handle from the first call, which shows that the existing node was changed
    // in place.
    EXPECT_EQ ((int) unassigned[MatrixIds::SourceIndex], 0);
    EXPECT_EQ (matrix.getNumChildren(), 4);

    // Without matrix data the connection is built but attached nowhere.
    EXPECT_FALSE (getOrCreateConnection ({}, mc.host(), "knob", 0).getParent().isValid());

    // Watchers of the connection ids see every property a new connection carries, in their order.
    const auto watched = MatrixIds::Helpers::getConnectionPropertyIds();
    EXPECT_EQ (watched.getFirst(), MatrixIds::SourceIndex);
    EXPECT_EQ (watched.getLast(), MatrixIds::AuxIntensity);
    // Equal sizes here and the lookup of each property below together show that the two sets are
    // the same.
    EXPECT_EQ (watched.size(), unassigned.getNumProperties());

    for (int i = 0; i < unassigned.getNumProperties(); ++i)
        EXPECT_TRUE (watched.contains (unassigned.getPropertyName (i))) << unassigned.getPropertyName (i).toString();
}

// Covers how a stored value becomes an intensity. On 0..200, 150 is 0.75, and with the middle as
// zero that is 0.75 x 2 - 1 = 0.5. A value marked as normalised skips the first step, a plain
// range gives 50 / 200 = 0.25, and Scale or a missing range takes the value as it is.
TEST_F (ModulationMatrixTest, AStoredInitialValueGivesTheDefaultsThroughItsRange)
{
    struct Row
    {
        const char* target;
        const char* mode;
        bool normalised;
        double value;
        bool withRange, midZero;
        int expectedMode;
        double expectedIntensity;
    };

    const Row rows[]{
        { "k1", "Unipolar", false, 150.0, true, true, MatrixIds::Unipolar, 0.5 },
        { "k2", "Bipolar", true, 0.75, true, true, MatrixIds::Bipolar, 0.5 },
        { "k3", "Bipolar", false, 50.0, true, false, MatrixIds::Bipolar, 0.25 },
        { "k4", "Scale", false, 0.3, true, true, MatrixIds::Scale, 0.3 },
        { "k5", "Unipolar", false, 0.4, false, false, MatrixIds::Unipolar, 0.4 },
        { "gainTarget", "", true, 0.2, false, false, MatrixIds::Scale, 1.0 },
    };

    // Dynamic objects are reference-counted. Each is handed to a var further down, which then
    // keeps it alive, so there is no delete here.
    auto* init = new juce::DynamicObject();
    auto* ranges = new juce::DynamicObject();

    for (const auto& r : rows)
    {
        auto* entry = new juce::DynamicObject();
        entry->setProperty ("Intensity", r.value);
        entry->setProperty ("IsNormalized", r.normalised);

        // An entry without a mode is the case of the last row: the stored 0.2 is not used and the
        // gain target's own defaults apply, Scale at 1.
        if (juce::String (r.mode).isNotEmpty())
            entry->setProperty ("Mode", r.mode);

        init->setProperty (r.target, juce::var (entry));

        // The range is stored as a mere word here. The function passed to fromJSON turns it into
        // real range data, so the test does not depend on a range format.
        if (r.withRange)
            ranges->setProperty (r.target, r.midZero ? "mid" : "plain");
    }

    auto* json = new juce::DynamicObject();
    json->setProperty ("DefaultInitValues", juce::var (init));
    json->setProperty ("RangeProperties", juce::var (ranges));

    container->getMatrixModulationProperties().fromJSON (juce::var (json),
                                                         [] (const juce::var& midZero)
                                                         {
                                                             DualRangeData d;
                                                             d.inputRange = DualRangeData::Range (
                                                                 juce::NormalisableRange<double> (0.0, 200.0));
                                                             d.useMidPositionAsZero = midZero.toString() == "mid";
                                                             return d;
                                                         });

    // Each row has a target of its own, so each call creates a connection and none is reused with
    // older values.
    for (const auto& r : rows)
    {
        auto c = getOrCreateConnection (matrix, mc.host(), r.target, 0);
        EXPECT_EQ ((int) c[MatrixIds::Mode], r.expectedMode) << r.target;
        EXPECT_NEAR ((double) c[MatrixIds::Intensity], r.expectedIntensity, 1.0e-9) << r.target;
    }
}

// An empty target id means something different in each function: removeConnection takes it
// literally, findConnection lets it match any target, and removeConnectionsForTarget removes
// everything.
TEST_F (ModulationMatrixTest, RemovalsMatchTheTargetAsTheyShould)
{
    connection ("", 0);
    connection ("x", 0);
    connection ("x", 1);
    connection ("y", 1);

    // Returns false because no connection has this source, although the target exists.
    EXPECT_FALSE (removeConnection (matrix, nullptr, "x", 5));
    EXPECT_TRUE (removeConnection (matrix, nullptr, "", 0)); // only the one without a target
    EXPECT_EQ (matrix.getNumChildren(), 3);
    EXPECT_TRUE (findConnection (matrix, 1, "y").isValid());
    // The children are now x from 0, x from 1 and y from 1, so the first with source 1 is at
    // position 1.
    EXPECT_EQ (findConnection (matrix, 1, ""), matrix.getChild (1)); // empty id matches any

    EXPECT_TRUE (removeConnectionsForTarget (matrix, nullptr, "x"));
    // Both connections to x are gone, whatever their source, and y is left.
    EXPECT_EQ (matrix.getNumChildren(), 1);
    EXPECT_TRUE (removeConnectionsForTarget (matrix, nullptr, ""));
    EXPECT_EQ (matrix.getNumChildren(), 0);
    // An invalid tree is accepted and reported as nothing removed.
    EXPECT_FALSE (removeConnectionsForTarget ({}, nullptr, ""));
}

TEST_F (ModulationMatrixTest, RemovingTheLastConnectionMatchesTheTargetExactly)
{
    connection ("x", 0);
    connection ("y", 1);
    connection ("x", 1);
    connection ("z", 0);

    // An empty id removes nothing and still succeeds; an unknown one fails.
    EXPECT_TRUE (removeLastConnection (matrix, nullptr, ""));
    EXPECT_EQ (matrix.getNumChildren(), 4);
    EXPECT_FALSE (removeLastConnection (matrix, nullptr, "w"));

    // The last one of the target goes, not the last child.
    EXPECT_TRUE (removeLastConnection (matrix, nullptr, "x"));
    // The connection to x from source 1 was at position 2, before z. Left are x from 0, y and z.
    ASSERT_EQ (matrix.getNumChildren(), 3);
    EXPECT_EQ (matrix.getChild (1)[MatrixIds::TargetId].toString(), "y");
    EXPECT_EQ (matrix.getChild (2)[MatrixIds::TargetId].toString(), "z");
    // Source 0 shows that the earlier of the two connections to x was the one kept.
    EXPECT_EQ ((int) matrix.getChild (0)[MatrixIds::SourceIndex], 0);
}

TEST_F (ModulationMatrixTest, ConnectionsLosingTheirSourceOrTargetGoAndUndoBringsThemBack)
{
    auto* um = mc.host()->getControlUndoManager();
    ASSERT_NE (um, nullptr);

    auto c = connection ("x", 0);
    // Starts a transaction of its own, so that the single undo below takes back the source change
    // together with the removal it causes.
    um->beginNewTransaction();
    c.setProperty (MatrixIds::SourceIndex, -1, um);
    // The container removes the connection while the property is being set, so no message loop is
    // needed.
    EXPECT_EQ (matrix.getNumChildren(), 0);
    um->undo();
    EXPECT_EQ (matrix.getNumChildren(), 1);

    // Fetched again from the matrix, so the following steps work on the connection that undo put
    // back.
    c = matrix.getChild (0);
    // Losing the auxiliary source is no reason to remove a connection. It stays and its auxiliary
    // intensity falls from 0.5 to 0.
    c.setProperty (MatrixIds::AuxIndex, -1.0, nullptr);
    EXPECT_EQ ((double) c[MatrixIds::AuxIntensity], 0.0);
    EXPECT_EQ (matrix.getNumChildren(), 1);

    // The empty string and this text both stand for no target, and changing to either removes the
    // connection.
    for (const auto* target : { "", "No connection" })
    {
        connection ("y", 1).setProperty (MatrixIds::TargetId, target, nullptr);
        EXPECT_EQ (matrix.getNumChildren(), 1) << target;
    }

    // A connection added unassigned stays: only changes are cleaned up.
    connection ("z", -1);
    // The connection that undo restored and the unassigned one just added.
    EXPECT_EQ (matrix.getNumChildren(), 2);
}

TEST_F (ModulationMatrixTest, ThePopupAssignsUnconnectedSourcesAndRemovesConnectedOnes)
{
    connection ("knob", 1);
    auto popup = container->createMatrixPopupData ("knob");
    EXPECT_TRUE (popup->isConnected ("B"));
    EXPECT_FALSE (popup->isConnected ("A"));

    juce::PopupMenu menu;
    popup->addToPopupMenu (menu);

    juce::StringArray items;
    juce::Array<int> ids;

    // The second argument makes the iterator descend into submenus, so nested items would appear
    // in the same flat list.
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
    {
        items.add (it.getItem().text);
        ids.add (it.getItem().itemID);
    }

    // The leading separator is dropped by an empty menu.
    EXPECT_EQ (items.joinIntoString ("|"), "Modulation for knob|Assign|A|Remove B");
    // Assigning uses 10000 plus the source index, so A is 10000. Removals start at 11000 and are
    // not numbered by source: B is source 1 but is the first connection.
    EXPECT_EQ (ids[2], 10000);
    EXPECT_EQ (ids[3], 11000);

    // An id the popup does not know is reported as not handled, and the matrix stays as it was.
    EXPECT_FALSE (popup->handlePopupResult (nullptr, 12));
    EXPECT_TRUE (popup->handlePopupResult (nullptr, 11000));
    EXPECT_EQ (matrix.getNumChildren(), 0);

    // The same popup is used after its connection was removed, so it must act on the current
    // matrix and not on the state it was created with.
    EXPECT_TRUE (popup->handlePopupResult (nullptr, 10000));
    ASSERT_EQ (matrix.getNumChildren(), 1);
    EXPECT_EQ (matrix.getChild (0)[MatrixIds::TargetId].toString(), "knob");
    EXPECT_EQ ((int) matrix.getChild (0)[MatrixIds::SourceIndex], 0);
}

TEST_F (ModulationMatrixTest, ThePopupListsTheCustomItemsAndTellsTheControlWhatChanged)
{
    // Being a component and a refresher at once lets the popup find the refresher in the component
    // it is given. The kinds are kept in the order they arrive.
    struct Control : public juce::Component, public ModulationDisplayRefresher
    {
        void refreshModulationDisplay (int kind) override { kinds.add (kind); }
        juce::Array<int> kinds;
    };

    // The custom items follow the connections, flat, a separator before two or more.
    const struct
    {
        juce::StringArray custom;
        const char* menu;
    } menus[] = { { {}, "Modulation for knob|Assign|A|B" },
                  { { "Edit" }, "Modulation for knob|Assign|A|B|Edit" },
                  { { "Edit", "Reset" }, "Modulation for knob|Assign|A|B|-|Edit|Reset" } };

    for (const auto& c : menus)
    {
        // Set before the popup is created. The last row leaves Edit and Reset in place for the
        // results below.
        container->setCustomEditItems (c.custom);
        auto popup = container->createMatrixPopupData ("knob");
        juce::PopupMenu menu;
        popup->addToPopupMenu (menu);

        juce::StringArray items;

        for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
            items.add (it.getItem().isSeparator ? juce::String ("-") : it.getItem().text);

        EXPECT_EQ (items.joinIntoString ("|"), c.menu);
    }

    const struct
    {
        // The rows share one matrix and depend on their order: 10001 connects B, and 11000 then
        // removes that connection. The last two ids are handled without a refresh.
        int itemId;
        juce::Array<int> kinds;
    } results[] = { { 10001, { 0, 1 } }, { 11000, { 0 } }, { 12000, {} }, { 9000, {} } };

    for (const auto& r : results)
    {
        SCOPED_TRACE (r.itemId);
        auto popup = container->createMatrixPopupData ("knob");
        juce::PopupMenu menu;
        popup->addToPopupMenu (menu);

        // A new control for each row, so the recorded kinds belong to this result alone.
        Control control;
        EXPECT_TRUE (popup->handlePopupResult (&control, r.itemId));
        EXPECT_EQ (control.kinds, r.kinds);
    }
}

} // namespace
} // namespace vezu::test
