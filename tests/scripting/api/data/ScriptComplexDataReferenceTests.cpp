// Script references to tables, slider packs, audio files and display buffers: the Engine's
// own-data references and module references, their methods, the callbacks their data's events
// reach and references linked to one object.

#include "modules/effects/EffectModuleTypes.h"
#include "modules/effects/ShapeFX.h"
#include "processors/effects/EffectProcessorChain.h"
#include "processors/synth/ModulatorSynthChain.h"
#include "runtime/containers/SimpleRingBuffer.h"
#include "scripting/api/data/ScriptComplexDataReference.h"
#include "scripting/api/data/ScriptRingBuffer.h"
#include "scripting/processor/JavascriptMidiProcessor.h"
#include "support/ModuleHostFixtures.h"
#include "support/MessageLoop.h"
#include "support/ScriptedInterface.h"

#include <gtest/gtest.h>

namespace vezu::test
{
namespace
{
struct DataReferences : ::testing::Test
{
    DataReferences()
    {
        registerEffectModuleTypes();
        shaper = new ShapeFX (mc.host(), "Shaper");
        mc.root().getEffectChain()->getHandler()->add (shaper, nullptr);
        module.setOwnerSynth (&mc.root());
    }

    void compile (const juce::String& onInit) { compileScript (module, "var seen = [];\n" + onInit); }
    juce::var eval (const juce::String& expression) { return evaluateLocked (module, expression); }
    void run (const juce::String& statements) { executeLocked (module, statements); }

    /** What the callbacks pushed to "seen" once the queues are drained; then empties it. */
    juce::String seenAfterSettling()
    {
        pumpUntil ([] { return false; }, 150);
        juce::StringArray values;

        if (auto* a = eval ("seen").getArray())
            for (const auto& v : *a)
                values.add (v.toString());

        run ("seen = [];");
        return values.joinIntoString (",");
    }

