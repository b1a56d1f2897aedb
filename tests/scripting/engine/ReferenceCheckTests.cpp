// The cyclic-reference check over values and over an engine's global scope.

#include "scripting/engine/ReferenceCheck.h"
#include "scripting/interpreter/SyntaxTreeNodes.h"

#include <gtest/gtest.h>

namespace vezu::test
{
namespace
{
using RootObject = VezuJavascriptEngine::RootObject;

// A juce::var counts references to its object, so copies of the returned var share one object. The
// cases below rely on that to build cycles.
juce::var makeObject()
{
    return juce::var (new juce::DynamicObject());
}

TEST (ReferenceCheck, FindsObjectsAndArraysThatReachThemselves)
{
    // The value comes from a function, so each one is built inside the loop right before its
    // check, and cycle says what the walk must answer.
    struct Case
    {
        const char* name;
        std::function<juce::var()> build;
        bool cycle;
    };

    const Case cases[] = {
        { "object holding itself",
          []
          {
              auto o = makeObject();
              // The property receives another reference to o itself, so its count cannot fall to
              // zero until the properties are cleared.
              o.getDynamicObject()->setProperty ("self", o);
              return o;
          },
          true },
        { "array holding itself",
          []
          {
              juce::var a (juce::Array<juce::var>{});
              // A var copies an array by reference, so the array's first element is the array
              // itself. The number appended afterwards is a plain neighbour of the looping
              // element.
              a.append (a);
              a.append (1);
              return a;
          },
          true },
        { "two objects referring to each other",
          []
          {
              auto a = makeObject(), b = makeObject();
              a.getDynamicObject()->setProperty ("b", b);
              b.getDynamicObject()->setProperty ("a", a);
              return a;
          },
          true },
        { "one object held twice",
          []
          {
              // Both x and y lead to the same object, but no path leads back to o. A walk that
              // took every second visit for a cycle would fail here. The inner object gives shared
              // something to be walked for.
              auto shared = makeObject();
              shared.getDynamicObject()->setProperty ("inner", makeObject());
              auto o = makeObject();
              o.getDynamicObject()->setProperty ("x", shared);
              o.getDynamicObject()->setProperty ("y", shared);
              return o;
          },
          false },
        { "plain value", [] { return juce::var (5); }, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto value = c.build();
        ReferenceCheckState state;
        const auto ok = state.checkValue (value, "v");

        EXPECT_EQ (ok, !c.cycle);
        // The name given to checkValue opens the reported path. Without a cycle the text must not
        // start that way, so both sides of the comparison are false.
        EXPECT_EQ (state.cycleText.startsWith ("Reference: v"), c.cycle) << state.cycleText;
        EXPECT_FALSE (state.overflow);

        // Break the cycles the case built, so the test leaks nothing.
        if (auto* o = value.getDynamicObject())
            for (const auto& p : o->getProperties())
                if (auto* inner = p.value.getDynamicObject())
                    inner->clear();

        if (auto* o = value.getDynamicObject())
            o->clear();

        // An array value is no DynamicObject, so the two steps above pass it by. Emptying it drops
        // the reference it holds to itself.
        if (auto* a = value.getArray())
            a->clear();
    }
}

TEST (ReferenceCheck, WalksTwoHundredLevelsAndRefusesTheNext)
{
    // The two cases sit on both sides of the depth limit. With 200 levels there are 201 objects in
    // the chain, and all but the last hold an object, which gives 200 to walk. With 201 levels
    // there is one too many.
    for (const auto& [levels, expectOk] : { std::pair{ 200, true }, { 201, false } })
    {
        auto top = makeObject();
        // This is a second handle to the same object, so the first pass of the loop adds its child
        // to top. After that, current moves down the chain.
        auto current = top;

        for (int i = 0; i < levels; ++i)
        {
            auto child = makeObject();
            current.getDynamicObject()->setProperty ("c", child);
            current = child;
        }

        current.getDynamicObject()->setProperty ("leaf", 1); // the last object holds no object: it is not walked

        ReferenceCheckState state;
        EXPECT_EQ (state.checkValue (top, "top"), expectOk) << levels;
        EXPECT_EQ (state.overflow, !expectOk);
        // Too deep a chain also returns false, but it is told apart from a cycle by overflow being
        // set while the text stays empty.
        EXPECT_TRUE (state.cycleText.isEmpty());
    }
}

TEST (ReferenceCheck, NamesARootVariableThatRefersToItself)
{
    VezuJavascriptEngine engine;
    ASSERT_TRUE (engine.execute ("var data = {};\ndata.me = data;\nconst var fine = [1, 2];\n", true).wasOk());

    ReferenceCheckState state;
    juce::StringArray statusTexts;
    state.statusText = [&] (const juce::String& t) { statusTexts.add (t); };

    EXPECT_FALSE (CyclicReferenceCheck::collectRoot (*engine.getRootObject(), state));
    // The left side is the variable and the right side a longer path that arrives at the same
    // object: data.me is data, and so is data.me.me. The array fine must not appear.
    EXPECT_EQ (state.cycleText, "Reference: data -> data.me.me");
    EXPECT_EQ (statusTexts[0], "Checking root variables");

    // Clearing the properties breaks the loop. It frees the object later and also gives the second
    // walk a root without cycles, checked with a new state so that no earlier text remains.
    engine.getRootObject()->getProperty ("data").getDynamicObject()->clear();

    ReferenceCheckState second;
    EXPECT_TRUE (CyclicReferenceCheck::collectRoot (*engine.getRootObject(), second));
    EXPECT_TRUE (second.cycleText.isEmpty());
}

TEST (ReferenceCheck, TheRootTheSpecialDataAndEachNamespaceCollectTheirOwnReferences)
{
    VezuJavascriptEngine engine;
    ASSERT_TRUE (
        engine.execute ("namespace A { const var a = {}; }\nnamespace B { const var b = [1]; }\nvar x = 1;\n", true)
            .wasOk());

    auto& root = *engine.getRootObject();
    auto& data = root.getSpecialData();
    ASSERT_EQ (data.namespaces.size(), 2);

    // Starting at a value no walk would report shows that the 0.5 expected below was really
    // written. Namespace A starts at 0 of 2 and B at 1 of 2.
    double progress = -1.0;
    juce::StringArray statusTexts;
    ReferenceCheckState state;
    state.progress = &progress;
    state.statusText = [&] (const juce::String& t) { statusTexts.add (t); };

    VezuJavascriptEngine::CyclicReferenceCheckBase& checked = root;
    // This test starts at collectReferences instead of collectRoot, and makes the preparing call
    // itself beforehand.
    data.prepareReferenceCheck();
    EXPECT_TRUE (checked.collectReferences (state, {})) << state.cycleText;
    // Joining the texts checks their number and order at once: root variables first, then the
    // special data's own namespace, then A and B as declared.
    EXPECT_EQ (statusTexts.joinIntoString ("|"), "Checking root variables|Checking root namespace|Checking namespace "
                                                 "rootNamespace|Checking namespace A|Checking namespace B");
    EXPECT_DOUBLE_EQ (progress, 0.5) << "the last of two namespaces starts at half way";

    // A namespace walks its own constants under its own name.
    auto* a = data.findNamespace ("A");
    ASSERT_NE (a, nullptr);
    // The copied var still refers to the constant's object, so the property set through it below
    // creates the cycle inside namespace A.
    auto looped = a->constObjects["a"];
    ASSERT_NE (looped.getDynamicObject(), nullptr);
    looped.getDynamicObject()->setProperty ("self", looped);

    ReferenceCheckState inner;
    // The second argument becomes the prefix of the reported path, hence A.a and not just a.
    EXPECT_FALSE (a->collectReferences (inner, "A"));
    EXPECT_EQ (inner.cycleText, "Reference: A.a -> A.a.self.self");
    looped.getDynamicObject()->clear();
}

TEST (ReferenceCheck, AStopRequestEndsTheWalk)
{
    VezuJavascriptEngine engine;
    ASSERT_TRUE (engine.execute ("var a = {}; var b = {};", true).wasOk());

    ReferenceCheckState state;
    // The request is already there when the walk first asks. The result is false although neither
    // a nor b has a cycle, so a caller must read cycleText before calling a false result a cycle.
    state.stopRequested = [] { return true; };
    EXPECT_FALSE (CyclicReferenceCheck::collectRoot (*engine.getRootObject(), state));
    EXPECT_TRUE (state.cycleText.isEmpty());
}

TEST (ReferenceCheck, FindsACycleThroughTheStoredScopeOfAFunctionAndDropsItsThis)
{
    VezuJavascriptEngine engine;
    ASSERT_TRUE (engine.execute ("var holder = {};\nholder.f = function(a) { return a; };\n", true).wasOk());

    auto holder = engine.getRootObject()->getProperty ("holder");
    auto* f = RootObject::FunctionObject::fromVar (holder.getDynamicObject()->getProperty ("f"));
    ASSERT_NE (f, nullptr);

    // The scope is built by hand in place of one left by a call. It closes a ring: holder holds f,
    // f holds the scope, and the scope's "this" is holder again.
    juce::DynamicObject::Ptr scope (new juce::DynamicObject());
    scope->setProperty ("this", holder);
    scope->setProperty ("a", 1);
    f->setLastScope (scope);

    // Without a cycle the walk passes, and the scope loses its "this" (which held the holder).
    ReferenceCheckState first;
    EXPECT_TRUE (CyclicReferenceCheck::collectRoot (*engine.getRootObject(), first)) << first.cycleText;
    EXPECT_FALSE (scope->hasProperty ("this"));

    // The same reference under any other name is not dropped, so now the ring counts. The scope
    // itself adds no part to the path: kept follows directly after holder.f.
    scope->setProperty ("kept", holder);
    ReferenceCheckState second;
    EXPECT_FALSE (CyclicReferenceCheck::collectRoot (*engine.getRootObject(), second));
    EXPECT_EQ (second.cycleText, "Reference: holder -> holder.f.kept");

    // Both links are undone: the function lets go of the scope, and the scope lets go of holder.
    // The local pointer keeps the scope alive for the second step.
    f->setLastScope (nullptr);
    scope->clear();
}

TEST (ReferenceCheck, WalksTheLocalsOfAnInlineFunctionAndClearsThemAfterwards)
{
    VezuJavascriptEngine engine;
    ASSERT_TRUE (engine.execute ("inline function make() { local l = 0; return l; }\n", true).wasOk());

    auto& data = engine.getRootObject()->getSpecialData();
    ASSERT_EQ (data.inlineFunctions.size(), 1);
    auto* f = data.inlineFunctions[0].get();
    ASSERT_NE (f, nullptr);

    // What a call on this thread left in its local.
    auto looped = makeObject();
    looped.getDynamicObject()->setProperty ("self", looped);
    // The function is never called here; its local is set directly in the state that belongs to
    // this thread.
    f->getThreadState().locals.set ("l", looped);

    ReferenceCheckState state;
    EXPECT_FALSE (CyclicReferenceCheck::collectRoot (*engine.getRootObject(), state));
    EXPECT_EQ (state.cycleText, "Reference: make.l -> make.l.self.self");
    // The preparation is taken back even though the walk ended with a cycle.
    EXPECT_FALSE (f->isPreparedForReferenceCheck());
    // Clearing keeps the local's name and only makes its value void.
    ASSERT_TRUE (f->getThreadState().locals.contains ("l"));
    EXPECT_TRUE (f->getThreadState().locals["l"].isVoid());

    // The cleared local dropped one reference, but the object still holds itself, so its own
    // property has to go as well.
    looped.getDynamicObject()->clear();
}

} // namespace
} // namespace vezu::test
