/*
 * Loads snippet objects from JSON files and turns those for the wanted language into completion
 * tokens. Each token strips the "$" markers from its template once, on construction, and keeps the
 * placeholder ranges that match the stripped code. Problems go to the optional error sink.
 */
#include "scripting/completion/CodeSnippetProvider.h"

#include "runtime/text/JSONReader.h"

namespace mcl
{

CodeSnippetProvider::CodeSnippetToken::CodeSnippetToken (const juce::var& snippet)
    : Token (snippet.getProperty ("name", "").toString())
{
    description = snippet.getProperty ("description", "").toString();
    priority = (int) snippet.getProperty ("priority", 0);
    colour = juce::Colour (0xFFFFFF00);
    rawCode = snippet.getProperty ("code", "").toString();

    juce::Array<int> markers;

    // Marker positions are offsets into the stripped code: "for($i$)" becomes "for(i)" with
    // markers 4 and 5, hence the range 4 to 5. Every "$" is taken as a marker, so inserted code
    // cannot contain one.
    for (auto p = rawCode.getCharPointer(); !p.isEmpty(); ++p)
    {
        if (*p == '$')
            markers.add (code.length());
        else
            code << juce::String::charToString (*p);
    }

    // Three markers give one enclosed range and one empty range at the third position.
    for (int i = 0; i < markers.size(); i += 2)
    {
        const auto start = markers[i];
        const auto end = i + 1 < markers.size() ? juce::jmax (start, markers[i + 1]) : start;
        rangesToSelect.add ({ start, end });
    }
}

juce::Array<juce::Range<int>> CodeSnippetProvider::CodeSnippetToken::getRangesToSelect (const juce::String&) const
{
    return rangesToSelect;
}

juce::String CodeSnippetProvider::CodeSnippetToken::getCodeToInsert (const juce::String&) const
{
    return code;
}

CodeSnippetProvider::CodeSnippetProvider (const juce::Identifier& languageId, juce::Array<juce::File> files,
                                          std::function<void (const juce::String&)> errorReceiver)
    : errorSink (std::move (errorReceiver)), language (languageId), snippetFiles (std::move (files))
{
}

void CodeSnippetProvider::addTokens (TokenCollection::List& tokens)
{
    const auto report = [this] (const juce::String& message)
    {
        // Calling an empty std::function would throw, and the sink is optional.
        if (errorSink)
            errorSink (message);
    };

    for (const auto& file : snippetFiles)
    {
        juce::var root;
        const auto result = vezu::JSONReader::parseFile (file, root);

        if (result.failed())
        {
            // Tokens added from earlier files stay in the list; later files are not read.
            report ("Error parsing JSON file " + file.getFileName() + ": " + result.message);
            return;
        }

        // A file that parses but has no array at its root adds nothing and reports nothing.
        if (auto* snippets = root.getArray())
        {
            for (const auto& snippet : *snippets)
            {
                if (shouldAbortRebuild (getRebuildThread()))
                    return;

                const auto snippetLanguage = snippet.getProperty ("language", "").toString();

                // A snippet without a language is offered for every language. The empty test comes
                // first because a juce::Identifier must not be made from an empty string.
                if (snippetLanguage.isNotEmpty() && juce::Identifier (snippetLanguage) != language)
                    continue;

                auto* token = new CodeSnippetToken (snippet);

                // A missing name or code is only reported; the token is still added.
                if (token->text.isEmpty())
                    report ("Missing name for token " + juce::JSON::toString (snippet));

                if (token->code.isEmpty())
                    report ("Empty content for token " + juce::JSON::toString (snippet));

                tokens.add (token);
            }
        }
    }
}

} // namespace mcl