    RootChainHost mc;
    ShapeFX* shaper = nullptr;
    JavascriptMidiProcessor module{ mc.controller(), "Script" };
};

/** "x/y/curve" per point, two decimals. */
juce::String pointsText (const juce::var& points)
{
    juce::StringArray text;

    if (auto* list = points.getArray())
        for (const auto& p : *list)
        {
            juce::StringArray numbers;

            for (const auto& v : *p.getArray())
                numbers.add (juce::String ((double) v, 2));

            text.add (numbers.joinIntoString ("/"));
        }

    return text.joinIntoString (" ");
}

juce::String valuesOf (SliderPackData& d)
{
    juce::StringArray text;

    for (int i = 0; i < d.getNumSliders(); ++i)
        text.add (juce::String (d.getValue (i), 2));

    return text.joinIntoString (" ");
}
} // namespace

// The slider pack reference's writes, reads and range, with and without undo.
TEST_F (DataReferences, SliderPackReferenceReadsAndWritesThePack)
{
    compile ("const var d = Engine.createAndRegisterSliderPackData(0);\nd.setNumSliders(8);");
    auto* pack = module.getSliderPack (0);
    ASSERT_NE (pack, nullptr);
    EXPECT_EQ ((int) eval ("d.getNumSliders()"), 8);

    struct Case
    {
        const char* calls;
        const char* values;
    };

    for (const auto& c : {
             Case{ "d.setAllValues(0.5);", "0.50 0.50 0.50 0.50 0.50 0.50 0.50 0.50" },
             Case{ "d.setAllValues([0.1, 0.2, 0.3]);", "0.10 0.20 0.30 0.50 0.50 0.50 0.50 0.50" },
             Case{ "var a = []; for (i = 0; i < 20; i++) a.push(0.9); d.setAllValues(a);",
                   "0.90 0.90 0.90 0.90 0.90 0.90 0.90 0.90" },
             Case{ "d.setValue(2, 0.25); d.setValue(30, 1.0);", "0.90 0.90 0.25 0.90 0.90 0.90 0.90 0.90" },
             Case{ "d[3] = 0.5;", "0.90 0.90 0.25 0.50 0.90 0.90 0.90 0.90" },
             Case{ "d.fromBase64(d.toBase64());", "0.90 0.90 0.25 0.50 0.90 0.90 0.90 0.90" },
         })
    {
        run (c.calls);
        EXPECT_EQ (valuesOf (*pack), c.values) << c.calls;
    }

    EXPECT_EQ ((double) eval ("d.getValue(3)"), 0.5);
    EXPECT_EQ ((double) eval ("d[3]"), 0.5);
    EXPECT_EQ ((double) eval ("d.getValue(20)"), (double) pack->getDefaultValue());

    run ("d.setRange(1, 0, 0.1);");
    EXPECT_EQ (pack->getRange(), juce::Range<double> (1.0, 1.0));
    EXPECT_EQ (pack->getStepSize(), 0.1);

    // The buffer handed out is the pack's own.
    run ("var b = d.getDataAsBuffer(); b[0] = 0.125;");
    EXPECT_EQ (pack->getValue (0), 0.125f);

    // An indexed write is undoable only once asked to be.
    auto* um = mc.host()->getControlUndoManager();
    um->clearUndoHistory();
    run ("d[4] = 0.75;");
    EXPECT_FALSE (um->canUndo());
    run ("d.setAssignIsUndoable(true); d[4] = 0.25;");
    um->undo();
    EXPECT_EQ (pack->getValue (4), 0.75f);

    run ("d.setValueWithUndo(5, 0.0);");
    um->undo();
    EXPECT_EQ (pack->getValue (5), 0.9f);
}

// Two references linked share one pack, and the linking one's content callback hears changes
// made through the other; other kinds and non-references change nothing.
TEST_F (DataReferences, LinkedReferencesShareOnePack)
{
    compile ("const var a = Engine.createAndRegisterSliderPackData(0);\n"
             "const var b = Engine.createAndRegisterSliderPackData(1);\n"
             "const var t = Engine.createAndRegisterTableData(0);\n"
             "b.setContentCallback(function(index) { seen.push(index); });\n"
             "b.setContentCallback(5);\n"
             "b.linkTo(t); b.linkTo(\"a\");\n");
    EXPECT_NE (module.getSliderPack (0), module.getSliderPack (1));

    run ("b.linkTo(a);");
    EXPECT_EQ (module.getSliderPack (0), module.getSliderPack (1));

    auto* ref = dynamic_cast<ScriptingObjects::ScriptSliderPackData*> (eval ("b").getObject());
    ASSERT_NE (ref, nullptr);
    EXPECT_EQ (ref->getSliderPack(), module.getSliderPack (0));

    run ("a.setValue(2, 0.3);");
    EXPECT_EQ (seenAfterSettling(), "2");
    EXPECT_EQ ((double) eval ("b.getValue(2)"), (double) 0.3f);

    run ("a.setAllValues(0.1);");
    EXPECT_EQ (seenAfterSettling(), "-1");
}

// A table's events: changes reach the content callback only, looked-up positions the display
// callback only.
TEST_F (DataReferences, TableEventsReachTheirCallbacks)
{
    compile ("const var t = Engine.createAndRegisterTableData(0);\n"
             "t.setContentCallback(function(v) { seen.push(\"content \" + v); });\n"
             "t.setDisplayCallback(function(v) { seen.push(\"display \" + v); });\n");
    auto* table = dynamic_cast<SampleLookupTable*> (module.getTable (0));
    ASSERT_NE (table, nullptr);

    EXPECT_DOUBLE_EQ ((double) eval ("t.getTableValueNormalised(0.5)"),
                      (double) table->getInterpolatedValue (0.5, juce::dontSendNotification));
    EXPECT_NEAR ((double) eval ("t.getTableValueNormalised(0.5)"), 0.5, 0.01);
    EXPECT_EQ (seenAfterSettling(), "display 0.5");
    EXPECT_EQ ((double) eval ("t.getCurrentlyDisplayedIndex()"), 0.5);

    run ("t.setTablePoint(1, 1.0, 0.5, 0.5);");
    EXPECT_EQ (seenAfterSettling(), "content 1");

    struct Case
    {
        const char* points;
        const char* expected;
    };

    for (const auto& c : {
             Case{ "[[0.2, 0.5, 0.5], [0.8, 2.0, 0.5]]", "0.00/0.50/0.50 1.00/1.00/0.50" },
             Case{ "[[0.5, 0.5]]", "0.00/0.50/0.50 1.00/1.00/0.50" },
             Case{ "5", "0.00/0.50/0.50 1.00/1.00/0.50" },
             // Missing elements count as 0, extra ones are ignored, entries that are no arrays skipped.
             Case{ "[[0.1, 0.2], 7, [0.4], [0.6, 0.3, 0.1, 9]]", "0.00/0.20/0.00 0.40/0.00/0.00 1.00/0.30/0.10" },
         })
    {
        run (juce::String ("t.setTablePointsFromArray(") + c.points + ");");
        EXPECT_EQ (pointsText (eval ("t.getTablePointsAsArray()")), c.expected) << c.points;
    }

    run ("t.reset(); t.addTablePoint(0.5, 1.0);");
    EXPECT_EQ (pointsText (eval ("t.getTablePointsAsArray()")), "0.00/0.00/0.50 0.50/1.00/0.50 1.00/1.00/0.50");
}

// The updater repeats the position after every content change: a display callback that writes
// its own data would otherwise hear its own write as a new position, again and again.
TEST_F (DataReferences, ADisplayCallbackThatWritesItsDataRunsOncePerPosition)
{
    compile (
        "const var t = Engine.createAndRegisterTableData(0);\n"
        "t.setDisplayCallback(function(v) { seen.push(\"display \" + v); t.setTablePoint(1, 1.0, 0.5, 0.5); });\n");

    eval ("t.getTableValueNormalised(0.25)");
    EXPECT_EQ (seenAfterSettling(), "display 0.25");

    eval ("t.getTableValueNormalised(0.75)");
    EXPECT_EQ (seenAfterSettling(), "display 0.75");
}

// References to modules: the Engine's lookup, an index the module does not have, and neutral
// results once the data is gone.
TEST_F (DataReferences, ModuleReferencesAndMissingData)
{
    compile ("const var shape = Engine.getComplexDataReference(\"Table\", \"Shaper\", 0);\n"
             "const var none = Engine.getComplexDataReference(\"Table\", \"Shaper\", 3);\n");
    auto* shape = dynamic_cast<ScriptingObjects::ScriptTableData*> (eval ("shape").getObject());
    ASSERT_NE (shape, nullptr);
    EXPECT_EQ (shape->getTable(), shaper->getTable (0));
    EXPECT_TRUE (eval ("none").isVoid());

    ScriptingObjects::ScriptTableData missing (&module, 3, shaper);
    EXPECT_FALSE (missing.objectExists());
    EXPECT_EQ (missing.getCurrentlyDisplayedIndex(), 0.0);
    ScriptingObjects::ScriptSliderPackData noPack (&module, 0, shaper);
    EXPECT_EQ ((double) noPack.getByIndex (2), 0.0);
    noPack.assignByIndex (2, 0.5);

    // A data object that goes leaves the reference with nothing.
    ScriptingObjects::ScriptRingBuffer ring (&module, 0);
    ASSERT_NE (ring.getRingBuffer(), nullptr);
    compile ("const var rb = Engine.createAndRegisterRingBuffer(0);");
    EXPECT_EQ (eval ("rb.toBase64()").toString(), "");
    EXPECT_EQ (dynamic_cast<ScriptingObjects::ScriptRingBuffer*> (eval ("rb").getObject())->getRingBuffer(),
               ring.getRingBuffer());
    module.setComplexDataObject (diza::ExternalData::DataType::DisplayBuffer, 0, new SimpleRingBuffer());
    EXPECT_FALSE (ring.objectExists());
    EXPECT_EQ (ring.getRingBuffer(), nullptr);
}

// "fromBase64" with the undo manager is one undoable step that brings back the property object's
// earlier state; without it the import stays.
TEST_F (DataReferences, DisplayBufferImportIsUndoableOnRequest)
{
    struct StatefulProperties : public SimpleRingBuffer::PropertyObject
    {
        juce::String getStateAsBase64() const override { return state; }
        void restoreStateFromBase64 (const juce::String& b64) override { state = b64; }
        juce::String state = "old";
    };

    struct Case
    {
        const char* useUndo;
        const char* afterUndo;
    };

    const Case cases[] = { { "true", "old" }, { "false", "new" } };
    auto* um = mc.host()->getControlUndoManager();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.useUndo);
        compile ("const var rb = Engine.createAndRegisterRingBuffer(0);");
        auto* properties = new StatefulProperties();
        module.getDisplayBuffer (0)->setPropertyObject (properties);
        um->clearUndoHistory();

