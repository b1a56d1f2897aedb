// The script's modulation matrix: its lists, its edits through the kill-state handler, the
// text form and the user-preset state, the callbacks, the target properties; and the sliders
// whose target id names matrix modulators.

#include "../../../processors/modulators/TestModulators.h"
#include "engine/CodeHandler.h"
#include "support/ModuleHostFixtures.h"
#include "engine/KillStateHandler.h"
#include "engine/userpresets/UserPresetHandler.h"
#include "processors/synth/GlobalModulatorContainer.h"
#include "processors/synth/ModulatorSynthChain.h"
#include "modules/modulators/MatrixModulator.h"
#include "scripting/api/modules/ScriptModulationMatrix.h"
#include "scripting/content/ScriptSliderMatrix.h"
#include "scripting/processor/JavascriptMidiProcessor.h"
#include "support/ModuleHostFixtures.h"
#include "support/MessageLoop.h"
#include "support/ScriptedInterface.h"

#include <gtest/gtest.h>

namespace vezu::test
{
namespace
{
using Slider = ScriptingApi::Content::ScriptSlider;

/** Known to the matrix by its type id; its third attribute is the value a slider drives. */
class MatrixStandIn final : public TimeVariantModulator
{
public:
    // Gain mode matches the chains the last test adds it to: the gain chain of the root and that
    // of the container.
    MatrixStandIn (ModuleHost* mc, const juce::String& id) : TimeVariantModulator (mc, id, Modulation::GainMode)
    {
        // The names come first because the dispatcher's attribute count is taken from this list.
        // Three entries make index 2 a valid attribute, the one that the methods below treat as
        // the value.
        parameterNames.add ("First");
        parameterNames.add ("Second");
        parameterNames.add ("Value");
        getDispatcher().setNumAttributes (parameterNames.size());
    }

    juce::Identifier getType() const override { return "MatrixModulator"; }
    juce::String getDescription() const override { return "test"; }

    // As a matrix modulator does: the value attribute is named after the target id.
    juce::String getParameterName (int index) const override
    {
        return index == 2 ? getId() : TimeVariantModulator::getParameterName (index);
    }
    // Attributes 0 and 1 read as 0 whatever was written to them, because applyAttribute drops
    // those writes.
    float getAttribute (int index) const override { return index == 2 ? value.load() : 0.0f; }
    void handleVezuEvent (const VezuEvent&) override {}
    void calculateBlock (int start, int n) override
    {
        // Writes just the n samples from start on, since the rest of the buffer belongs to other
        // parts of the block. The constant 1.0 leaves a gain unchanged.
        juce::FloatVectorOperations::fill (getCalculatedValues() + start, 1.0f, n);
    }

    // Atomic, so that a test can poll it while applyAttribute stores from another thread.
    std::atomic<float> value{ 0.0f };

protected:
    void applyAttribute (int index, float v) override
    {
        // A write to another index is ignored, so a slider that drove the wrong attribute would
        // leave value at 0 and the last test would fail.
        if (index == 2)
            value.store (v);
    }
};

// A host whose root synth holds the container "gmc", with the sources A and B, and the front
// interface script "Interface". A test first adds the modules it needs, then calls compile, then
// works through eval and run, and looks at the result either through the script or directly in the
// container's tree.
struct ScriptModulationMatrixTest : ::testing::Test
{
    ScriptModulationMatrixTest()
    {
        // The id is the text the scripts pass to Engine.createModulationMatrix, so the two must
        // stay the same.
        container = new GlobalModulatorContainer (mc.host(), "gmc", 4);
        mc.root().getHandler()->add (container, nullptr);
        // The order of adding decides the source index: A is 0 and B is 1. Several tests check
        // these numbers in the matrix data and in the selection broadcaster.
        container->getGainChain()->getHandler()->add (new TestTimeVariantModulator (mc.host(), "A", 0, 1.0f), nullptr);
        container->getGainChain()->getHandler()->add (new TestTimeVariantModulator (mc.host(), "B", 0, 1.0f), nullptr);

        // The id "Interface" has a second use: tests pass it to createModulationMatrix as the id
        // of a module that exists but is no container.
        script = new JavascriptMidiProcessor (mc.controller(), "Interface");
        script->setFrontInterface (true);
        mc.root().getMidiProcessorChain()->getHandler()->add (script, nullptr);
        // The handler captures this fixture, so it must be taken away before the fixture's members
        // go. It keeps the text alone and ignores the level and the module.
        mc.getConsoleHandler().setMessageHandler ([this] (int, EngineModule*, const juce::String& text)
                                                  { console.add (text); });

        // The object's reports reach a development reader only.
        mc.getConsoleHandler().setShowsScriptReports (true);
    }

    // The controller drains its console as it goes, after the lines below are gone.
    ~ScriptModulationMatrixTest() override
    {
        mc.getConsoleHandler().setShowsScriptReports (false);
        mc.getConsoleHandler().setMessageHandler ({});
    }

