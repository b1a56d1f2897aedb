// Message holders: each setter's cut or limit of its number, the pitch-bend and aftertouch
// forms of controller numbers and values, the dump text and independent clones.

#include "scripting/api/midi/ScriptingMessageHolder.h"
#include "scripting/processor/JavascriptMidiProcessor.h"
#include "support/ModuleHostFixtures.h"
#include "support/ScriptedInterface.h"

#include <gtest/gtest.h>

namespace vezu::test
{
namespace
{
// Gives each test a script with one message holder, h. State set on h lasts through the whole
// test, so later checks may build on earlier calls.
struct MessageHolders : ::testing::Test
{
    MessageHolders()
    {
        module.setOwnerSynth (&mc.root());
        compileScript (module, "var h = Engine.createMessageHolder();");
    }

    juce::var eval (const juce::String& code) { return module.getScriptEngine()->evaluate (code); }
    // A script error is recorded as a failure with the code that caused it, and the test goes on.
    void run (const juce::String& code) { EXPECT_TRUE (module.getScriptEngine()->execute (code).wasOk()) << code; }

    // Has to come before the processor, which is built from its controller and must be destroyed
    // first.
    RootChainHost mc;
    JavascriptMidiProcessor module{ mc.controller(), "Script" };
};
} // namespace

TEST_F (MessageHolders, ANewHolderIsEmptyAndNamesTheEventTypes)
{
    auto* h = dynamic_cast<ScriptingObjects::ScriptingMessageHolder*> (eval ("h").getObject());
    ASSERT_NE (h, nullptr);
    // The types run from Empty, 0, to ProgramChange, 13, which makes 14 the first number without a
    // type; the tests below use it as the unknown one.
    EXPECT_EQ (h->getNumConstants(), 14);
    EXPECT_EQ ((int) eval ("h.Empty"), 0);
    EXPECT_EQ ((int) eval ("h.NoteOff"), 2);
    EXPECT_EQ ((int) eval ("h.ProgramChange"), 13);
    EXPECT_EQ (eval ("h.dump()").toString(),
               "Type: Empty, Channel: 0, Number: 0, Value: 0, EventId: 0, Timestamp: 0, ");
    EXPECT_EQ (h->getDebugValue(), eval ("h.dump()").toString());
}

TEST_F (MessageHolders, SettersCutOrLimitTheirNumbers)
{
    // A setter call, an expression that reads the result back and the whole number it must give.
    struct Case
    {
        const char* set;
        const char* get;
        int expected;
    };

    // Byte-sized fields keep the low eight bits: 300 - 256 = 44, and 258 becomes channel 2. Signed
    // ones wrap the same way, so 250 reads as -6 and 130 as -126. A note number is cut first and
    // then limited, so 200 gives 127 but 300 gives 44. Gain is held within -100 to 36, and a
    // timestamp within 0 to 2^30 - 1. The row for type -1 relies on the row before it having left
    // the type at NoteOff.
    for (const auto& c :
         { Case{ "h.setNoteNumber(200)", "h.getNoteNumber()", 127 },
           Case{ "h.setNoteNumber(300)", "h.getNoteNumber()", 44 }, Case{ "h.setVelocity(300)", "h.getVelocity()", 44 },
           Case{ "h.setMonophonicAfterTouchPressure(77)", "h.getMonophonicAftertouchPressure()", 77 },
           Case{ "h.setChannel(258)", "h.getChannel()", 2 }, Case{ "h.setGain(-120)", "h.getGain()", -100 },
           Case{ "h.setGain(50)", "h.getGain()", 36 },
           Case{ "h.setTransposeAmount(250)", "h.getTransposeAmount()", -6 },
           Case{ "h.setCoarseDetune(-3)", "h.getCoarseDetune()", -3 },
           Case{ "h.setFineDetune(130)", "h.getFineDetune()", -126 },
           Case{ "h.setTimestamp(-5)", "h.getTimestamp()", 0 },
           Case{ "h.setTimestamp(2000000000)", "h.getTimestamp()", 1073741823 },
           Case{ "h.setControllerNumber(200)", "h.getControllerNumber()", 200 },
           Case{ "h.setType(2); h.setType(14)", "h.isNoteOff() ? 1 : 0", 1 },
           Case{ "h.setType(-1)", "h.isNoteOff() ? 1 : 0", 1 },
           Case{ "h.setPolyAfterTouchNoteNumberAndPressureValue(260, 70)",
                 "h.getPolyAfterTouchNoteNumber() * 1000 + h.getPolyAfterTouchPressureValue()", 4070 } })
    {
        run (juce::String (c.set) + ";");
        EXPECT_EQ ((int) eval (c.get), c.expected) << c.set;
    }

    // An unknown type is reported (and the script goes on), a known one is not.
    for (const auto& [call, report] :
         { std::pair{ "h.setType(14)", "Unknown Type: 14" }, std::pair{ "h.setType(-1)", "Unknown Type: -1" } })
    {
        auto* holder = dynamic_cast<ScriptingObjects::ScriptingMessageHolder*> (eval ("h").getObject());
        // Empties the last message, so the second round cannot pass on the report of the first.
        holder->reportScriptError ({});
        // The valid setType that follows must neither report nor wipe the message, which is why
        // the unknown type is still the one found.
        run (juce::String (call) + "; h.setType(h.NoteOff);");
        EXPECT_EQ (holder->getLastErrorMessage(), report);
    }

    // The ignored flag is apart from the timestamp.
    run ("h.setTimestamp(99); h.ignoreEvent(true); h.setTimestamp(100);");
    auto* h = dynamic_cast<ScriptingObjects::ScriptingMessageHolder*> (eval ("h").getObject());
    // The flag was set between two timestamp writes and has to survive the second one.
    EXPECT_TRUE (h->getMessageCopy().isIgnored());
    EXPECT_EQ ((int) eval ("h.getTimestamp()"), 100);
    run ("h.setStartOffset(70000);");
    // The start offset keeps 16 bits: 70000 - 65536 = 4464.
    EXPECT_EQ (h->getMessageCopy().getStartOffset(), 4464);
}

TEST_F (MessageHolders, ControllerNumbersAndValuesTakeThePitchBendAndAftertouchForms)
{
    // Number 10 is stored first so that the check below can tell a kept number byte from one
    // overwritten by 128. Number 128 switches the event to the pitch-bend form, which still
    // answers as a controller.
    run ("h.setType(h.Controller); h.setControllerNumber(10); h.setControllerNumber(128);");
    EXPECT_EQ ((int) eval ("h.getControllerNumber()"), 128);
    EXPECT_TRUE ((bool) eval ("h.isController()"));

    // The number byte keeps its old value under the pitch-bend form.
    auto* h = dynamic_cast<ScriptingObjects::ScriptingMessageHolder*> (eval ("h").getObject());
    EXPECT_EQ (h->getMessageCopy().getNumber(), 10);

    // A pitch-bend value is split into two 7-bit halves, the low one in the number byte and the
    // high one in the value byte: 8192 = 64 * 128 + 0. The 10 kept until now is overwritten.
    run ("h.setControllerValue(8192);");
    EXPECT_EQ (h->getMessageCopy().getNumber(), 0);
    EXPECT_EQ (h->getMessageCopy().getValue(), 64);
    EXPECT_EQ ((int) eval ("h.getControllerValue()"), 8192);
    run ("h.setChannel(3); h.setTimestamp(12);");
    // In this form the dump shows the joined value and leaves out the number and the event id.
    EXPECT_EQ (eval ("h.dump()").toString(), "Type: PitchBend, Channel: 3, Value: 8192, Timestamp: 12, ");

    // Number 129 selects the aftertouch form, for which both the monophonic and the polyphonic
    // query answer true.
    run ("h.setControllerNumber(129);");
    EXPECT_TRUE ((bool) eval ("h.isMonophonicAfterTouch()"));
    EXPECT_TRUE ((bool) eval ("h.isPolyAftertouch()"));
    EXPECT_EQ ((int) eval ("h.getControllerNumber()"), 129);
}

TEST_F (MessageHolders, ACloneIsIndependent)
{
    // The change is made on the clone after copying; had both shared one event, h would read 10 as
    // well.
    run ("h.setType(h.NoteOn); h.setChannel(1); h.setNoteNumber(64); h.setVelocity(100); h.setTimestamp(128);"
         "var c = h.clone(); c.setNoteNumber(10);");
    EXPECT_EQ ((int) eval ("h.getNoteNumber()"), 64);
    EXPECT_EQ ((int) eval ("c.getNoteNumber()"), 10);
    // Compares the remaining fields too, so a change to the clone cannot have touched another part
    // of the original.
    EXPECT_EQ (eval ("h.dump()").toString(),
               "Type: NoteOn, Channel: 1, Number: 64, Value: 100, EventId: 0, Timestamp: 128, ");
}

} // namespace vezu::test