        run (juce::String ("rb.fromBase64(\"new\", ") + c.useUndo + ");");
        EXPECT_EQ (properties->state, "new");

        um->undo();
        EXPECT_EQ (properties->state, c.afterUndo);
    }
}

// The audio file reference loads buffers (read up to the shortest one), sets ranges that can
// be widened again and unloads on an empty range.
TEST_F (DataReferences, AudioFileReferenceLoadsBuffersAndRanges)
{
    compile ("const var af = Engine.createAndRegisterAudioFile(0);\n"
             "const var b1 = Buffer.create(1000); const var b2 = Buffer.create(1000);\n"
             "const var shortOne = Buffer.create(500);\n"
             "af.setContentCallback(function(v) { seen.push(\"content\"); });\n");
    auto* audio = module.getAudioFile (0);
    ASSERT_NE (audio, nullptr);
    EXPECT_EQ ((int) eval ("af.getNumSamples()"), 0);

    struct Case
    {
        const char* calls;
        int numSamples, numChannels;
        const char* file;
    };

    for (const auto& c : {
             Case{ "af.loadBuffer([b1, b2], 44100, [0, 100]);", 1000, 2, "{INTERNAL}" },
             Case{ "af.setRange(100, 200);", 100, 2, "{INTERNAL}" },
             // The ends are positions in the loaded buffer, not in the current range.
             Case{ "af.setRange(150, 180);", 30, 2, "{INTERNAL}" },
             // The end is clamped to the loaded length, not to the narrowed range.
             Case{ "af.setRange(-5, 5000);", 1000, 2, "{INTERNAL}" },
             Case{ "af.setRange(10, 10);", 0, 0, "" },
             Case{ "af.setRange(0, 100);", 0, 0, "" },
             Case{ "af.loadBuffer([b1, shortOne, 4, b2], 48000, 0);", 500, 3, "{INTERNAL}" },
             Case{ "af.loadBuffer(b1, 48000, 0);", 1000, 1, "{INTERNAL}" },
             Case{ "af.loadBuffer(\"nothing\", 48000, 0);", 1000, 1, "{INTERNAL}" },
         })
    {
        run (c.calls);
        EXPECT_EQ ((int) eval ("af.getNumSamples()"), c.numSamples) << c.calls;
        EXPECT_EQ (eval ("af.getContent()").getArray()->size(), c.numChannels) << c.calls;
        EXPECT_EQ (eval ("af.getCurrentlyLoadedFile()").toString(), c.file) << c.calls;
    }

    EXPECT_EQ ((double) eval ("af.getSampleRate()"), 48000.0);
    EXPECT_TRUE (seenAfterSettling().contains ("content"));

    // The channel buffers refer to the samples.
    run ("b1[3] = 0.5; af.loadBuffer(b1, 48000, 0);");
    EXPECT_EQ ((double) eval ("af.getContent()[0][3]"), 0.5);
}

} // namespace vezu::test
