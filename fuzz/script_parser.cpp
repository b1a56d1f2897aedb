// Fuzzes the script tokenizer, the declaration pre-pass and the parser: any text must end in a
// tree or a located error, never in a crash, a hang or a stack overflow.
//
// For coverage inside the libraries (not only this file), configure the fuzz build with
//   -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link,address,undefined (and the same CMAKE_C_FLAGS)
// then run: build-asan/fuzz/fuzz_script_parser -max_total_time=60 -max_len=2048 CORPUS_DIR

#include "scripting/interpreter/DeclarationPrepass.h"

#include <cstddef>
#include <cstdint>

namespace
{
using RootObject = vezu::VezuJavascriptEngine::RootObject;

class FuzzApi : public vezu::ApiClass
{
public:
    FuzzApi() : ApiClass (1)
    {
        addConstant ("PI", 3.14);
        addFunction0 ("now", [] (ApiClass*) { return juce::var (1); });
        addFunction1 ("abs", [] (ApiClass*, const juce::var& a) { return a; });
        addFunction2 ("max", [] (ApiClass*, const juce::var& a, const juce::var&) { return a; });
    }

    juce::Identifier getObjectTypeName() const override { return "Math"; }
};

struct FuzzIncludes : public RootObject::ScriptParser::IncludeContext
{
    juce::String getEmbeddedScriptText (const juce::String& name) override
    {
        if (name == "a.js")
            return "include(\"b.js\"); namespace A { const var k = 1; reg r; }";
        if (name == "b.js")
            return "include(\"a.js\"); inline function f(x) { return x; }";
        return {};
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (!juce::CharPointer_UTF8::isValidString (reinterpret_cast<const char*> (data), (int) size))
        return 0;

    const auto text = juce::String::fromUTF8 (reinterpret_cast<const char*> (data), (int) size);

    try
    {
        RootObject::ScriptTokenizer t (text, {});

        while (t.currentType != vezu::TokenTypes::eof)
            t.advance();
    }
    catch (const RootObject::Error&)
    {
    }

    RootObject::Ptr root (new RootObject());
    auto& special = root->getSpecialData();
    special.addApiClass (new FuzzApi());
    special.callbacks.add (new RootObject::Callback ("onInit", 0));
    special.callbacks.add (new RootObject::Callback ("onControl", 2));

    try
    {
        RootObject::ScriptParser parser (text, {}, new FuzzIncludes());
        parser.rootData = &special;
        parser.currentNamespace = &special;
        RootObject::DeclarationPrepass::preprocessCode (parser, text, {});
        parser.parseProgram();
    }
    catch (const RootObject::Error&)
    {
    }

    return 0;
}
