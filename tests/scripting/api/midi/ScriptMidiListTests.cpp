// The MidiList: its set count through every kind of write, the ranges setRange reaches, the
// base-64 form (round trip, the fresh list's text, short and broken texts), subscripts from a
// script and the debugger's entries.

#include "support/ApiCalls.h"
#include "support/ModuleHostFixtures.h"

#include "scripting/api/midi/ScriptMidiList.h"
#include "scripting/completion/DebugInformationBase.h"
#include "scripting/processor/JavascriptMidiProcessor.h"

namespace vezu::test
{
namespace
{
using ScriptingObjects::MidiList;

/** The slots that hold the value, as "first-last" ranges. */
juce::String slotsHolding (const MidiList& list, int value)
{
    juce::StringArray ranges;

    for (int i = 0; i < MidiList::numSlots; ++i)
    {
        // A slot is skipped unless it begins a run: it must hold the value and the slot before it
        // must not. Slot 0 has no predecessor, so the i > 0 check keeps getValue (i - 1) from
        // being asked for -1. With 1 in slots 0-9 and 15-127, only 0 and 15 pass, which gives
        // "0-9,15-127".
        if (list.getValue (i) != value || (i > 0 && list.getValue (i - 1) == value))
            continue;

        int last = i;

        // The bound is tested before the read, so a run that reaches the end stops at slot 127.
        while (last + 1 < MidiList::numSlots && list.getValue (last + 1) == value)
            ++last;

        ranges.add (juce::String (i) + "-" + juce::String (last));
    }

    return ranges.joinIntoString (",");
}

// Recounts the set slots from their values, where -1 means unset. The result does not depend on
// the counter behind getNumSetValues, so comparing the two shows whether a write let that counter
// drift.
int countSet (const MidiList& list)
{
    int n = 0;

    for (int i = 0; i < MidiList::numSlots; ++i)
        n += list.getValue (i) != -1 ? 1 : 0;

    return n;
}
} // namespace

TEST (MidiList, AFreshListIsEmptyAndAnswersWithoutValues)
{
    MidiList list (nullptr);
    EXPECT_TRUE ((bool) callApiMethod (list, "isEmpty"));
    EXPECT_EQ ((int) callApiMethod (list, "getNumSetValues"), 0);
    // An unset slot and an index past the last slot give the same answer, -1, so a caller cannot
    // tell them apart by the value.
    EXPECT_EQ ((int) callApiMethod (list, "getValue", { 0 }), -1);
    EXPECT_EQ ((int) callApiMethod (list, "getValue", { 128 }), -1);
    // Searching for -1 finds no index although all 128 slots hold it, while getValueAmount does
    // count those slots.
    EXPECT_EQ ((int) callApiMethod (list, "getIndex", { -1 }), -1);
    EXPECT_EQ ((int) callApiMethod (list, "getValueAmount", { -1 }), 128);
    EXPECT_EQ ((int) callApiMethod (list, "getValueAmount", { 3 }), 0);
    // The 128 slots of four bytes are 512 bytes, all 0xFF. The first 510 bytes make 170 groups of
    // four slashes, 680 characters. The last two bytes give two more slashes, then the four
    // remaining one-bits padded with two zeros, 111100 or "8", and one "=".
    EXPECT_EQ (callApiMethod (list, "getBase64String").toString(), juce::String::repeatedString ("/", 682) + "8=");
}

TEST (MidiList, EveryWriteKeepsTheSetCount)
{
    // Each row is one way of writing, with the slots that must then hold 1 and the count that must
    // be reported. The setRange rows pin its limits: a start of -3 becomes 0 with the length still
    // 2, and 126 is the last slot it reaches, whereas fill also writes 127.
    const struct
    {
        const char* code;
        std::function<void (MidiList&)> write;
        const char* slotsOfOne;
        int numSet;
    } cases[] = {
        { "setRange(5, 10, 1)", [] (MidiList& l) { l.setRange (5, 10, 1); }, "5-14", 10 },
        { "setRange(120, 20, 1)", [] (MidiList& l) { l.setRange (120, 20, 1); }, "120-126", 7 },
        { "setRange(0, 128, 1)", [] (MidiList& l) { l.setRange (0, 128, 1); }, "0-126", 127 },
        { "setRange(-3, 2, 1)", [] (MidiList& l) { l.setRange (-3, 2, 1); }, "0-1", 2 },
        { "setRange(200, 5, 1)", [] (MidiList& l) { l.setRange (200, 5, 1); }, "", 0 },
        { "setRange(3, 0, 1)", [] (MidiList& l) { l.setRange (3, 0, 1); }, "", 0 },
        { "setValue out of range",
          [] (MidiList& l)
          {
              // Indices just past both ends are ignored; neither may change a slot or the count.
              l.setValue (128, 1);
              l.setValue (-1, 1);
          },
          "", 0 },
        { "setValue twice",
          [] (MidiList& l)
          {
              // Overwriting a slot that is already set must not count it a second time.
              l.setValue (3, 7);
              l.setValue (3, 1);
          },
          "3-3", 1 },
        { "set and cleared",
          [] (MidiList& l)
          {
              l.setValue (3, 7);
              // The first -1 takes the slot out of the count. The second finds it already unset
              // and must not lower the count below 0.
              l.setValue (3, -1);
              l.setValue (3, -1);
          },
          "", 0 },
        { "fill(1)", [] (MidiList& l) { l.fill (1); }, "0-127", 128 },
        { "fill then a range of -1",
          [] (MidiList& l)
          {
              l.fill (1);
              // Writing -1 through a range unsets slots 10 to 14, so 128 - 5 = 123 stay set.
              l.setRange (10, 5, -1);
          },
          "0-9,15-127", 123 },
    };

    for (const auto& c : cases)
    {
        // A new list per row keeps one row's writes out of the next.
        MidiList list (nullptr);
        c.write (list);
        EXPECT_EQ (slotsHolding (list, 1), c.slotsOfOne) << c.code;
        EXPECT_EQ (list.getNumSetValues(), c.numSet) << c.code;
        EXPECT_EQ (countSet (list), list.getNumSetValues()) << c.code;
    }

    MidiList list (nullptr);
    // 0 is a stored value like any other, only -1 is unset. All slots match, and getIndex answers
    // with the lowest one.
    callApiMethod (list, "fill", { 0 });
    EXPECT_EQ ((int) callApiMethod (list, "getIndex", { 0 }), 0);
    // With slot 0 changed to 9, the first 0 is at slot 1 and 127 of them remain.
    callApiMethod (list, "setValue", { 0, 9 });
    EXPECT_EQ ((int) callApiMethod (list, "getIndex", { 0 }), 1);
    EXPECT_EQ ((int) callApiMethod (list, "getValueAmount", { 0 }), 127);
    callApiMethod (list, "clear");
    EXPECT_TRUE ((bool) callApiMethod (list, "isEmpty"));
}

TEST (MidiList, Base64TextsRestoreWhatTheyReach)
{
    MidiList source (nullptr);
    // The text holds each slot's lowest byte first: 04 03 02 01 for slot 0, then F9 FF FF FF for
    // -7. The groups 04 03 02 and 01 F9 FF encode as "BAMC" and "Afn/", and the unset slots that
    // follow are all slashes.
    source.setValue (0, 0x01020304);
    source.setValue (1, -7);
    source.setValue (127, 60);
    const auto text = source.getBase64String();
    EXPECT_EQ (text.length(), 684);
    EXPECT_TRUE (text.startsWith ("BAMCAfn/////")) << text;

    MidiList copy (nullptr);
    // Filling the target first shows that a full text also overwrites slots with -1, and that the
    // count falls from 128 to 3 instead of keeping its old value.
    copy.fill (5);
    callApiMethod (copy, "restoreFromBase64String", { text });
    EXPECT_EQ (copy.getValue (0), 0x01020304);
    EXPECT_EQ (copy.getValue (1), -7);
    EXPECT_EQ (copy.getValue (2), -1);
    EXPECT_EQ (copy.getValue (127), 60);
    EXPECT_EQ (copy.getNumSetValues(), 3);

    // Eight characters are six bytes: slot 0 and the low half of slot 1.
    MidiList partial (nullptr);
    partial.fill (0x11111111);
    // The text decodes to 01 00 00 00 02 00. Slot 1 gets only its two low bytes, 02 00, and keeps
    // 0x1111 above them.
    partial.restoreFromBase64String ("AQAAAAIA");
    EXPECT_EQ (partial.getValue (0), 1);
    EXPECT_EQ (partial.getValue (1), 0x11110002);
    EXPECT_EQ (partial.getValue (2), 0x11111111);
    EXPECT_EQ (partial.getNumSetValues(), 128);

    // Decoding stops at the first character that is no base-64 digit: the groups of four
    // characters before it are written, the group it breaks is not.
    MidiList broken (nullptr);
    broken.restoreFromBase64String ("AQAAAAIA*AAAAAAA");
    EXPECT_EQ (broken.getValue (0), 1);
    // On a fresh list the untouched upper half is still 0xFFFF. The mixed value differs from -1,
    // so the slot counts as set.
    EXPECT_EQ (broken.getValue (1), (int) 0xFFFF0002);
    EXPECT_EQ (broken.getValue (2), -1);
    EXPECT_EQ (broken.getNumSetValues(), 2);

    MidiList brokenGroup (nullptr);
    brokenGroup.restoreFromBase64String ("AQAAAA*AAAAAAAAA");
    EXPECT_EQ (brokenGroup.getValue (0), (int) 0xFF000001) << "three bytes: the two characters before * are dropped";
    EXPECT_EQ (brokenGroup.getValue (1), -1);
    EXPECT_EQ (brokenGroup.getNumSetValues(), 1);

    MidiList longer (nullptr);
    longer.restoreFromBase64String (text + text);
    EXPECT_EQ (longer.getValue (127), 60) << "bytes past the slots are dropped";
}

TEST (MidiList, ScriptsUseSubscriptsAndTheDebuggerSeesEverySlot)
{
    HeadlessModuleHost mc;
    JavascriptMidiProcessor module (mc.controller(), "Script");
    // The write to index 200 must neither fail the script nor store anything; reading that index
    // back gives -1.
    ASSERT_TRUE (module.splitScriptIntoCallbacks ("const var l = Engine.createMidiList();\nl[3] = 9;\nl[200] = 4;\n"
                                                  "var a = l[3];\nvar b = l[200];\nfunction onNoteOn() {}\n"
                                                  "function onNoteOff() {}\nfunction onController() {}\n"
                                                  "function onTimer() {}\nfunction onControl(c, value) {}\n"));
    module.compileScript();
    ASSERT_TRUE (module.getLastResult().wasOk()) << module.getLastResult().getErrorMessage();

    // Held to the end of the test, since the engine and the script's list are used directly from
    // here on.
    LockHelper sl (mc.controller(), LockHelpers::Type::ScriptLock);
    auto* engine = module.getScriptEngine();
    EXPECT_EQ ((int) engine->evaluate ("a"), 9);
    EXPECT_EQ ((int) engine->evaluate ("b"), -1);
    EXPECT_EQ ((int) engine->evaluate ("l.getNumSetValues()"), 1);

    // The raw pointer stays valid because the script's constant l still refers to the list.
    auto* list = dynamic_cast<MidiList*> (engine->evaluate ("l").getObject());
    ASSERT_NE (list, nullptr);
    EXPECT_EQ (list->getObjectTypeName().toString(), "MidiList");
    ASSERT_EQ (list->getNumChildElements(), 128);

    // Fetched before the slot changes, so that the later check of its text shows the entry reads
    // the list again rather than keeping the old value.
    auto entry = list->getChildElement (3);
    ASSERT_NE (entry, nullptr);
    EXPECT_EQ (entry->getTextForName(), "%PARENT%[3]");
    EXPECT_EQ (entry->getTextForValue(), "9");
    list->setValue (3, 11);
    EXPECT_EQ (entry->getTextForValue(), "11") << "computed when asked";
}

} // namespace vezu::test
