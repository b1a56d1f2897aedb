// zidi-run: compiles a ZidiDoredo file in an engine with the global objects that exist so far,
// keeps the Console calls (the plug-in drops them), prints Console.print output to standard
// output and errors in the engine's located format to standard error.

#include "scripting/interpreter/ScriptParser.h"
#include "runtime/containers/VariantBuffer.h"
#include "scripting/api/ScriptingConsole.h"

#include <climits>
#include <cstdlib>
#include <iostream>
#include <set>

namespace
{
using Engine = vezu::VezuJavascriptEngine;
using Parser = Engine::RootObject::ScriptParser;

void printUsage()
{
    std::cerr << "usage: zidi-run FILE [--callback NAME [--arg VALUE]...] [--compile-timeout SECONDS] "
                 "[--callback-timeout SECONDS] [--include-anywhere]\n"
                 "Runs FILE as initialisation code, then the callback NAME with the given arguments (JSON values).\n"
                 "Included files are read from FILE's folder and below unless --include-anywhere is given.\n";
}

/** Included scripts are looked up beside the file that runs, and must stay in its folder (links
    resolved) unless anywhere is set. */
struct FolderIncludes : public Parser::IncludeContext
{
    FolderIncludes (const juce::File& f, bool allowAnywhere) : folder (resolved (f)), anywhere (allowAnywhere) {}

    static juce::File resolved (const juce::File& file)
    {
        char buffer[PATH_MAX];
        return ::realpath (file.getFullPathName().toRawUTF8(), buffer) != nullptr ? juce::File (buffer) : file;
    }

    bool mayReadFile (const juce::File& file) override
    {
        if (anywhere)
            return true;

        const auto target = resolved (file);
        return target == folder || target.isAChildOf (folder);
    }

    juce::String getEmbeddedScriptText (const juce::String& name) override
    {
        const auto file = folder.getChildFile (name);

        if (!mayReadFile (file))
            throw juce::String ("Cannot include " + name + ": outside the script's folder (see --include-anywhere)");

        juce::String text;
        if (const auto r = Parser::readIncludeFile (file, text); r.failed())
            throw r.getErrorMessage();

        return text;
    }

    juce::File folder;
    bool anywhere;
};

/** The parameter count of "function NAME(a, b)" in the text; 0 when there is none. */
int countCallbackParameters (const juce::String& text, const juce::String& name)
{
    const auto start = text.indexOf ("function " + name);

    if (start < 0)
        return 0;

    const auto list = text.substring (start)
                          .fromFirstOccurrenceOf ("(", false, false)
                          .upToFirstOccurrenceOf (")", false, false)
                          .trim();

    if (list.isEmpty())
        return 0;

    return juce::jmin (4, juce::StringArray::fromTokens (list, ",", {}).size());
}

juce::var parseArgument (const juce::String& text)
{
    // Numbers, booleans, arrays and objects as JSON; any other text as a string.
    const auto value = juce::JSON::fromString (text);
    return value.isVoid() && text.trim() != "null" ? juce::var (text) : value;
}

/** Objects and arrays of a script that refer to themselves keep each other alive past the
    engine: at the end of a run the values the root variables reach are emptied. */
struct ReferenceCutter
{
    explicit ReferenceCutter (Engine& e) : engine (e) {}

    ~ReferenceCutter()
    {
        if (auto* root = engine.getRootObject())
            for (const auto& p : root->getProperties())
                cut (p.value);
    }

    void cut (const juce::var& v)
    {
        if (auto* a = v.getArray())
        {
            if (!seen.insert (a).second)
                return;
            const auto elements = *a;
            a->clear();
            for (const auto& e : elements)
                cut (e);
        }
        else if (auto* o = v.getDynamicObject())
        {
            if (!seen.insert (o).second)
                return;
            const auto properties = o->getProperties();
            o->clear();
            for (const auto& p : properties)
                cut (p.value);
        }
    }

    Engine& engine;
    std::set<const void*> seen;
};

int fail (const juce::String& text)
{
    std::cerr << text << "\n";
    return 1;
}
} // namespace

int main (int argc, char* argv[])
{
    juce::StringArray args;

    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    juce::String fileName, callbackName;
    juce::Array<juce::var> callbackArguments;
    double compileTimeout = 5.0, callbackTimeout = 5.0;
    bool includeAnywhere = false;

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& a = args[i];
        const auto hasValue = i + 1 < args.size();

        if (a == "--callback" && hasValue)
            callbackName = args[++i];
        else if (a == "--arg" && hasValue)
            callbackArguments.add (parseArgument (args[++i]));
        else if (a == "--compile-timeout" && hasValue)
            compileTimeout = args[++i].getDoubleValue();
        else if (a == "--callback-timeout" && hasValue)
            callbackTimeout = args[++i].getDoubleValue();
        else if (a == "--include-anywhere")
            includeAnywhere = true;
        else if (fileName.isEmpty() && !a.startsWith ("--"))
            fileName = a;
        else
            return printUsage(), 2;
    }

    if (fileName.isEmpty())
        return printUsage(), 2;

    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (fileName);

    if (!file.existsAsFile())
        return fail ("zidi-run: cannot read " + file.getFullPathName());

    juce::String code;
    if (const auto r = Parser::readIncludeFile (file, code); r.failed())
        return fail ("zidi-run: " + r.getErrorMessage());

    Engine engine;
    engine.setKeepConsoleCalls (true);
    engine.setMaximumExecutionTime (Engine::getCompileTimeLimit (compileTimeout));
    engine.setCallbackTimeLimit (callbackTimeout);
    engine.getRootObject()->includeContext = new FolderIncludes (file.getParentDirectory(), includeAnywhere);
    engine.registerApiClass (
        new vezu::ScriptingConsole ([] (const juce::String& text) { std::cout << text << std::endl; }));
    engine.registerGlobalStorage (new juce::DynamicObject());
    engine.registerNativeObject ("Buffer", new vezu::VariantBuffer::Factory());
    const ReferenceCutter cutter (engine);

    if (callbackName.isNotEmpty())
        engine.registerCallbackName (callbackName, countCallbackParameters (code, callbackName), 0.0);

    engine.isCompiling = true;
    const auto compiled = engine.execute (code, true);
    engine.isCompiling = false;

    if (compiled.failed())
        return fail (engine.getLastErrorText());

    if (callbackName.isNotEmpty())
    {
        for (int i = 0; i < callbackArguments.size() && i < 4; ++i)
            engine.setCallbackParameter (0, i, callbackArguments[i]);

        auto result = juce::Result::ok();
        engine.executeCallback (0, &result);

        if (result.failed())
            return fail (result.getErrorMessage());
    }

    return 0;
}
