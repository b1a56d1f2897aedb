// The described-by-hand objects of the debug list ("g" and "event"), the key-press object of key
// callbacks and the timer's debug value.

#include "support/ModuleHostFixtures.h"

#include "scripting/api/core/ApiHelpers.h"
#include "scripting/api/engine/TimerObject.h"
#include "scripting/completion/DebugInformationBase.h"
#include "scripting/processor/JavascriptMidiProcessor.h"
#include "support/ScriptedInterface.h"

#include <clocale>

namespace vezu::test
{
namespace
{
// Pins what the debug list shows for objects that describe themselves: the event and graphics
// entries, the object made from a key press, and a timer's two children. The first two are built
// directly and then looked up at the end of an engine's list. The timer test fetches a child once
// and reads it later, which shows that the value is computed at each read and outlives the timer.
// The key test changes the locale of the whole process and puts it back at its end.
TEST (ManualDebugObjects, TheEventObjectDescribesItsTwentyProperties)
{
    ManualEventObject event;
    EXPECT_EQ (event.getInstanceName(), "event");
    ASSERT_EQ (event.getNumChildElements(), 20);

    auto result = event.getChildElement (14);
    ASSERT_NE (result, nullptr);
    EXPECT_EQ (result->getTextForName(), "event.result");
    EXPECT_EQ (result->getCodeToken(), "event.result");
    EXPECT_EQ (result->getTextForType(), "int");
    EXPECT_EQ (result->getType(), 2);
    EXPECT_EQ (result->getDescription().getText(), "\nthe result of the popup menue");

    juce::Array<juce::Identifier> names;
    event.collectConstantNames (names);
    ASSERT_EQ (names.size(), 20);

    // Names and children must keep the same order, as they are paired by index alone.
    for (int i = 0; i < names.size(); ++i)
    {
        auto e = event.getChildElement (i);
        ASSERT_NE (e, nullptr) << i;
        EXPECT_EQ (e->getCategory(), "Event Callback property");
        EXPECT_EQ (e->getTextForName(), "event." + names[i].toString());
    }

    EXPECT_EQ (event.getChildElement (20), nullptr);
    EXPECT_EQ (ManualEventObject::createPropertyEntry ("button"), nullptr);
    EXPECT_EQ (ManualEventObject::createPropertyEntry ("itemText")->getTextForType(), "String");

    ManualGraphicsObject g;
    EXPECT_EQ (g.getInstanceName(), "g");
    EXPECT_EQ (g.getObjectTypeName().toString(), "Graphics");
    // The count is -1 and not 0, so a test for zero does not catch it.
    EXPECT_EQ (g.getNumChildElements(), -1);
}

TEST (ManualDebugObjects, TheGraphicsEntryOwnsANewGraphicsObject)
{
    const auto a = ManualDebugObject::createGraphicsEntry();
    const auto b = ManualDebugObject::createGraphicsEntry();
    ASSERT_NE (a, nullptr);
    ASSERT_NE (a->getObject(), nullptr);
    // Both entries are alive here, so different addresses prove that the two calls do not share
    // one object.
    EXPECT_NE (a->getObject(), b->getObject());
    EXPECT_NE (dynamic_cast<ManualGraphicsObject*> (a->getObject()), nullptr);
    EXPECT_EQ (a->getObject()->getInstanceName(), "g");
    EXPECT_EQ (a->getObject()->getObjectTypeName().toString(), "Graphics");
}

TEST (ManualDebugObjects, TheEngineListsTheGraphicsThenTheEventObjectLast)
{
    VezuJavascriptEngine engine;
    ASSERT_TRUE (engine.execute ("var v = 1;").wasOk());
    engine.rebuildDebugInformation();

    const auto n = engine.getNumDebugObjects();
    // The positions are counted from the end, which leaves the number of entries before them open.
    // The guard keeps n - 2 from going negative.
    ASSERT_GE (n, 2);
    EXPECT_EQ (engine.getDebugInformation (n - 2)->getObject()->getInstanceName(), "g");
    EXPECT_EQ (engine.getDebugInformation (n - 1)->getObject()->getInstanceName(), "event");
    EXPECT_EQ (engine.getDebugInformation (n - 1)->getNumChildElements(), 20);
}

TEST (KeyPressEventObject, CharactersAreClassedByUnicodeWhateverTheLocale)
{
    // The host's locale: "C" knows no letters beyond ASCII.
    const juce::String previous (std::setlocale (LC_ALL, nullptr));
    // The former name was copied into a String first, because a later setlocale call may overwrite
    // the text its result points to.
    std::setlocale (LC_ALL, "C");

    struct Case
    {
        juce::KeyPress key;
        const char* character;
        bool special, whitespace, letter, digit, shift;
    };

    // The columns after the character are special, whitespace, letter, digit and shift. In the
    // first row the key code is 'a' but the text character is 'A', and the character property must
    // follow the text. In the last row the bytes c3 a9 are the UTF-8 form of U+00E9, a letter
    // outside ASCII.
    const Case cases[] = {
        { juce::KeyPress ('a', juce::ModifierKeys::shiftModifier, 'A'), "A", false, false, true, false, true },
        { juce::KeyPress (juce::KeyPress::leftKey), "", true, false, false, false, false },
        { juce::KeyPress (juce::KeyPress::spaceKey, {}, ' '), " ", false, true, false, false, false },
        { juce::KeyPress ('7', {}, '7'), "7", false, false, false, true, false },
        { juce::KeyPress (0xe9, {}, 0xe9), "\xc3\xa9", false, false, true, false, false },
    };

    for (const auto& c : cases)
    {
        const auto o = ApiHelpers::createKeyPressEventObject (c.key);
        const auto text = c.key.getTextDescription();
        EXPECT_FALSE ((bool) o["isFocusChange"]) << text;
        EXPECT_EQ (o["character"].toString(), juce::String::fromUTF8 (c.character)) << text;
        EXPECT_EQ ((bool) o["specialKey"], c.special) << text;
        EXPECT_EQ ((bool) o["isWhitespace"], c.whitespace) << text;
        EXPECT_EQ ((bool) o["isLetter"], c.letter) << text;
        EXPECT_EQ ((bool) o["isDigit"], c.digit) << text;
        EXPECT_EQ ((bool) o["shift"], c.shift) << text;
        EXPECT_EQ ((int) o["keyCode"], c.key.getKeyCode()) << text;
        EXPECT_EQ (o["description"].toString(), text);
        // Nine properties are read above; the exact count also notices a change among the others.
        EXPECT_EQ (o.getDynamicObject()->getProperties().size(), 11);
    }

    // The checks in the loop are all EXPECT, so a failing one does not return early and skip this.
    std::setlocale (LC_ALL, previous.toRawUTF8());
}

TEST (TimerObjectDebugValue, DurationSinceResetIsReadWhenShownAndZeroOnceTheTimerIsGone)
{
    HeadlessModuleHost mc;
    JavascriptMidiProcessor module (mc.controller(), "Script");
    juce::ReferenceCountedObjectPtr<ScriptingObjects::TimerObject> timer (new ScriptingObjects::TimerObject (&module));

    ASSERT_EQ (timer->getNumChildElements(), 2);
    auto entry = timer->getChildElement (0);
    ASSERT_NE (entry, nullptr);
    EXPECT_EQ (entry->getTextForName(), "%PARENT%.durationSinceReset");
    EXPECT_EQ (timer->getChildElement (2), nullptr);

    // Borrowed from entry, which has to stay in scope for as long as value is used.
    auto* value = dynamic_cast<LambdaValueInformation*> (entry.get());
    ASSERT_NE (value, nullptr);
    // The entry was fetched before the sleep, so a value of 20 or more can come only from reading
    // the time now. The 10 ms of slack allow for coarse clocks.
    juce::Thread::sleep (30);
    EXPECT_GE ((int) value->getValue(), 20);
    // No more than the time the reset and the read took, however long a busy machine made it.
    const auto resetAt = juce::Time::getMillisecondCounter();
    // The clock is read before the reset and again after the value, so the two readings enclose
    // the measured span. A first reading taken after the reset could come a millisecond late and
    // break the bound.
    timer->resetCounter();
    const auto sinceReset = (int) value->getValue();
    EXPECT_LE (sinceReset, (int) (juce::Time::getMillisecondCounter() - resetAt));

    timer = nullptr;
    // A void var also converts to 0, so the type is checked before the number.
    EXPECT_TRUE (value->getValue().isInt());
    EXPECT_EQ ((int) value->getValue(), 0);
}

TEST (TimerObjectDebugValue, TheSecondChildIsTheTimerCallback)
{
    HeadlessModuleHost mc;
    JavascriptMidiProcessor module (mc.controller(), "Script");
    compileScript (module, "const var t = Engine.createTimerObject();\n"
                           "function onTick() {}\n"
                           "t.setTimerCallback(onTick);\n");

    // The var returned by evaluate ends with this statement; the script's own constant t keeps the
    // timer alive behind the raw pointer.
    auto* timer = dynamic_cast<ScriptingObjects::TimerObject*> (module.getScriptEngine()->evaluate ("t").getObject());
    ASSERT_NE (timer, nullptr);
    auto entry = timer->getChildElement (1);
    ASSERT_NE (entry, nullptr);
    EXPECT_EQ (entry->getTextForName(), "%PARENT%.timerCallback");
    EXPECT_EQ (entry->getType(), 5);
}
} // namespace
} // namespace vezu::test
