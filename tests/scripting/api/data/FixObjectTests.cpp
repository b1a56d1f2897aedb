// Fixed-layout objects as native code sees them: the memory layout of a prototype, the JSON
// text, the range reader's view, and the stack viewer.
#include "support/TestPaths.h"
#include "scripting/api/data/FixObject.h"
#include "scripting/api/data/FixObjectStackViewer.h"
#include "scripting/processor/JavascriptMidiProcessor.h"
#include "support/ReferenceImages.h"
#include "support/ScriptedInterface.h"

namespace vezu::test
{
namespace
{
// Checks records whose members sit at fixed byte offsets, both through script calls and through
// the native classes behind them. For each test the fixture compiles one script that defines the
// factory F. Tests then change script state with run, read it back with eval, and cast the
// returned objects to reach layout, raw memory or comparison functions. Script variables persist
// between these calls, so later statements build on earlier ones. Some tests destroy the module
// halfway to see what still works without the engine.
struct FixObjects : ::testing::Test
{
    // Declared before the module, which is built from its controller. Members are destroyed in
    // reverse order, so the host outlives the module.
    HeadlessModuleHost mc;
    // Held by pointer so that a test can destroy the script engine early by assigning nullptr.
    // After that, eval and run must not be called, as both dereference it.
    std::unique_ptr<JavascriptMidiProcessor> module =
        std::make_unique<JavascriptMidiProcessor> (mc.controller(), "Script");

    FixObjects()
    {
        // The value of each prototype member picks its type: 1 gives an integer, 2.5 a float, the
        // comparison 1 > 0 a boolean, and the list an integer member with four elements.
        compileScript (
            *module, "const var F = Engine.createFixObjectFactory({ x: 1, y: 2.5, on: 1 > 0, notes: [0, 0, 0, 0] });");
    }

    // Asks for no error result, so a failing expression shows up only in the value that the caller
    // checks.
    juce::var eval (const juce::String& code) { return module->getScriptEngine()->evaluate (code); }

    void run (const juce::String& code)
    {
        const auto r = module->getScriptEngine()->execute (code);
        EXPECT_TRUE (r.wasOk()) << code << ": " << r.getErrorMessage();
    }
};

TEST_F (FixObjects, PrototypeGivesTypedMembersBackToBack)
{
    auto* factory = dynamic_cast<fixobj::Factory*> (eval ("F").getObject());
    ASSERT_NE (factory, nullptr);
    EXPECT_TRUE (factory->getLayoutError().isEmpty());

    struct Expected
    {
        const char* id;
        int type, offset, numElements;
    };

    // Each offset is the sum of the sizes before it: x takes bytes 0 to 3, y 4 to 7, on 8 to 11,
    // and notes starts at 12. A boolean takes four bytes like the numbers.
    const Expected expected[] = { { "x", fixobj::LayoutBase::Integer, 0, 1 },
                                  { "y", fixobj::LayoutBase::Float, 4, 1 },
                                  { "on", fixobj::LayoutBase::Boolean, 8, 1 },
                                  { "notes", fixobj::LayoutBase::Integer, 12, 4 } };

    const auto& layout = factory->getLayout();
    // Stops the test on a wrong count, because the loop below indexes four entries without
    // checking.
    ASSERT_EQ (layout.size(), 4);

    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (layout[i]->id.toString(), expected[i].id);
        EXPECT_EQ (layout[i]->type, expected[i].type) << expected[i].id;
        EXPECT_EQ (layout[i]->offset, expected[i].offset) << expected[i].id;
        EXPECT_EQ (layout[i]->numElements, expected[i].numElements) << expected[i].id;
    }

    // 12 bytes for the three single members plus 4 * 4 for notes. The size is not rounded up to
    // the 16-byte alignment of the data.
    EXPECT_EQ (fixobj::LayoutBase::getElementSizeFromLayout (layout), 28u);

    // The record's bytes: int32 1, float 2.5, int32 1, then four zeros; aligned to 16 bytes.
    auto* o = dynamic_cast<fixobj::ObjectReference*> (eval ("F.create()").getObject());
    ASSERT_NE (o, nullptr);
    EXPECT_EQ ((juce::pointer_sized_uint) o->getData() % 16, 0u);
    juce::int32 x, on;
    float y;
    // Copies from literal offsets rather than the layout's own, so an error in the layout cannot
    // hide itself here.
    std::memcpy (&x, o->getData(), 4);
    std::memcpy (&y, o->getData() + 4, 4);
    std::memcpy (&on, o->getData() + 8, 4);
    EXPECT_EQ (x, 1);
    EXPECT_EQ (y, 2.5f);
    EXPECT_EQ (on, 1);

