// A call's scope object counts its names, so that look-ups may skip scopes that cannot hold one.

#include "runtime/text/ObjectWithJSONConverter.h"
#include "scripting/interpreter/Scope.h"
#include "scripting/interpreter/ScopeObject.h"

#include <gtest/gtest.h>

#include <functional>

namespace vezu
{

// The counts belong to the names, not to one scope or test, and the next tests use the same two
// names. Each scope made here must therefore be gone before a test ends, or the zero expected at
// the start of another would not hold.
TEST (ScopeObject, CountsEachNameOncePerObjectWhileItHoldsIt)
{
    const juce::Identifier a ("scopeObjectTestA"), b ("scopeObjectTestB");
    auto* countA = ScopeNameCounts::get (a);
    auto* countB = ScopeNameCounts::get (b);
    ASSERT_NE (countA, nullptr);
    ASSERT_NE (countB, nullptr);
    EXPECT_EQ (countA, ScopeNameCounts::find (a));
    EXPECT_TRUE (ScopeNameCounts::noScopeHolds (countA));

    {
        // The two scopes live in an inner block so that their destruction can be observed through
        // the counters afterwards.
        ScopeObject::Ptr first (new ScopeObject()), second (new ScopeObject());
        first->setProperty (a, 1);
        first->setProperty (a, 2); // a replaced value is no second holder
        second->setProperty (a, 3);
        second->setProperty (b, 4);
        // Two objects hold the name although it was set three times: first adds one, its second
        // set adds nothing, second adds one.
        EXPECT_EQ (countA->load(), 2);
        EXPECT_EQ (countB->load(), 1);
        EXPECT_FALSE (ScopeNameCounts::noScopeHolds (countA));

        // The name added last goes first, so b drops from 1 to 0. The removal by name that follows
        // finds nothing and must not count down again, which would leave -1.
        second->removeLast(); // b
        second->removeProperty (b);
        EXPECT_EQ (countB->load(), 0);
        EXPECT_EQ (second->getProperty (a), juce::var (3));

        first->removeProperty (a);
        EXPECT_EQ (countA->load(), 1);
    } // second dies holding a

    // Here the destructor does the counting down: nobody removed the name from second, yet its
    // share must go, taking the count from 1 to 0.
    EXPECT_EQ (countA->load(), 0);
    EXPECT_TRUE (ScopeNameCounts::noScopeHolds (countA));
}

TEST (ScopeObject, RemovingTheLastNameLetsItsValueGoAndKeepsTheOthers)
{
    const juce::Identifier a ("scopeObjectTestA"), b ("scopeObjectTestB"), local ("scopeObjectTestLocal");
    ScopeObject::Ptr scope (new ScopeObject());
    scope->setProperty (a, 1);
    scope->setProperty (b, "two");

    // A call's local comes and goes many times over the same storage.
    for (int i = 0; i < 1000; ++i)
    {
        juce::DynamicObject::Ptr held (new juce::DynamicObject());
        scope->setProperty (local, juce::var (held.get()));
        // One reference is the local pointer's, the other belongs to the var inside the scope. A
        // count of 2 shows that the scope really holds the object before it is removed.
        ASSERT_EQ (held->getReferenceCount(), 2);

        scope->removeLast();
        // The value must be released at the removal itself, not when the slot is next written or
        // the scope dies, otherwise a script object would outlive the call that made it.
        ASSERT_EQ (held->getReferenceCount(), 1);
        ASSERT_EQ (scope->getProperties().size(), 2);
        ASSERT_FALSE (scope->hasProperty (local));
    }

    EXPECT_EQ (scope->getProperty (a), juce::var (1));
    EXPECT_EQ (scope->getProperty (b), juce::var ("two"));
    // A thousand additions and removals have to cancel out exactly; one missed decrement would
    // keep look-ups visiting scopes for this name.
    EXPECT_TRUE (ScopeNameCounts::noScopeHolds (ScopeNameCounts::find (local)));

    scope->removeLast();
    scope->removeLast();
    scope->removeLast(); // nothing left: no effect
    EXPECT_EQ (scope->getProperties().size(), 0);
    // An emptied set has to accept names again, including one it held before.
    scope->setProperty (b, 3);
    EXPECT_EQ (scope->getProperty (b), juce::var (3));
}

TEST (ScopeObject, PropertyCountFollowsTheSetThroughEveryChange)
{
    const juce::Identifier a ("scopeObjectTestA"), b ("scopeObjectTestB"), local ("scopeObjectTestLocal");
    ScopeObject::Ptr scope (new ScopeObject());

    // Each step, then the count the set must have after it; the storage grows, is kept by
    // removeLast and is given back by the framework's own removals.
    const struct
    {
        const char* step;
        std::function<void()> run;
        // The steps share one scope and build on each other, so expected is a running total and a
        // row cannot be moved or dropped without recalculating those after it.
        int expected;
    } steps[] = {
        { "empty", [] {}, 0 },
        { "first name", [&] { scope->setProperty (a, 1); }, 1 },
        { "replaced value", [&] { scope->setProperty (a, "one"); }, 1 },
        { "second name", [&] { scope->setProperty (b, 2); }, 2 },
        { "many locals",
          [&]
          {
              // Forty new names on top of a and b give 42, enough to make the storage grow several
              // times.
              for (int i = 0; i < 40; ++i)
                  scope->setProperty (juce::Identifier ("scopeObjectTestMany" + juce::String (i)), i);
          },
          42 },
        { "last removed", [&] { scope->removeLast(); }, 41 },
        { "local added", [&] { scope->setProperty (local, 3); }, 42 },
        { "removed by name", [&] { scope->removeProperty (a); }, 41 },
        { "all but one removed",
          [&]
          {
              while (scope->getProperties().size() > 1)
                  scope->removeLast();
          },
          1 },
        { "cleared", [&] { scope->getProperties().clear(); }, 0 },
    };

    for (const auto& s : steps)
    {
        s.run();
        EXPECT_EQ (numProperties (scope->getProperties()), s.expected) << s.step;
        // The table checks the count against worked numbers, this line against the framework's own
        // size, so a wrong table entry and a wrong count can be told apart.
        EXPECT_EQ (numProperties (scope->getProperties()), scope->getProperties().size()) << s.step;
    }
}

TEST (ScopeObject, WritesJsonAsAPlainObject)
{
    ScopeObject::Ptr o (new ScopeObject());
    o->setProperty ("x", 1);
    juce::DynamicObject::Ptr plain (new juce::DynamicObject());
    plain->setProperty ("x", 1);

    juce::MemoryOutputStream ours, expected;
    o->writeAsJSON (ours, 0, true, 15);
    // The expected text comes from the converter, given a plain object with the same property and
    // the same arguments, so the test follows the converter's format instead of fixing one.
    ObjectWithJSONConverter::writeJSON (expected, juce::var (plain.get()), 0, true, 15);
    EXPECT_EQ (ours.toString(), expected.toString());
}

} // namespace vezu
