// Values printed or written as JSON: cycles, depth and size are refused with the reason before
// the writer could recurse or grow without end; shared values are fine.

#include "scripting/engine/ReferenceCheck.h"

#include <gtest/gtest.h>

#include <set>

namespace vezu::test
{
namespace
{
// Each table row builds a script value, asks ReferenceCheckState why it cannot be written, and
// compares the answer with the row's text. The builders link containers through vars that share
// their contents, which is how a value comes to hold itself. The loop takes the reason while the
// value is whole, then empties the containers reachable from it, and judges the reason last.
juce::var writtenValueObject()
{
    return juce::var (new juce::DynamicObject());
}

juce::var writtenValueArray()
{
    return juce::var (juce::Array<juce::var>());
}

// Cycles keep their objects alive: they are cut once a case is done.
void cutReferences (const juce::var& v, std::set<const void*>& seen)
{
    if (auto* a = v.getArray())
    {
        // A container reached a second time, by sharing or through its own cycle, ends the walk
        // here.
        if (!seen.insert (a).second)
            return;
        // The copy holds the elements while the array is emptied; without it, clear() could free
        // containers the walk has yet to enter.
        const auto elements = *a;
        a->clear();
        for (const auto& e : elements)
            cutReferences (e, seen);
    }
    else if (auto* o = v.getDynamicObject())
    {
        if (!seen.insert (o).second)
            return;
        const auto properties = o->getProperties();
        o->clear();
        for (const auto& p : properties)
            cutReferences (p.value, seen);
    }
}

TEST (WrittenValues, CyclesDepthAndSizeAreNamedSharedValuesAreNot)
{
    struct Case
    {
        const char* name;
        std::function<juce::var()> build;
        const char* reason; // empty: writable
    };

    const Case cases[] = {
        { "plain values", [] { return juce::var (1); }, "" },
        { "object holding itself",
          []
          {
              auto o = writtenValueObject();
              o.getDynamicObject()->setProperty ("self", o);
              return o;
          },
          "Reference: v.self -> v" },
        { "array holding itself through an object",
          []
          {
              auto a = writtenValueArray();
              auto o = writtenValueObject();
              // Copies of an array var refer to one array, so o sees what is appended to a
              // afterwards. The 1 takes index 0 and o index 1, hence the path v[1].back.
              o.getDynamicObject()->setProperty ("back", a);
              a.append (1);
              a.append (o);
              return a;
          },
          "Reference: v[1].back -> v" },
        { "cycle below the top",
          []
          {
              // The loop closes on inner, so the reason must lead back to v.inner and not to the
              // root v.
              auto inner = writtenValueObject();
              inner.getDynamicObject()->setProperty ("me", inner);
              auto outer = writtenValueObject();
              outer.getDynamicObject()->setProperty ("inner", inner);
              return outer;
          },
          "Reference: v.inner.me -> v.inner" },
        { "one object twice",
          []
          {
              auto shared = writtenValueObject();
              auto a = writtenValueArray();
              a.append (shared);
              a.append (shared);
              return a;
          },
          "" },
        { "nested too deep",
          []
          {
              auto top = writtenValueArray();
              auto current = top;
              for (int i = 0; i < ReferenceCheckState::maxDepth + 5; ++i)
              {
                  auto next = writtenValueArray();
                  current.append (next);
                  // Moves down by sharing the array just appended, so the next round nests inside
                  // it while top still holds the whole chain.
                  current = next;
              }
              return top;
          },
          "nested deeper than" },
        { "shared so often the text would explode",
          []
          {
              // 2^25 paths through 25 levels of one shared pair.
              auto level = writtenValueObject();
              // Only 25 arrays and one object exist in memory, yet writing them out would repeat
              // the object 33,554,432 times.
              for (int i = 0; i < 25; ++i)
              {
                  auto pair = writtenValueArray();
                  pair.append (level);
                  pair.append (level);
                  level = pair;
              }
              return level;
          },
          "values to write" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto value = c.build();
        // "v" is the name given to the root, with which the paths in the expected reasons start.
        const auto reason = ReferenceCheckState::findUnwritableReference (value, "v");
        std::set<const void*> seen;
        cutReferences (value, seen);

        if (juce::String (c.reason).isEmpty())
            EXPECT_TRUE (reason.isEmpty()) << reason;
        else
            EXPECT_TRUE (reason.contains (c.reason)) << reason;
    }
}

} // namespace
} // namespace vezu::test