    // A boolean member stores 0 or 1 whatever is written.
    run ("var b = F.create(); b.on = 5;");
    EXPECT_TRUE (eval ("b.on").isBool());
    EXPECT_TRUE ((bool) eval ("b.on"));
}

TEST_F (FixObjects, ReadsThatFindNothingGiveVoidNotUndefined)
{
    // Sets up each way to miss: indices outside a range, a stack with a negative capacity, a
    // factory without members, and one with a text member that has no fixed layout. The copied
    // list starts with 9, so a void in its first slot proves that copying an unknown member wrote
    // there.
    run (
        "var o = F.create(); var arr = F.createArray(8); var st = F.createStack(-3);"
        "var noData = Engine.createFixObjectFactory({}); var mixed = Engine.createFixObjectFactory({ a: 1, b: \"t\" });"
        "var copied = [9]; arr.copy(\"nothing\", copied);");

    const char* voidReads[] = {
        "o.notes[9]",
        "o.notes[-1]",
        "arr[8]",
        "arr[-1]",
        "st[0]",
        "noData.create()",
        "noData.createArray(4)",
        "noData.createStack(4)",
        "mixed.create()",
        "copied[0]",
    };

    for (const auto* code : voidReads)
    {
        const auto v = eval (code);
        // A juce::var keeps void and undefined apart, and isVoid is false for undefined. The
        // message names which of the two wrong outcomes occurred.
        EXPECT_TRUE (v.isVoid()) << code << (v.isUndefined() ? " gives undefined" : " gives a value");
    }

    // Methods without a result and unknown members stay undefined.
    for (const auto* code : { "o.nothing", "arr.clear()" })
        EXPECT_TRUE (eval (code).isUndefined()) << code;

    // Index 3 is the last valid one of four, so this guards against a bounds check that is too
    // strict.
    EXPECT_EQ ((int) eval ("o.notes[3]"), 0);
}

// A member reference that the dot operator meets as its object is the target itself: an element
// reference takes the value whatever the name, a whole array member takes none.
TEST_F (FixObjects, ADotWriteOnAMemberReferenceWritesThroughIt)
{
    run ("var o = F.create(); var whole = o.notes;");
    auto* o = dynamic_cast<fixobj::ObjectReference*> (eval ("o").getObject());
    ASSERT_NE (o, nullptr);
    auto* notes = o->getMember ("notes");
    ASSERT_NE (notes, nullptr);

    // Builds a reference to element 2 of notes by hand. It points straight into the record's
    // memory, so the object o must stay alive while the script uses it.
    const juce::var element (new fixobj::ObjectReference::MemberReference (
        const_cast<fixobj::LayoutBase::MemoryLayoutItem*> (&notes->getItem()), o->getData(), 2));
    module->getScriptEngine()->registerNativeObject ("element", element);

    // The first write must land in notes[2] although no member is called "anything". The second
    // must change nothing; the loop below would notice if it had gone to notes[0].
    run ("element.anything = 9; whole.x = 4;");
    EXPECT_EQ ((int) eval ("o.notes[2]"), 9);

    for (const auto* unchanged : { "o.notes[0]", "o.notes[1]", "o.notes[3]" })
        EXPECT_EQ ((int) eval (unchanged), 0) << unchanged;
}

TEST_F (FixObjects, JSONTextOfObjectsAndStacks)
{
    auto* g = new fixobj::Factory (module.get(), juce::JSON::parse ("{\"x\": 1, \"y\": 0.5}"));
    // Takes a counted reference to the factory, which so far is known only by the raw pointer g.
    // It keeps g valid to the end of the test.
    const juce::var keep (g);
    const auto o = g->create();

    EXPECT_EQ (ObjectWithJSONConverter::toJSONString (o), "{ \"x\": 1, \"y\": 0.5 } ");

    auto* obj = dynamic_cast<fixobj::ObjectReference*> (o.getObject());
    // Writes an integer to a float member. The member keeps its type, which is why the text then
    // reads 2.0 and not 2.
    obj->assignDotProperty ("y", 2);
    EXPECT_EQ (ObjectWithJSONConverter::toJSONString (o), "{ \"x\": 1, \"y\": 2.0 } ");

    const auto stack = g->createStack (4);
    auto* s = dynamic_cast<fixobj::Stack*> (stack.getObject());
    // The text lists used elements only: a capacity of four with nothing inserted gives an empty
    // list.
    EXPECT_EQ (ObjectWithJSONConverter::toJSONString (stack), "[ ] ");
    EXPECT_TRUE (s->insert (o));
    EXPECT_EQ (ObjectWithJSONConverter::toJSONString (stack), "[ { \"x\": 1, \"y\": 2.0 } ] ");
}

TEST_F (FixObjects, RangeCallsReadTheRecordAsFloats)
{
    // The temporary var is gone after this line, so the raw pointer relies on the factory still
    // holding the object.
    auto* o = dynamic_cast<fixobj::ObjectReference*> (eval ("F.create()").getObject());
    ASSERT_NE (o, nullptr);

    // The hash is of the member names with their type numbers.
    juce::uint32 h = 0;

    // Rebuilds the hash character by character, wrapping at 32 bits. 'x' is 120 and '0' is 48, so
    // after two characters h is 120 * 31 + 48 = 3768. The type numbers in the text are 0 for
    // integer, 1 for boolean and 2 for float; element counts do not enter.
    for (auto c : juce::String ("x0y2on1notes0"))
        h = h * 31u + (juce::uint32) c;

    EXPECT_EQ (o->getLayoutHash(), h);
    EXPECT_EQ (o->getLayoutDataSize(), 28u);

    // Not one of the known range layouts: the error shows the object.
    EXPECT_THROW (builtins::ValueRangeReader::fromVar (juce::var (o)), juce::String);

    // Calls again to read the message. This block alone would pass if nothing were thrown, so the
    // expectation above is needed as well.
    try
    {
        builtins::ValueRangeReader::fromVar (juce::var (o));
    }
    catch (const juce::String& e)
    {
        // The boolean prints as 1, and the four-element member as a single number rather than a
        // list.
        EXPECT_EQ (e, "unknown type layout { \"x\": 1, \"y\": 2.5, \"on\": 1, \"notes\": 0 } ");
    }
}

TEST_F (FixObjects, ElementEntriesOfTheDebuggerReadVoidOnceTheirOwnerIsGone)
{
    run ("var arr = F.createArray(3); arr[1].x = 7; var o = F.create(); o.notes[2] = 9;");
    auto* array = dynamic_cast<fixobj::Array*> (eval ("arr").getObject());
    auto* object = dynamic_cast<fixobj::ObjectReference*> (eval ("o").getObject());
    ASSERT_NE (array, nullptr);
    ASSERT_NE (object, nullptr);

    struct Case
    {
        const char* owner;
        DebugInformationBase::Ptr entry;
        std::function<bool (const juce::var&)> isTheElement;
    };

    // The entries are taken while their owners are alive. Holding them must not keep the owners
    // alive, or the reads at the end would still give values.
    const Case cases[] = {
        { "array", array->getChildElement (1),
          [] (const juce::var& v)
          {
              auto* e = dynamic_cast<fixobj::ObjectReference*> (v.getObject());
              return e != nullptr && (int) e->getDotProperty ("x") == 7;
          } },
        { "member", object->getMember ("notes")->getChildElement (2),
          [] (const juce::var& v) { return (int) v == 9; } },
    };

    // Proves first that each entry reads its element, 7 or 9. Without this, an entry that never
    // worked would pass the void check below.
    for (const auto& c : cases)
    {
        ASSERT_NE (c.entry, nullptr) << c.owner;
        EXPECT_TRUE (c.isTheElement (c.entry->getVariantCopy())) << c.owner;
    }

    // The engine goes, and with it the factory that held the array and the object.
    module = nullptr;

    // From here on only the entries may be used; the raw pointers array and object no longer have
    // an owner.
    for (const auto& c : cases)
    {
        auto* entry = dynamic_cast<LambdaValueInformation*> (c.entry.get());
        ASSERT_NE (entry, nullptr) << c.owner;
        EXPECT_TRUE (entry->getValue().isVoid()) << c.owner;
    }
}

// A member name puts that member's number comparison in force, two to four names the comparison
// by those members in order; both reach the arrays made before.
TEST_F (FixObjects, MemberNamesChooseTheNumberOrTheMultiKeyComparison)
{
    using O = fixobj::ObjectReference;
    // Created before any comparison is set, so the loop can check that a change in the factory
    // reaches existing arrays.
    run ("var arr = F.createArray(2);");
    auto* factory = dynamic_cast<fixobj::Factory*> (eval ("F").getObject());
    auto* arr = dynamic_cast<fixobj::Array*> (eval ("arr").getObject());
    ASSERT_NE (factory, nullptr);
    ASSERT_NE (arr, nullptr);

    // target returns a pointer only if the function holds exactly the named comparator type, so
    // each lambda identifies the comparison in force. The second template argument is true for
    // notes, the member with several elements. The order of the rows matters: the last one expects
    // the four-key comparison left by the row before it.
    const struct
    {
        const char* setting;
        std::function<bool (const fixobj::CompareFunction&)> isInForce;
    } cases[] = {
        { "\"x\"",
          [] (const fixobj::CompareFunction& f) { return f.target<O::NumberComparator<int, false>>() != nullptr; } },
        { "\"y\"",
          [] (const fixobj::CompareFunction& f) { return f.target<O::NumberComparator<float, false>>() != nullptr; } },
        { "\"on\"",
          [] (const fixobj::CompareFunction& f) { return f.target<O::NumberComparator<bool, false>>() != nullptr; } },
        { "\"notes\"",
          [] (const fixobj::CompareFunction& f) { return f.target<O::NumberComparator<int, true>>() != nullptr; } },
        { "\"y,x\"", [] (const fixobj::CompareFunction& f) { return f.target<O::MultiComparator<2>>() != nullptr; } },
        { "\"x,y,on,notes\"",
          [] (const fixobj::CompareFunction& f) { return f.target<O::MultiComparator<4>>() != nullptr; } },
        { "\"x,nothing\"", [] (const fixobj::CompareFunction& f)
          { return f.target<O::MultiComparator<4>>() != nullptr; } }, // one key: unchanged
    };

    for (const auto& c : cases)
    {
        run (juce::String ("F.setCompareFunction(") + c.setting + ");");
        EXPECT_TRUE (c.isInForce (factory->getCompareFunction())) << c.setting;
        EXPECT_TRUE (c.isInForce (arr->getCompareFunction())) << c.setting;
    }

    // Both records have y = 2.0, so the first key ties and the second moves x = 3 ahead of x = 9.
    run ("arr[0].y = 2.0; arr[0].x = 9; arr[1].y = 2.0; arr[1].x = 3; F.setCompareFunction(\"y,x\"); arr.sort();");
    EXPECT_EQ ((int) eval ("arr[0].x"), 3) << "equal y: x decides";
}

TEST_F (FixObjects, ObjectsOutliveTheirFactoryWithoutDanglingComparisons)
{
    // Only element 1 gets x = 5; the others keep the prototype's 1. The search below can therefore
    // match in one place only.
    run ("var arr = F.createArray(3); arr[1].x = 5; var probe = F.create(); probe.x = 5;");
    run ("F.setCompareFunction(\"x\");");
    EXPECT_EQ ((int) eval ("arr.indexOf(probe)"), 1);

    // The factory is only reachable through the constant; the array keeps the layout and the
    // comparison without it.
    auto arr = eval ("arr");
    // The local var holds the array from here on, so it survives the engine.
    module = nullptr;
    auto* a = dynamic_cast<fixobj::Array*> (arr.getObject());
    ASSERT_NE (a, nullptr);
    EXPECT_EQ (a->getElement (1)->getDotProperty ("x").toString(), "5");
    // Sorting calls the comparison that the destroyed factory set. In ascending order, x goes from
    // 1, 5, 1 to 1, 1, 5, which puts the 5 at index 2.
    a->sort();
    EXPECT_EQ ((int) a->getElement (2)->getDotProperty ("x"), 5);
}

TEST_F (FixObjects, InsertRefusesAnEqualElementAndAFullStackOverwritesItsTopRecord)
{
    // The items get x = 10 to 14. The object same equals items[1] by x but has y = 9.5 instead of
    // 2.5, so a later read of y tells which of the two was stored.
    run ("F.setCompareFunction(\"x\");\n"
         "var st = F.createStack(4);\n"
         "var items = []; for (i = 0; i < 5; i++) { items.push(F.create()); items[i].x = 10 + i; }\n"
         "var same = F.create(); same.x = 11; same.y = 9.5;\n"
         "var tiny = F.createStack(1);");

    // The rows run in order on the same two stacks, and each expected size depends on the inserts
    // before it.
    const struct
    {
        const char* call;
        bool inserted;
        int size;
    } cases[] = {
        { "st.insert(items[0])", true, 1 },   { "st.insert(items[1])", true, 2 },
        { "st.insert(same)", false, 2 },                                            // equal by x
        { "st.insert(items[2])", true, 3 },                                         // a stack of four counts three
        { "st.insert(items[3])", true, 3 },   { "st.insert(items[4])", true, 3 },   // the top record, overwritten
        { "st.insert(items[1])", false, 3 },  { "st.insert(5)", false, 3 },         // equal; no object
        { "tiny.insert(items[0])", true, 0 }, { "tiny.insert(items[1])", true, 0 }, // one record, never counted
    };

    for (const auto& c : cases)
    {
        const juce::String call (c.call);
        EXPECT_EQ ((bool) eval (call), c.inserted) << call;
        // Takes the stack's name from the text before the first dot, so "st.insert(items[0])"
        // leads to "st.size()". The call itself must be evaluated only once per row, since it
        // changes the stack.
        EXPECT_EQ ((int) eval (call.upToFirstOccurrenceOf (".", false, false) + ".size()"), c.size) << call;
    }

    // Record 3 can be read although size() is 3: items[3] was written there first, then items[4]
    // with x = 14 replaced it.
    EXPECT_EQ ((int) eval ("st[3].x"), 14) << "the last insert into the full stack";
    EXPECT_EQ ((int) eval ("tiny[0].x"), 11);
    EXPECT_DOUBLE_EQ ((double) eval ("st[st.indexOf(items[1])].y"), 2.5) << "the refused equal one wrote nothing";

    // set fills a stack of one record, which a later insert does not empty again.
    run ("var one = F.createStack(1); one.set(items[0]);");
    // Returns true although the record keeps x = 10 and the count stays at 1, so a true result
    // does not prove that the object was stored.
    EXPECT_TRUE ((bool) eval ("one.insert(items[1])"));
    EXPECT_EQ ((int) eval ("one.size()"), 1);
    EXPECT_EQ ((int) eval ("one[0].x"), 10);

    // set overwrites the equal element, and a non-object raises no count.
    run ("st.set(same); st.removeElement(0); st.set(5);");
    // Looked up by indexOf because the removal may have shifted the element. The count falls from
    // 3 to 2 through the removal, and the set with a number leaves it there.
    EXPECT_DOUBLE_EQ ((double) eval ("st[st.indexOf(same)].y"), 9.5);
    EXPECT_EQ ((int) eval ("st.size()"), 2);

    // set, as insert, counts at most capacity - 1 records: a stack of four takes three, and a
    // fourth or fifth new element changes nothing.
    run ("var bySet = F.createStack(4);");

    for (int i = 0; i < 5; ++i)
    {
        run ("bySet.set(items[" + juce::String (i) + "]);");
        // The expected sizes are 1, 2, 3, 3, 3.
        EXPECT_EQ ((int) eval ("bySet.size()"), juce::jmin (i + 1, 3)) << i;
    }

    // Differs from insert, which writes the record beyond the counted ones: there st[3] held 14,
    // here it still holds the prototype's 1.
    EXPECT_EQ ((int) eval ("bySet[3].x"), 1) << "the free record keeps its default";
    EXPECT_EQ ((int) eval ("bySet.indexOf(items[3])"), -1);
}

// 3e7 records once ran out of memory in the host, and 1e9 gave an array of that length without
// records.
TEST_F (FixObjects, ArraysAndStacksBeyondTheLimitFailTheScript)
{
    // The messages follow the factory's constants, but the cases do not. If a limit changes, 3e7
    // elements must still exceed it and the sizes at the end of the test must still fit.
    const auto elements = juce::String (fixobj::Factory::maxArrayElements);
    const auto bytes = juce::String ((juce::uint64) fixobj::Factory::maxArrayBytes);

    // Records of 4,000 bytes: 100,000 of them fit below the element limit but not the byte limit.
    run ("var wideRecord = []; for (i = 0; i < 1000; i++) wideRecord.push(0);\n"
         "const var W = Engine.createFixObjectFactory({ wide: wideRecord });");

    // In the last case a record has 1000 integers of four bytes, so 100000 records need 400000000
    // bytes.
    const std::pair<const char*, juce::String> cases[] = {
        { "F.createArray(3e7)", "createArray: 30000000 elements are more than the limit of " + elements },
        { "F.createArray(1e9)", "createArray: 1000000000 elements are more than the limit of " + elements },
        { "F.createStack(1e9)", "createStack: 1000000000 elements are more than the limit of " + elements },
        { "W.createArray(100000)",
          "createArray: 100000 elements take 400000000 bytes, more than the limit of " + bytes },
    };

    for (const auto& [call, message] : cases)
    {
        // Calls execute directly because run would report the expected script error as a failure.
        const auto r = module->getScriptEngine()->execute (juce::String ("var big = ") + call + ";");
        // Also catches a call that wrongly succeeds, since its empty error message cannot contain
        // the text.
        EXPECT_TRUE (r.getErrorMessage().contains (message)) << call << ": " << r.getErrorMessage();
    }

    // The factories must still work after the refused calls, and a negative count gives an empty
    // array instead of an error.
    EXPECT_EQ ((int) eval ("F.createArray(1000).length"), 1000);
    EXPECT_EQ ((int) eval ("F.createArray(-5).length"), 0);
    EXPECT_EQ ((int) eval ("W.createArray(1000).length"), 1000);
}

TEST_F (FixObjects, StackViewerShowsUsedRowsAndLightsChanges)
{
    // Fills three of 40 records: notes 60, 61, 62 with velocities 0, 0.25, 0.5.
    run ("var g = Engine.createFixObjectFactory({ note: 60, velocity: 0.5, held: 0 });\n"
         "var s = g.createStack(40);\n"
         "for (i = 0; i < 3; i++) { var e = g.create(); e.note = 60 + i; e.velocity = i * 0.25; s.insert(e); }");

    auto* s = dynamic_cast<fixobj::Stack*> (eval ("s").getObject());
    ASSERT_NE (s, nullptr);

    // The caller owns the returned component, so it goes into a unique_ptr before the cast.
    std::unique_ptr<juce::Component> c (s->createDebugPopupComponent (nullptr));
    auto* viewer = dynamic_cast<fixobj::Stack::Viewer*> (c.get());
    ASSERT_NE (viewer, nullptr);
    EXPECT_EQ (viewer->getName(), "FixObjectStack Viewer");
    EXPECT_EQ (viewer->getWidth(), 332);
    EXPECT_EQ (viewer->getHeight(), 384);

    // Called by hand in place of the timer, so that each call is exactly one refresh and the fade
    // levels below are predictable.
    viewer->timerCallback();
    EXPECT_TRUE (viewer->getRow (2)->active);
    EXPECT_FALSE (viewer->getRow (3)->active);
    EXPECT_EQ ((int) viewer->getRow (2)->values[0], 62);
    EXPECT_FLOAT_EQ (viewer->getRow (1)->flash[0], 1.0f);

    viewer->timerCallback();
    // Each refresh without a change lowers the highlight by 0.05.
    EXPECT_FLOAT_EQ (viewer->getRow (1)->flash[0], 0.95f);

    run ("s[1].note = 90;");
    viewer->timerCallback();
    EXPECT_FLOAT_EQ (viewer->getRow (1)->flash[0], 1.0f);
    // The highlight is kept per value. Changing the note relights column 0 only, while the
    // velocity in column 1 fades on from 1.0 over 0.95 to 0.9.
    EXPECT_FLOAT_EQ (viewer->getRow (1)->flash[1], 0.9f);

    // Renders the state left by the three refreshes above, so adding or removing one can change
    // the picture that is compared.
    auto img = vezu::test::renderComponent (*viewer, juce::Colour (0xff202020), juce::Image::ARGB, false);

    expectMatchesReference (img, juce::File (VEZU_TEST_DATA_DIR).getChildFile ("fixobj"), "stack-viewer", 0.01, 24, 1);
}

} // namespace
} // namespace vezu::test