    // Drains the queue first, so messages still waiting are included, then empties the list. A
    // second call therefore returns just what was reported since the first, and a caller with
    // several checks has to keep the text.
    juce::String reports()
    {
        mc.getConsoleHandler().drainMessages();
        auto text = console.joinIntoString ("|");
        console.clear();
        return text;
    }

    // The interface size is set before the test's own code, so the script is a front interface by
    // the time it adds its knobs.
    void compile (const juce::String& onInit)
    {
        compileScript (*script, "Content.makeFrontInterface(600, 400);\n" + onInit);
    }

    // Under the script lock: queued callbacks run on the scripting thread meanwhile.
    juce::var eval (const juce::String& code) { return evaluateLocked (*script, code); }

    // For statements whose result does not matter. Variables declared here stay in the script's
    // scope, so a later eval or run can use them, as with k4 and fresh.
    void run (const juce::String& code) { executeLocked (*script, code); }

    /** Runs queued scripting jobs until the expression is true. */
    bool waitFor (const juce::String& condition)
    {
        // The expression is evaluated anew in each round, taking the script lock for that
        // evaluation alone, so the queued callbacks can run in between.
        return pumpUntil ([&] { return (bool) eval (condition); });
    }

    // Asks the container each time instead of keeping a tree, so a replaced tree cannot leave a
    // test with old data. It needs a container: after a removal that sets the pointer to null it
    // must not be called.
    juce::ValueTree matrix() const { return container->getMatrixData(); }

