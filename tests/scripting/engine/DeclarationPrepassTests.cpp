// What the declaration pre-pass registers before the main parse, through the engine's
// entry points and directly.

#include "scripting/interpreter/DeclarationPrepass.h"
#include "scripting/support/ScriptTestSupport.h"

#include <gtest/gtest.h>

namespace vezu::test
{
namespace
{
using Engine = VezuJavascriptEngine;
using R = Engine::RootObject;

struct Includes : public R::ScriptParser::IncludeContext
{
    juce::String getEmbeddedScriptText (const juce::String& name) override { return files[name]; }
    juce::StringPairArray files;
};

/** Runs only the pre-pass over code and describes what it registered: "ns:name=value ..." */
juce::String prepass (const juce::String& code, Includes* includes = nullptr)
{
    R::Ptr root (new R());
    auto& data = root->getSpecialData();
    R::ScriptParser parser (code, {}, includes);
    parser.rootData = &data;
    parser.currentNamespace = &data;

    try
    {
        R::DeclarationPrepass::preprocessCode (parser, code, {});
    }
    catch (const R::Error& e)
    {
        return "error: " + locatedErrorText (e);
    }

    juce::StringArray found;
    auto describe = [&found] (R::JavascriptNamespace& ns, const juce::String& nsName)
    {
        for (const auto& c : ns.constObjects)
            found.add (nsName + ":" + c.name.toString() + "=" + c.value.toString());

        for (int i = 0; i < ns.registers.getNumUsedRegisters(); ++i)
            found.add (nsName + ":reg " + ns.registers.names[(size_t) i].toString());

        for (auto* f : ns.inlineFunctions)
            found.add (nsName + ":inline " + f->name.toString());
    };

    describe (data, "root");

    for (auto* ns : data.namespaces)
        describe (*ns, ns->id.toString());

    return found.joinIntoString (" ");
}

TEST (DeclarationPrepass, RegistersDeclarationsBeforeTheMainParse)
{
    const std::pair<const char*, const char*> cases[] = {
        { "namespace A { const var x = 1; }", "A:x=undeclared" },
        { "const y = 2;", "root:y=undeclared" },
        { "function f() { const var z = 1; }", "root:z=undeclared" },
        { "reg r = 1; inline function g(a) { return a; }", "root:reg r root:inline g" },
        { "namespace N { reg q; inline function h() {} }", "N:reg q N:inline h" },
        { "extern { const var hidden = 1; } const var shown = 1;", "root:shown=undeclared" },
        { "namespace A { extern { } const var after = 1; }", "" },
        { "namespace A { const var x = 1; } namespace A { const var y = 2; reg r; inline function f() {} }",
          "A:x=undeclared A:y=undeclared A:reg r A:inline f" }, // one namespace, both blocks' declarations
        { "namespace A { namespace B { } const var y = 1; }",
          "error: Line 1, column 25: Nested namespaces are not allowed" },
        // An include without "(" is the main parse's to report; the pass goes on past it.
        { "include \"Lib.js\"; const var after = 1;", "root:after=undeclared" },
        { "include; reg r;", "root:reg r" },
        { "", "" },
    };

    for (const auto& [code, expected] : cases)
        EXPECT_EQ (prepass (code), expected) << code;
}

TEST (DeclarationPrepass, IncludedFilesStartAtTheirOwnDepth)
{
    // Reference-counted: the parser may hold it, so it lives on the heap.
    juce::ReferenceCountedObjectPtr<Includes> includes (new Includes());
    includes->files.set ("Lib.js", "namespace B { const var fromLib = 1; }");

    EXPECT_EQ (prepass ("{ include(\"Lib.js\"); }", includes.get()), "B:fromLib=undeclared");
}

TEST (DeclarationPrepass, RunsForInitialisationCodeOnly)
{
    for (const bool allowConst : { true, false })
    {
        Engine engine;
        engine.execute ("namespace Lib { const var value = 3; }", allowConst);
        auto* ns = engine.getRootObject()->getSpecialData().findNamespace ("Lib");

        if (allowConst)
            ASSERT_NE (ns, nullptr);
        else
            EXPECT_EQ (ns, nullptr);
    }
}

} // namespace
} // namespace vezu::test

namespace vezu::test
{
namespace
{

TEST (RemoveUnusedNamespaces, DropsTheBlocksNoLaterTokenNames)
{
    struct Case
    {
        const char* text;
        const char* expected;
        int removed;
    };

    const Case cases[] = {
        { "namespace A {}\nvar x = 1;", "var x = 1;", 1 },
        { "namespace A {}\nvar x = A;", "namespace A {}\nvar x = A;", 0 },
        { "namespace A { var q = { a: { b: 1 } }; };\nnamespace B {}\nA;",
          "namespace A { var q = { a: { b: 1 } }; };\nA;", 1 },
        // The last block goes first: once B is gone nothing names A.
        { "namespace A {}\nnamespace B { A.x; }\n", "", 2 },
        { "namespace A { const var k = 1; }\nnamespace B { const var j = A.k; }\nB.j;",
          "namespace A { const var k = 1; }\nnamespace B { const var j = A.k; }\nB.j;", 0 },
        // Comments and strings name nothing; a block reaches up to the next token.
        { "namespace A {}\n// A\nvar s = \"A\";", "var s = \"A\";", 1 },
        // A text the tokenizer refuses keeps what it can't read past.
        { "namespace A {}\nvar s = \"open", "namespace A {}\nvar s = \"open", 0 },
        { "namespace {}\nvar x;", "var x;", 1 },
        { "var s = \"ünï\";\nnamespace B {}\ns;", "var s = \"ünï\";\ns;", 1 },
        { "", "", 0 },
    };

    for (const auto& c : cases)
    {
        int counter = 5;
        const auto text = juce::String::fromUTF8 (c.text);
        EXPECT_EQ (R::DeclarationPrepass::removeUnusedNamespaces (text, counter), juce::String::fromUTF8 (c.expected))
            << c.text;
        EXPECT_EQ (counter, 5 + c.removed) << c.text;
    }
}

} // namespace
} // namespace vezu::test
