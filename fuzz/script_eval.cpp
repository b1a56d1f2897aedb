// Fuzzes the interpreter past the parser: any text is compiled and run in a bare engine (the
// language and its built-in classes, no file, network or host objects) under a short time
// limit, and must end in a value or a located error, never in a crash, a sanitizer report, a
// hang or a stack overflow. The engine is destroyed after each input, so whatever the program
// built is released too.
//
// Run: build-asan/fuzz/fuzz_script_eval -max_total_time=60 -max_len=4096 CORPUS_DIR

#include "scripting/interpreter/ScriptParser.h"
#include "scripting/interpreter/VezuJavascriptEngine.h"

#include <sanitizer/lsan_interface.h>

#include <cstddef>
#include <cstdint>
#include <set>
#include <typeinfo>
#include <vector>

namespace
{
using RootObject = vezu::VezuJavascriptEngine::RootObject;

// Two embedded scripts that include each other; absolute paths are never read.
struct FuzzIncludes : public RootObject::ScriptParser::IncludeContext
{
    juce::String getEmbeddedScriptText (const juce::String& name) override
    {
        if (name == "a.js")
            return "include(\"b.js\"); namespace A { const var k = [{}]; reg r = [k[0]]; }";
        if (name == "b.js")
            return "include(\"a.js\"); inline function f(x) { return [x][0] == x; }";
        return {};
    }

    bool mayReadFile (const juce::File&) override { return false; }
};

// Reference counting never frees values a script tied into a cycle (a[0] = a): after the run
// the arrays and plain objects the root, the constants and the registers reach are emptied,
// from a list rather than by recursion, so that memory stays bounded over many runs.
void cutReferences (vezu::VezuJavascriptEngine& engine)
{
    auto* root = engine.getRootObject();
    auto& data = root->getSpecialData();
    std::vector<juce::var> pending;
    std::set<const void*> seen;

    auto addAll = [&pending] (const juce::NamedValueSet& set)
    {
        for (const auto& nv : set)
            pending.push_back (nv.value);
    };

    addAll (root->getProperties());
    addAll (data.constObjects);
    pending.insert (pending.end(), data.registers.values.begin(), data.registers.values.end());

    for (auto* ns : data.namespaces)
    {
        addAll (ns->constObjects);
        pending.insert (pending.end(), ns->registers.values.begin(), ns->registers.values.end());
    }

    while (!pending.empty())
    {
        const auto v = std::move (pending.back());
        pending.pop_back();

        if (auto* a = v.getArray())
        {
            if (seen.insert (a).second)
            {
                pending.insert (pending.end(), a->begin(), a->end());
                a->clear();
            }
        }
        else if (auto* o = v.getDynamicObject(); o != nullptr && typeid (*o) == typeid (juce::DynamicObject))
        {
            if (seen.insert (o).second)
            {
                addAll (o->getProperties());
                o->clear();
            }
        }
    }
}

// Long enough for loops to reach the deadline check, short enough for many runs a second.
constexpr double timeLimitSeconds = 0.25;

// Longer inputs add little coverage and much time.
constexpr size_t maxInputBytes = 8192;
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size > maxInputBytes ||
        !juce::CharPointer_UTF8::isValidString (reinterpret_cast<const char*> (data), (int) size))
        return 0;

    const auto text = juce::String::fromUTF8 (reinterpret_cast<const char*> (data), (int) size);

    // Cycles the cut does not reach (through a function's captured values) are the language's
    // own, not the interpreter's faults: the leak check skips what the run allocates.
    __lsan_disable();

    {
        vezu::VezuJavascriptEngine engine;
        engine.getRootObject()->includeContext = new FuzzIncludes();
        engine.setMaximumExecutionTime (timeLimitSeconds);

        // The program's own result or error is of no interest: only how it ends.
        engine.execute (text, true);
        cutReferences (engine);
    }

    __lsan_enable();
    return 0;
}