    // Declared first because the constructor creates the modules from it, and so it is also the
    // last member to be destroyed.
    RootChainHost mc;
    // The fixture never deletes this module or the script; both are handed to a handler of the
    // host. A test that removes the container sets this pointer to null.
    GlobalModulatorContainer* container = nullptr;
    JavascriptMidiProcessor* script = nullptr;
    // Declared after mc and so destroyed before it, which is why the destructor has to detach the
    // message handler that writes here.
    juce::StringArray console;
};
// Works on the conversion functions alone, so it needs neither the fixture nor a script.
TEST (MatrixRangeForms, PresetsTravelByNameAndRecordsThroughObjectsAndTrees)
{
    namespace R = ScriptingObjects::MatrixRanges;

    // Compares the content of two records and leaves out the id, which is checked separately
    // through the text form. This lets one comparison serve both the named preset and its unnamed
    // copy.
    const auto same = [] (const DualRangeData& a, const DualRangeData& b)
    {
        const auto rangeEq = [] (const DualRangeData::Range& x, const DualRangeData::Range& y)
        {
            // Start, end and interval must come back exactly; the skew alone may differ, by less
            // than 1e-9.
            return x.range.start == y.range.start && x.range.end == y.range.end &&
                   x.range.interval == y.range.interval && std::abs (x.range.skew - y.range.skew) < 1.0e-9 &&
                   x.inverted == y.inverted && x.identity == y.identity;
        };
        return a.mode == b.mode && a.useMidPositionAsZero == b.useMidPositionAsZero &&
               rangeEq (a.inputRange, b.inputRange) && rangeEq (a.outputRange, b.outputRange);
    };

    for (int i = 0; i < DualRangeData::numPresets; ++i)
    {
        const auto preset = DualRangeData::createPreset (i);
        SCOPED_TRACE (preset.id);
        // A record with a name is written as that name and nothing else, so reading it back has to
        // look the preset up.
        EXPECT_EQ (R::toVar (preset).toString(), preset.id);
        EXPECT_TRUE (same (R::fromVar (R::toVar (preset)), preset));

        // Without its name the record travels as an object, and through two trees.
        auto unnamed = preset;
        // Clearing the id is what makes toVar choose the object form; the ranges and the mode
        // remain those of the preset.
        unnamed.id = {};
        EXPECT_TRUE (R::toVar (unnamed).isObject());

        const auto record = R::toVar (unnamed);

        // The expectation above already fails for a value that is no object; this test merely
        // keeps the loop from using a null pointer.
        if (auto* o = record.getDynamicObject())
        {
            juce::StringArray keys;

            for (const auto& p : o->getProperties())
                keys.add (p.name.toString());

            // The joined text fixes the spelling and also the order of the keys, because a dynamic
            // object lists its properties in the order they were set.
            EXPECT_EQ (keys.joinIntoString (","), "InputRange,OutputRange,mode,UseMidPositionAsZero");
        }

        EXPECT_TRUE (same (R::fromVar (R::toVar (unnamed)), unnamed));

        juce::ValueTree input ("Input"), output ("Output");
        R::toValueTrees (unnamed, input, output);
        // The mode is stored once, in the input tree, under the name TextConverter. The output
        // tree must not carry it, and fromValueTrees needs both trees to rebuild the record.
        EXPECT_EQ (input["TextConverter"].toString(), unnamed.mode);
        EXPECT_FALSE (output.hasProperty ("TextConverter"));
        EXPECT_TRUE (same (R::fromValueTrees (input, output), unnamed));
    }
}

} // namespace

TEST_F (ScriptModulationMatrixTest, MethodsEditAndReadTheContainersConnections)
{
    // K2 names the placeholder itself, so the target list below also shows that the placeholder is
    // not repeated when a slider carries it.
    compile (R"(const var k1 = Content.addKnob("K1", 0, 0); k1.set("matrixTargetId", "T");
                const var k2 = Content.addKnob("K2", 0, 0); k2.set("matrixTargetId", "No connection");
                const var k3 = Content.addKnob("K3", 0, 0); k3.set("matrixTargetId", "Cutoff");
                const var mm = Engine.createModulationMatrix("gmc");)");

    // Lists taken at construction; "No connection" first, the rest sorted.
    EXPECT_EQ (eval ("mm.getSourceList().join(',')").toString(), "A,B");
    EXPECT_EQ (eval ("mm.getTargetList().join(',')").toString(), "No connection,Cutoff,T");
    // The third source arrives after mm was made, so the list of mm stays at two entries.
    container->getGainChain()->getHandler()->add (new TestTimeVariantModulator (mc.host(), "C", 0, 1.0f), nullptr);
    EXPECT_EQ (eval ("mm.getSourceList().length").toString(), "2");

    // The rows run in order on one matrix and build on each other. After the first row, A to T
    // exists, so canConnect answers 0 for it. Removing A from Cutoff answers 1 although it was
    // never connected, because the matrix does not hold it afterwards.
    struct Case
    {
        const char* code;
        // Results are compared as text, where a true value reads "1" and a false one "0".
        const char* expected;
    };

    // Audio is not running: edits through the kill-state handler run at once. "connect" answers
    // true once the matrix holds the connection (or, to remove, does not); a target no slider or
    // matrix modulator has is refused with a report (the placeholder names none).
    const Case cases[] = {
        { "mm.connect('A', 'T', true)", "1" },
        { "mm.canConnect('A', 'T')", "0" },
        { "mm.canConnect('B', 'T')", "1" },
        { "mm.canConnect('Unknown', 'T')", "0" },
        { "mm.connect('Unknown', 'T', true)", "0" },
        { "mm.connect('A', 'T', true)", "1" }, // already there: nothing changes
        { "mm.connect('B', 'Cutoff', true)", "1" },
        { "mm.connect('B', 'Cutof', true)", "0" },
        { "mm.connect('B', 'No connection', true)", "0" },
        { "mm.connect('B', '', true)", "0" },
        { "mm.connect('A', 'Cutoff', false)", "1" },
        { "mm.getTargetId(k1)", "T" },
        { "mm.getTargetId('K3')", "Cutoff" },
        { "mm.getTargetId('Missing')", "" },
        { "mm.getComponent('Cutoff') == k3", "1" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (eval (c.code).toString(), c.expected) << c.code;

    // Read once and kept, since reports() empties the list and both checks need the same text. The
    // local name hides the fixture's list.
    const auto console = reports();
    EXPECT_TRUE (console.contains ("Can't connect B to Cutof: no slider or matrix modulator has that target id"))
        << console;
    EXPECT_TRUE (console.contains ("Can't connect B to No connection:")) << console;

    // A slider made after the object is a target at once.
    run ("const var k4 = Content.getComponent('K1'); k4.set('matrixTargetId', 'Late');");
    EXPECT_EQ (eval ("mm.connect('A', 'Late', true)").toString(), "1");
    // The connection is taken out again, so the counts below still come from the table alone.
    EXPECT_EQ (eval ("mm.connect('A', 'Late', false)").toString(), "1");
    run ("k4.set('matrixTargetId', 'T');");

    // The table leaves two connections: A to T from its first row and B to Cutoff. The repeated A
    // to T added nothing, and the refused calls left no entry.
    ASSERT_EQ (matrix().getNumChildren(), 2);
    EXPECT_EQ (matrix().getChild (0)[MatrixIds::TargetId].toString(), "T");
    EXPECT_EQ ((int) matrix().getChild (0)[MatrixIds::SourceIndex], 0);

    // The text form restores the same connections in a fresh object.
    const auto text = eval ("mm.toBase64()").toString();
    // The text was taken before this call, so it still holds both connections while the matrix
    // keeps just B to Cutoff.
    run ("mm.clearAllConnections('T')");
    ASSERT_EQ (matrix().getNumChildren(), 1);
    EXPECT_EQ (matrix().getChild (0)[MatrixIds::TargetId].toString(), "Cutoff");
    run ("var fresh = Engine.createModulationMatrix('gmc'); fresh.fromBase64('" + text + "');");
    // Two and not three: the surviving B to Cutoff is not doubled by the copy in the text. The
    // connections live in the container, so the edit made through fresh shows in matrix() as well.
    EXPECT_EQ (matrix().getNumChildren(), 2);
    EXPECT_EQ (eval ("fresh.canConnect('A', 'T')").toString(), "0");

    // Text that does not decode, and bytes that are no compressed tree, change nothing.
    for (const auto* bad : { "nonsense", "12.abcdefgh", "" })
    {
        run (juce::String ("mm.fromBase64('") + bad + "')");
        EXPECT_EQ (matrix().getNumChildren(), 2) << bad;
    }

    run ("mm.clearAllConnections('')");
    EXPECT_EQ (matrix().getNumChildren(), 0);

    // The empty matrix's text restores an empty matrix.
    const auto empty = eval ("mm.toBase64()").toString();
    // Without a connection to remove, the last check would pass even if fromBase64 did nothing.
    run ("mm.connect('A', 'T', true)");
    run ("mm.fromBase64('" + empty + "')");
    EXPECT_EQ (matrix().getNumChildren(), 0);
}

// A script tells "no component" from a component by typeof: undefined, with a container or without.
TEST_F (ScriptModulationMatrixTest, GetComponentWithoutAMatchAnswersUndefined)
{
    // The object inert is given the id of the script module, which is no container, so it covers
    // the case of a matrix object with nothing behind it.
    compile (R"(const var k1 = Content.addKnob("K1", 0, 0); k1.set("matrixTargetId", "T");
                const var mm = Engine.createModulationMatrix("gmc");
                const var inert = Engine.createModulationMatrix("Interface");)");

    const struct
    {
        const char* code;
        bool undefined;
    } cases[] = {
        { "mm.getComponent('Nothing')", true },
        { "mm.getComponent('')", true },
        { "inert.getComponent('T')", true }, // no container
        { "mm.getComponent('T')", false },
    };

    for (const auto& c : cases)
    {
        // Checked from both sides: here the value that reaches C++, and next what the script sees
        // with typeof. The row that finds a component guards against an answer that is undefined
        // for everything.
        EXPECT_EQ (eval (c.code).isUndefined(), c.undefined) << c.code;
        EXPECT_EQ (eval (juce::String ("typeof ") + c.code).toString() == "undefined", c.undefined) << c.code;
    }
}

TEST_F (ScriptModulationMatrixTest, AnEmptyTargetIdLetsGoOfTheConnectionAlsoWithoutAContainer)
{
    compile (R"(const var k1 = Content.addKnob("K1", 0, 0); k1.set("matrixTargetId", "T");)");
    auto* k1 = dynamic_cast<Slider*> (script->getContent()->getComponent ("K1"));
    ASSERT_NE (k1, nullptr);
    // The connection and the popup data must exist before the container goes; otherwise the null
    // checks at the end would prove nothing.
    ASSERT_NE (k1->getMatrixConnection(), nullptr);
    ASSERT_NE (k1->getModulationPopupData(), nullptr);

    // The slider still names T at this point, so its connection has to be released with no
    // container left to ask. The pointer is cleared because it must not be used after the removal.
    mc.root().getHandler()->remove (container);
    container = nullptr;

    run ("k1.set(\"matrixTargetId\", \"\");");
    EXPECT_EQ (k1->getMatrixConnection(), nullptr);
    EXPECT_EQ (k1->getModulationPopupData(), nullptr);
}

// A matrix modulator is listed by its custom target id, else by its module id.
TEST_F (ScriptModulationMatrixTest, TheTargetListNamesMatrixModulatorsByTheirCustomId)
{
    // The custom id is set before compile because the matrix object takes its lists at
    // construction. "Pitch" then replaces "mm1" in the list, while the second modulator, without a
    // custom id, appears as "Env".
    auto* pitch = new MatrixModulator (mc.host(), "mm1", 4, Modulation::GainMode);
    mc.root().getGainChain()->getHandler()->add (pitch, nullptr);
    pitch->setCustomId ("Pitch");
    mc.root().getGainChain()->getHandler()->add (new MatrixModulator (mc.host(), "Env", 4, Modulation::GainMode),
                                                 nullptr);

    compile (R"(const var k1 = Content.addKnob("K1", 0, 0); k1.set("matrixTargetId", "T");
                const var mm = Engine.createModulationMatrix("gmc");)");
    EXPECT_EQ (eval ("mm.getTargetList().join(',')").toString(), "No connection,Env,Pitch,T");
}

// The first part runs before any script is compiled, so there is neither a slider nor a matrix
// modulator to list and the placeholder stands alone for each choice of targets.
TEST_F (ScriptModulationMatrixTest, ThePlaceholderLeadsEveryTargetListAlsoAnEmptyOne)
{
    const struct
    {
        ModuleHost::MatrixTargets which;
        const char* expected;
    } cases[] = {
        { ModuleHost::MatrixTargets::All, "No connection" },
        { ModuleHost::MatrixTargets::Modulators, "No connection" },
        { ModuleHost::MatrixTargets::Sliders, "No connection" },
    };

    for (const auto& c : cases)
    {
        // A fresh list for each case, because the call adds to what the list already holds.
        juce::StringArray ids;
        mc.host()->collectMatrixTargetIds (ids, c.which);
        EXPECT_EQ (ids.joinIntoString (","), c.expected) << (int) c.which;
    }

    compile (R"(const var k1 = Content.addKnob("K1", 0, 0); k1.set("matrixTargetId", "T");)");
    juce::StringArray ids;
    mc.host()->collectMatrixTargetIds (ids, ModuleHost::MatrixTargets::All);
    EXPECT_EQ (ids.joinIntoString (","), "No connection,T");
}

TEST_F (ScriptModulationMatrixTest, AnEditWhileAudioRunsWaitsForTheScriptingThread)
{
    compile ("const var k = Content.addKnob('K', 0, 0); k.set('matrixTargetId', 'T');"
             "const var mm = Engine.createModulationMatrix('gmc');");
    auto& ksh = mc.getKillStateHandler();
    // The suspension keeps the edit from running at once. It is held until the queued edit has
    // been seen in the matrix, and the ticket is what ends it.
    const auto ticket = ksh.beginSuspension();
    ASSERT_NE (ticket, 0);

    // The answer is true although the edit is still queued, so it says nothing yet about the
    // matrix. That is why the next line pumps until the connection appears instead of checking
    // directly.
    EXPECT_TRUE ((bool) eval ("mm.connect('A', 'T', true)")) << "queued";
    EXPECT_TRUE (pumpUntil ([&] { return matrix().getNumChildren() == 1; }));
    EXPECT_FALSE ((bool) eval ("mm.canConnect('A', 'T')"));
    // Ended after the checks, so the edit is shown to get through while the suspension still
    // lasts.
    ksh.endSuspension (ticket);
}

TEST_F (ScriptModulationMatrixTest, CallbacksAreQueuedWithTheirArguments)
{
    // The callbacks write to one log, so the checks see the arguments and also the order across
    // callbacks. The edit items include blanks that must not become menu entries.
    compile (R"(const var k = Content.addKnob("K", 0, 0); k.set("matrixTargetId", "T");
                const var mm = Engine.createModulationMatrix("gmc");
                var log = [];
                mm.setConnectionCallback(function(s, t, added) { log.push(s + ":" + t + ":" + (added ? "added" : "removed")); });
                mm.setSourceSelectionCallback(function(s) { log.push("selected " + s); });
                mm.setEditCallback(["Reset", "  ", ""], function(index, target) { log.push("edit " + index + " " + target); });)");

    // Registering the selection callback reports the current source.
    EXPECT_TRUE (waitFor ("log.join('|') == 'selected A'")) << eval ("log.join('|')").toString();
    EXPECT_EQ (container->getCustomEditItems(), juce::StringArray ({ "Reset" }));

    // The wait above has already received the first selection report, so emptying the log here
    // cannot mix it with the connection events.
    run ("log = []; mm.connect('A', 'T', true); mm.connect('A', 'T', false);");
    EXPECT_TRUE (waitFor ("log.join('|') == 'A:T:added|A:T:removed'")) << eval ("log.join('|')").toString();

    run ("log = []; mm.setCurrentlySelectedSource('B'); mm.setCurrentlySelectedSource('Nope');");
    // The target's menu lists the item and sends its choice; an event without a target calls nothing.
    auto popup = container->createMatrixPopupData ("T");
    juce::PopupMenu menu;
    popup->addToPopupMenu (menu);
    // The iterator also looks into submenus, so the item may sit at any depth; one match is enough
    // to set the flag.
    bool listed = false;

    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        listed |= it.getItem().text == "Reset" &&
                  it.getItem().itemID == GlobalContainerMatrixModulationPopupData::customOffset;

    EXPECT_TRUE (listed);
    // The offset is the id of the first custom item, so choosing exactly this id stands for index
    // 0, logged below as "edit 0 T".
    EXPECT_TRUE (popup->handlePopupResult (nullptr, GlobalContainerMatrixModulationPopupData::customOffset));
    container->getEditBroadcaster().sendMessage (juce::sendNotificationSync, 0, "");
    // "Nope" is no source and leaves no entry, so "selected B" is followed directly by the edit.
    EXPECT_TRUE (waitFor ("log.join('|') == 'selected B|edit 0 T'")) << eval ("log.join('|')").toString();

    // Only blank items clear the menu, whatever the function.
    run ("mm.setEditCallback([' ', '\\t'], function(i, t) {});");
    // The doubled backslash in the C++ text reaches the script as a tab escape, so one item is a
    // space and the other a tab.
    EXPECT_TRUE (container->getCustomEditItems().isEmpty());

    // A second connection callback replaces the first; a value that is no function keeps it.
    run ("log = []; mm.setConnectionCallback(function(s, t, a) { log.push('second'); });"
         "mm.setConnectionCallback(5); mm.connect('B', 'T', true);");
    // Had the first callback still been in place, the log would hold "B:T:added" instead.
    EXPECT_TRUE (waitFor ("log.join('|') == 'second'")) << eval ("log.join('|')").toString();
}

TEST_F (ScriptModulationMatrixTest, PropertiesSetTheDefaultsOfNewConnections)
{
    // The properties are set before the connect calls because the init values apply when a
    // connection is made. Each of the three targets needs its own knob, as connect refuses a
    // target id that nothing has.
    compile (R"(const var KT = Content.addKnob("KT", 0, 0); KT.set("matrixTargetId", "T");
                const var KCut = Content.addKnob("KCut", 0, 0); KCut.set("matrixTargetId", "Cut");
                const var KOdd = Content.addKnob("KOdd", 0, 0); KOdd.set("matrixTargetId", "Odd");
                const var mm = Engine.createModulationMatrix("gmc");
                mm.setMatrixModulationProperties({
                    "SelectableSources": false,
                    "DefaultInitValues": {
                        "T": { "Intensity": 0.25, "Mode": "Bipolar" },
                        "Cut": { "Intensity": 5000, "IsNormalized": false, "Mode": "Unipolar" },
                        "Odd": { "Intensity": 0.5, "Mode": "Sideways" }
                    },
                    "RangeProperties": {
                        "Cut": { "InputRange": { "min": 0, "max": 10000 }, "OutputRange": { "min": 0, "max": 1 } }
                    }
                });
                mm.connect("A", "T", true); mm.connect("A", "Cut", true); mm.connect("A", "Odd", true);
                var p = mm.getMatrixModulationProperties();)");

    // For T the intensity 0.25 is taken as it is. Cut is given as not normalized: 5000 in its
    // input range of 0 to 10000 gives 0.5. "Sideways" is no known mode, so Odd ends with NoMode
    // but keeps its 0.5.
    struct Case
    {
        const char* target;
        int mode;
        double intensity;
    };

    const Case cases[] = { { "T", MatrixIds::Bipolar, 0.25 },
                           { "Cut", MatrixIds::Unipolar, 0.5 },
                           { "Odd", MatrixIds::NoMode, 0.5 } };

    for (const auto& c : cases)
    {
        // Source index 0 is A, the source used in all three connect calls.
        const auto connection = ModulationMatrixHelpers::findConnection (matrix(), 0, c.target);
        ASSERT_TRUE (connection.isValid()) << c.target;
        EXPECT_EQ ((int) connection[MatrixIds::Mode], c.mode) << c.target;
        EXPECT_NEAR ((double) connection[MatrixIds::Intensity], c.intensity, 1e-9) << c.target;
    }

    EXPECT_EQ (eval ("p.SelectableSources").toString(), "0");
    const auto written =
        container->getMatrixModulationProperties().toJSON (mc.host(), &ScriptingObjects::MatrixRanges::toVar);
    // An unknown mode is not written back under its old text; the key is left out.
    EXPECT_FALSE (written["DefaultInitValues"]["Odd"].hasProperty ("Mode")) << "no mode is written";
    EXPECT_EQ (eval ("p.DefaultInitValues.Cut.IsNormalized").toString(), "0");
    EXPECT_EQ ((double) eval ("p.RangeProperties.Cut.InputRange.max"), 10000.0);

    // An intensity without a mode is reported, and kept; selecting with selection off is too.
    const auto console = reports();
    EXPECT_TRUE (console.contains ("Odd init value has no Mode property defined")) << console;
    run ("mm.setCurrentlySelectedSource('B')");
    // The call to reports() above emptied the list, so this message must come from the selection
    // just made.
    EXPECT_TRUE (reports().contains ("Selectable sources are disabled"));
    // The selection took effect in spite of the report: index 1 is B.
    EXPECT_EQ (std::get<0> (container->getSelectedSourceBroadcaster().getLastValue()), 1);
}

TEST_F (ScriptModulationMatrixTest, TargetPropertiesTravelAsJsonForTheTargetsOfTheTree)
{
    compile (R"(const var K1 = Content.addKnob("K1", 0, 0); K1.set("matrixTargetId", "T");
                const var K2 = Content.addKnob("K2", 0, 0); K2.set("matrixTargetId", "No connection");
                const var K3 = Content.addKnob("K3", 0, 0); K3.set("matrixTargetId", "Cut");)");

    // Matrix modulators name their target by their custom id, else by their module id.
    auto* pitch = new MatrixModulator (mc.host(), "mm1", 4, Modulation::GainMode);
    mc.root().getGainChain()->getHandler()->add (pitch, nullptr);
    pitch->setCustomId ("Pitch");
    mc.root().getGainChain()->getHandler()->add (new MatrixModulator (mc.host(), "Env", 4, Modulation::GainMode),
                                                 nullptr);

    // The list starts with an id that K3 names too, which shows that existing entries are kept
    // without duplicates and that the placeholder still goes to the front.
    juce::StringArray ids{ "Cut" };
    mc.host()->collectMatrixTargetIds (ids);
    // Five entries, the placeholder among them; the size check in the loop below expects the same
    // number of written init values.
    EXPECT_EQ (ids.joinIntoString (","), "No connection,Cut,Env,Pitch,T");

    // What is written for a target with no usable entry. It has no Mode key, since no mode was
    // given.
    const auto defaults = R"({"Intensity": 0.0, "IsNormalized": true})";
    // A marker, not JSON. The rows hold this very pointer and the check below compares addresses,
    // so a row must use this variable and not a copy of its text.
    const auto defaultRecord = "a default record without mode";

    const struct
    {
        const char* what;
        const char* json;
        const char* target;
        const char* writtenInit;
        // Compared as JSON text, so a preset name carries its quotes.
        const char* writtenRange; // null: none
    } cases[] = {
        { "no entries", "{}", "T", defaults, nullptr },
        { "a mode in lower case names none", R"({"DefaultInitValues": {"T": {"Mode": "bipolar"}}})", "T", defaults,
          nullptr },
        { "a whole entry",
          R"({"DefaultInitValues": {"Cut": {"Intensity": 0.5, "IsNormalized": false, "Mode": "Unipolar"}}})", "Cut",
          R"({"Intensity": 0.5, "IsNormalized": false, "Mode": "Unipolar"})", nullptr },
        { "a preset by its name", R"({"RangeProperties": {"Pitch": "Gain6dB"}})", "Pitch", defaults, R"("Gain6dB")" },
        { "an init value that is a number", R"({"DefaultInitValues": {"Env": 5}})", "Env", defaults, nullptr },
        { "a range that is an array", R"({"RangeProperties": {"Env": [0, 1]}})", "Env", defaults, defaultRecord },
        { "a range that is a number", R"({"RangeProperties": {"Env": 5}})", "Env", defaults, defaultRecord },
        { "no object at all", "[1, 2]", "T", defaults, nullptr },
    };

    // A reference to the container's own properties, so each fromJSON below changes the container
    // and not a copy.
    auto& properties = container->getMatrixModulationProperties();
    auto text = [] (const juce::var& v) { return juce::JSON::toString (v, true); };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Set to false beforehand so that the true expected below must come from fromJSON, whose
        // input never names this property.
        properties.selectableSources = false;
        properties.fromJSON (juce::JSON::parse (c.json), &ScriptingObjects::MatrixRanges::fromVar);
        EXPECT_TRUE (properties.selectableSources) << "missing means true";

        const auto written = properties.toJSON (mc.host(), &ScriptingObjects::MatrixRanges::toVar);
        // The expected text goes through the same parser and printer as the written value, so
        // spacing and number format cannot cause a difference.
        EXPECT_EQ (text (written["DefaultInitValues"][juce::Identifier (c.target)]),
                   text (juce::JSON::parse (c.writtenInit)));

        const auto range = written["RangeProperties"][juce::Identifier (c.target)];

        if (c.writtenRange == nullptr)
            EXPECT_TRUE (range.isVoid()) << text (range);
        else if (c.writtenRange == defaultRecord)
        {
            DualRangeData d;
            // A range that is neither a name nor an object is read as a default record whose mode
            // is empty, so the mode of a fresh DualRangeData has to be cleared before comparing.
            d.mode = {};
            EXPECT_EQ (text (range), text (ScriptingObjects::MatrixRanges::toVar (d)));
        }
        else
            EXPECT_EQ (text (range), c.writtenRange);

        // Every target is written, and only targets.
        EXPECT_EQ (written["DefaultInitValues"].getDynamicObject()->getProperties().size(), ids.size());
    }

    // The preset reads as preset 2 under its name; an id that is no target is not written.
    properties.fromJSON (juce::JSON::parse (R"({"RangeProperties": {"Pitch": "Gain6dB", "Gone": "Stereo"},
                                               "DefaultInitValues": {"Gone": {"Intensity": 1.0}}})"),
                         &ScriptingObjects::MatrixRanges::fromVar);
    // Stops the test here if the entry is missing, since the next lines use the pointer.
    ASSERT_NE (properties.getRangeData ("Pitch"), nullptr);
    EXPECT_EQ (properties.getRangeData ("Pitch")->id, "Gain6dB");
    EXPECT_EQ (DualRangeData::getPresetIndex (properties.getRangeData ("Pitch")->id), 2);

    const auto written = properties.toJSON (mc.host(), &ScriptingObjects::MatrixRanges::toVar);
    // "Gone" was in the JSON, but no slider or modulator has that target id, and toJSON takes its
    // targets from the host.
    EXPECT_FALSE (written["DefaultInitValues"].hasProperty ("Gone"));
    EXPECT_FALSE (written["RangeProperties"].hasProperty ("Gone"));
}

TEST_F (ScriptModulationMatrixTest, UserPresetsCarryTheConnectionsAndAResetClearsThem)
{
    compile ("const var k = Content.addKnob('K', 0, 0); k.set('matrixTargetId', 'T');"
             "const var mm = Engine.createModulationMatrix('gmc'); mm.connect('A', 'T', true);"
             "mm.connect('B', 'T', true);");
    auto& presets = mc.getUserPresetHandler();
    const auto saved = presets.createUserPreset();
    // Both connections sit in a child named "MatrixData", the same id that restoreStateManager is
    // given below.
    ASSERT_EQ (saved.getChildWithName ("MatrixData").getNumChildren(), 2);

    run ("mm.clearAllConnections('')");
    // The matrix was emptied first, so the two connections found next must come from the preset.
    presets.restoreStateManager (saved, "MatrixData");
    EXPECT_EQ (matrix().getNumChildren(), 2);

    // A preset without the state resets it.
    presets.restoreStateManager (juce::ValueTree ("Preset"), "MatrixData");
    // The restore before had brought back two connections, so zero shows that the missing child
    // cleared them.
    EXPECT_EQ (matrix().getNumChildren(), 0);
}

// In the plug-in (no development reader) the object's reports write nothing to the console, the
// calls still answering as they do with a reader.
TEST_F (ScriptModulationMatrixTest, WithoutADevelopmentReaderTheReportsStayOffTheConsole)
{
    // Switched off before compile, because the script provokes its reports while it is being
    // compiled.
    mc.getConsoleHandler().setShowsScriptReports (false);
    compile ("const var none = Engine.createModulationMatrix('Interface');\n"
             "const var mm = Engine.createModulationMatrix('gmc');\n"
             "mm.setMatrixModulationProperties({ 'SelectableSources': false, 'DefaultInitValues': "
             "{ 'Odd': { 'Intensity': 0.5 } } });\n"
             "mm.setCurrentlySelectedSource('A');");

    EXPECT_EQ (eval ("mm.connect('B', 'Nowhere', true)").toString(), "0");
    // Covers the reports from the compile and from the refused connect in one check.
    EXPECT_EQ (reports(), "");
}

TEST_F (ScriptModulationMatrixTest, AContainerIdThatNamesNoContainerGivesAnInertObject)
{
    compile ("const var mm = Engine.createModulationMatrix('Interface');");
    // The report is made when the object is created, so it is already there after compile.
    EXPECT_TRUE (reports().contains ("Interface is not a global modulation container"));
    EXPECT_EQ (eval ("mm.connect('A', 'T', true)").toString(), "0");
    EXPECT_EQ (eval ("mm.getSourceList().length").toString(), "0");
    EXPECT_EQ (eval ("mm.toBase64()").toString(), "");
    // The real container "gmc" still exists beside the inert object and must not have received the
    // connection.
    EXPECT_EQ (matrix().getNumChildren(), 0);
}

TEST_F (ScriptModulationMatrixTest, SlidersDriveEveryMatrixModulatorOfTheirTarget)
{
    // Two modulators share one id but sit in different chains, the root's and the container's, so
    // the slider has to search both. They are added before compile so that they exist when the
    // knob gets its target id.
    auto* first = new MatrixStandIn (mc.host(), "Mod");
    auto* second = new MatrixStandIn (mc.host(), "Mod");
    mc.root().getGainChain()->getHandler()->add (first, nullptr);
    container->getGainChain()->getHandler()->add (second, nullptr);

    compile (R"(const var k = Content.addKnob("Knob", 0, 0); k.set("matrixTargetId", "Mod");
                const var other = Content.addKnob("Other", 0, 0); other.set("matrixTargetId", "Nothing");)");

    auto* knob = dynamic_cast<Slider*> (script->getContent()->getComponent ("Knob"));
    ASSERT_NE (knob, nullptr);
    auto* connection = dynamic_cast<Slider::MultiMatrixModulatorConnection*> (knob->getMatrixConnection());
    ASSERT_NE (connection, nullptr);
    EXPECT_EQ (connection->getNumModulators(), 2);

    // Only the first modulator answers the display query.
    auto* query = dynamic_cast<Slider::MultiMatrixModulatorConnection::ModulatorQuery*> (knob->getModulationQuery());
    ASSERT_NE (query, nullptr);
    // The first is the one in the root's gain chain.
    EXPECT_EQ (query->getModulator(), first);

    // The slider's attribute of the script reaches both.
    script->setAttribute (0, 0.75f, juce::sendNotificationSync);
    // Polled because the value need not have arrived when setAttribute returns. The exact
    // comparison is fine, as 0.75 has an exact float form.
    EXPECT_TRUE (pumpUntil ([&] { return first->value.load() == 0.75f && second->value.load() == 0.75f; }));
}

} // namespace vezu::test
