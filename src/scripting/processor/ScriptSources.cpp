// The joined script text and its split, external and compressed scripts, and includes.
#include "scripting/processor/JavascriptProcessor.h"

#include "engine/CodeHandler.h"
#include "engine/expansions/ExpansionHandler.h"
#include "engine/settings/VezuSettings.h"
#include "pools/files/FileHandlerBase.h"
#include "runtime/text/TextReaders.h"

#include "control/ModuleHost.h"
#include "processors/core/Processor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <regex>

namespace vezu
{

// Cuts the joined text from the back, so each part runs from its own header up to the next part.
// With three snippets, 100 characters and headers at 40 and 70, part 2 gets 70 to 100, part 1 gets
// 40 to 70 and part 0 the first 40.
bool JavascriptProcessor::splitScriptIntoCallbacks (const juce::String& joinedText)
{
    const auto num = getNumSnippets();

    // Every part is found first: a missing header changes nothing (replacing the callbacks found
    // before it would leave half the old script and half the new). Off the message thread, where
    // no alert is shown, the refusal goes to the console: a stored script that is dropped
    // without a word would look restored.
    juce::StringArray parts;

    // Filled with empty entries first: StringArray::set() appends when the index lies past the
    // end, and the loop below starts with the highest index.
    for (int i = 0; i < num; ++i)
        parts.add ({});
    auto remaining = joinedText;

    // Stops at 1 because the first snippet has no header to look for; it takes what stands before
    // the others.
    for (int i = num - 1; i >= 1; --i)
    {
        const auto header = "function " + getSnippet (i)->getCallbackName().toString() + "(";

        // Searches the whole text and not just the remaining piece, so a callback standing in an
        // unexpected order is not reported as missing.
        if (!joinedText.contains (header))
        {
            const auto reason = "The callback " + header + " is not defined.";

            if (ModuleHost::isMessageThread())
                hostOf (scriptMainController)
                    ->showMessageWindow ("Invalid script",
                                         "The script you are trying to load is not a valid VEZU script file.\n" +
                                             reason,
                                         3); // the error icon
            else
                hostOf (scriptMainController)
                    ->writeToConsole ("The script is not valid, the callbacks stay as they were: " + reason,
                                      CodeHandler::Error, getScriptModule());

            return false;
        }

        // The last occurrence counts: an earlier mention of the same header, say in a comment,
        // stays with the text before the cut.
        const auto start = remaining.lastIndexOf (header);

        if (start < 0)
        {
            // The header occurs only inside text already given to later callbacks.
            parts.set (i, remaining);
            continue;
        }

        parts.set (i, remaining.substring (start));
        remaining = remaining.substring (0, start);
    }

    if (num > 0)
        parts.set (0, remaining);

    for (int i = 0; i < num; ++i)
        getSnippet (i)->replaceContent (parts[i]);

    return true;
}

// Appends to the output without clearing it. getSnippetText() also delivers text that is still
// pending, and an inactive callback contributes its empty body, so its header is there when the
// text is split again.
void JavascriptProcessor::joinCallbacks (juce::String& output, const juce::String& separator) const
{
    for (int i = 0; i < getNumSnippets(); ++i)
        output << getSnippet (i)->getSnippetText() << separator;
}

juce::String JavascriptProcessor::getJoinedScript() const
{
    juce::String s;
    joinCallbacks (s, {});
    return s;
}

// External and compressed scripts ----------------------------------------------------------------

void JavascriptProcessor::loadExternalScript (const juce::String& reference, bool compileAfterwards)
{
    if (reference.isEmpty())
        return;

    // Stored before the text is fetched, so the connection stays even when the split refuses the
    // text, and reloadExternalScript() can try the same reference again.
    connectedFileReference = reference;
    const auto text = hostOf (scriptMainController)->getEmbeddedScriptContent (reference);

    // A reference with this ending holds the form that compressScript() makes; the test is
    // case-sensitive.
    if (reference.endsWith (".cjs"))
        splitScriptIntoCallbacks (decompressScript (text));
    else
        splitScriptIntoCallbacks (text);

    // restoreScriptState() passes false here, because it decides about compiling itself once the
    // rest of the state is in place.
    if (compileAfterwards)
        compileScript();

    if (auto* p = dynamic_cast<Processor*> (this))
        p->sendOtherChangeMessage (Processor::CustomChange, juce::sendNotificationAsync);
}

void JavascriptProcessor::reloadExternalScript()
{
    if (connectedFileReference.isNotEmpty())
        loadExternalScript (connectedFileReference, true);
}

juce::String JavascriptProcessor::compressScript (const juce::String& joinedText)
{
    juce::MemoryOutputStream compressed;

    {
        // The inner scope finishes and destroys the zipper before the block is read, otherwise the
        // end of the compressed data could be missing.
        juce::GZIPCompressorOutputStream zipper (compressed, 9);
        zipper.writeString (joinedText);
        zipper.flush();
    }

    // This is JUCE's own form, which puts the byte count and a dot before the characters, so a
    // standard base64 decoder does not read it.
    return compressed.getMemoryBlock().toBase64Encoding();
}

// Gives an empty text for empty or unreadable content. Such a text holds no header, so with more
// than one snippet the split refuses it and the callbacks stay.
juce::String JavascriptProcessor::decompressScript (const juce::String& content)
{
    juce::MemoryBlock mb;

    if (content.isEmpty() || !readBase64Block (content, mb))
        return {};

    // Neither stream copies or owns its source: the input reads from mb and the unzipper from the
    // input, so the three must be declared in this order to be destroyed in reverse.
    juce::MemoryInputStream input (mb, false);
    juce::GZIPDecompressorInputStream unzipper (&input, false, juce::GZIPDecompressorInputStream::zlibFormat);
    return unzipper.readEntireStreamAsString();
}

bool JavascriptProcessor::loadCompressedScript (const juce::String& content)
{
    return splitScriptIntoCallbacks (decompressScript (content));
}

// Includes ----------------------------------------------------------------------------------------

juce::File JavascriptProcessor::getScriptsFolder() const
{
    // The plug-in's handler has no such folder: its includes come from the embedded scripts.
    if (scriptMainController == nullptr)
        return {};

    auto* handler = ExpansionHandler::getProjectFileHandler (scriptMainController);
    return handler != nullptr ? handler->getSubDirectory (FileHandlerBase::Scripts) : juce::File();
}

juce::File JavascriptProcessor::getGlobalScriptFolder() const
{
    return VezuSettings::getGlobalScriptFolder (dynamic_cast<const ControlledObject*> (this));
}

juce::String JavascriptProcessor::buildFullScript() const
{
    juce::String s;
    // Unlike getJoinedScript(), this puts a newline between the parts: a callback that ends in a
    // line comment would otherwise swallow the next header.
    joinCallbacks (s, "\n");
    juce::StringArray included;
    return expandIncludes (s, included, this);
}

// Works in two passes: it collects the statements with their replacements first, expanding the
// included files by recursion, and then edits a copy of the text. The path list is shared by the
// whole recursion.
juce::String JavascriptProcessor::expandIncludes (const juce::String& text, juce::StringArray& includedPaths,
                                                  const JavascriptProcessor* processor)
{
    static const juce::String globalPrefix ("{GLOBAL_SCRIPT_FOLDER}");
    // The name may hold slashes, word characters and spaces, then one dot and the extension.
    // "sub/My File.js" matches; "my-file.js" and "../a.js" do not, and their statements stay in
    // the text. The global prefix lies outside the captured group, so the name never contains it.
    const std::regex statement (R"re(include\("(?:\{GLOBAL_SCRIPT_FOLDER\})?([/\w\s]+\.\w+)"\);)re");

    const auto source = text.toStdString();
    juce::StringArray statements, replacements;

    for (auto it = std::sregex_iterator (source.begin(), source.end(), statement); it != std::sregex_iterator(); ++it)
    {
        const juce::String whole ((*it)[0].str());
        const juce::String name ((*it)[1].str());
        const bool global = whole.contains (globalPrefix);

        juce::File f;

        if (global)
        {
            if (processor != nullptr && processor->getGlobalScriptFolder() != juce::File())
                f = processor->getGlobalScriptFolder().getChildFile (name);
        }
        else if (juce::File::isAbsolutePath (name))
        {
            f = juce::File (name);
        }
        else if (processor != nullptr && processor->getScriptsFolder() != juce::File())
        {
            f = processor->getScriptsFolder().getChildFile (name);
        }

        const auto path = f.getFullPathName();
        juce::String replacement;

        if (!includedPaths.contains (path))
        {
            // Added before the file's own text is expanded: two files that include each other
            // would otherwise recurse without end.
            includedPaths.add (path);
            const auto content = processor != nullptr ? processor->loadIncludeFile (f) : f.loadFileAsString();
            const auto id = (global ? globalPrefix : juce::String()) + name;
            replacement = "\n//{BEGIN}" + id + "\n" + expandIncludes (content, includedPaths, processor) + "\n//{END}" +
                          id + "\n";
        }

        statements.add (whole);
        replacements.add (replacement);
    }

    auto result = text;
    int searchStart = 0;

    // Each match replaces the next occurrence of its statement: a second include of a file
    // already inserted is removed, not given the text again.
    for (int i = 0; i < statements.size(); ++i)
    {
        const auto index = result.indexOf (searchStart, statements[i]);

        if (index < 0)
            continue;

        result = result.replaceSection (index, statements[i].length(), replacements[i]);
        // Continues behind the inserted text, so later matches leave it alone: a statement found
        // at 10 and replaced by 200 characters moves the search to 210.
        searchStart = index + replacements[i].length();
    }

    return result;
}

} // namespace vezu
