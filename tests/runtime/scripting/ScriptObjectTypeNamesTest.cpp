// Every script object class takes its type name from the one table.

#include "runtime/scripting/DebugableObjectBase.h"
#include "runtime/scripting/ScriptObjectTypeNames.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

namespace vezu
{
namespace
{
// The smallest class that takes its name through the macro. It has no members of its own, so both
// the static name and the virtual one checked below come from that single line.
struct ChildSynthLike : public DebugableObjectBase
{
    VEZU_SCRIPT_OBJECT_TYPE (ScriptingSynth)
};

TEST (ScriptObjectTypeNames, TheTableGivesEachClassItsName)
{
    // The first text is the entry in the table, the second the name that objects of that class
    // report. They often differ, so changing an entry's second text changes what the object
    // reports.
    const std::pair<const char*, const char*> expected[] = {
        { "MidiList", "MidiList" },
        { "ScriptFile", "File" },
        { "ScriptRingBuffer", "DisplayBuffer" },
        { "ScriptTableData", "Table" },
        { "ScriptingSamplerSound", "Sample" },
        { "FilterModeObject", "FilterModes" },
        { "ScriptingSynth", "ChildSynth" },
        { "Synth", "Synth" },
        { "ScriptingModulator", "Modulator" },
        { "ModulatorApi", "Modulator" },
        { "SVGObject", "SVG" },
        { "PathObject", "Path" },
        { "MarkdownObject", "MarkdownRenderer" },
        { "ScriptExpansionReference", "Expansion" },
        { "Console", "Console" },
        { "ChildReference", "ContainerChild" },
        { "ModifierObject", "Modifiers" },
    };

    const auto& all = ScriptObjectTypeNames::getAll();

    for (const auto& [entry, name] : expected)
    {
        // Making a juce::String of the entry compares the characters. Two plain character pointers
        // would be compared by address.
        const auto found =
            std::find_if (all.begin(), all.end(), [e = juce::String (entry)] (const auto& p) { return e == p.first; });
        // The iterator is dereferenced next, so a missing entry has to end the test here.
        ASSERT_NE (found, all.end()) << entry;
        EXPECT_STREQ (found->second, name) << entry;
    }

    // Only the modulator reference and the modulator namespace share a name.
    std::multiset<juce::String> names;

    // A multiset keeps duplicates, so its count shows a name given to two entries by mistake.
    for (const auto& p : all)
        names.insert (p.second);

    for (const auto& n : names)
        EXPECT_EQ (names.count (n), n == "Modulator" ? 2u : 1u) << n;

    EXPECT_EQ (ScriptObjectTypeNames::ScriptingSynth().toString(), "ChildSynth");
    EXPECT_EQ (ChildSynthLike::getScriptObjectName().toString(), "ChildSynth");
    EXPECT_EQ (ChildSynthLike().getObjectTypeName().toString(), "ChildSynth");
}

// The accessor returns a reference, so equal addresses prove that both threads got the same
// object, while equal text alone would also hold for two separate identifiers.
TEST (ScriptObjectTypeNames, FirstUsesOnTwoThreadsGiveOneIdentifier)
{
    const juce::Identifier* a = nullptr;
    const juce::Identifier* b = nullptr;
    std::thread t1 ([&] { a = &ScriptObjectTypeNames::ScriptTableListModel(); });
    std::thread t2 ([&] { b = &ScriptObjectTypeNames::ScriptTableListModel(); });
    t1.join();
    t2.join();

    EXPECT_EQ (a, b);
    EXPECT_EQ (*a, juce::Identifier ("TableModel"));
}
} // namespace
} // namespace vezu
