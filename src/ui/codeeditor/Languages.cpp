/*
 * Binds the editor's languages to their ids, fold builders and tokenisers. Faust also fills and
 * sets up the editor's completion tokens.
 */
#include "ui/codeeditor/Languages.h"

#include "scripting/completion/FaustLibraryTokenProvider.h"
#include "ui/codeeditor/FoldRangeBuilders.h"
#include "ui/codeeditor/JavascriptTokeniser.h"
#include "ui/codeeditor/TextEditor.h"

namespace mcl
{

const juce::Identifier LanguageIds::XML ("XML");
const juce::Identifier LanguageIds::Markdown ("Markdown");
const juce::Identifier LanguageIds::ZidiDoredo ("ZidiDoredo");
const juce::Identifier LanguageIds::DIZA ("DIZA");
const juce::Identifier LanguageIds::Faust ("Faust");
const juce::Identifier LanguageIds::GLSL ("GLSL");

FoldableLineRange::List XmlLanguageManager::createFoldableLineRanges (const juce::CodeDocument& doc)
{
    return buildXmlRanges (doc);
}

FoldableLineRange::List MarkdownLanguageManager::createFoldableLineRanges (const juce::CodeDocument& doc)
{
    return buildMarkdownRanges (doc);
}

std::unique_ptr<juce::CodeTokeniser> ZidiDoredoLanguageManager::createCodeTokeniser()
{
    // A new tokeniser has scoped statements off, so "{.lock(x);" is coloured by the plain rules
    // until setEnableScopedStatements is called on it.
    return std::make_unique<vezu::JavascriptTokeniser>();
}

std::unique_ptr<juce::CodeTokeniser> CLikeLanguageManager::createCodeTokeniser()
{
    return std::make_unique<juce::CPlusPlusCodeTokeniser>();
}

std::unique_ptr<juce::CodeTokeniser> FaustLanguageManager::createCodeTokeniser()
{
    return std::make_unique<juce::CPlusPlusCodeTokeniser>();
}

void FaustLanguageManager::addTokenProviders (TokenCollection& collection)
{
    // Reads the code document through the editor, so the editor must exist by now.
    FaustLibraryTokenProvider::addLanguageProviders (collection, editor->getCodeDocument());

    // The first provider may have started a pass that misses the second one's words.
    collection.requestRebuild();

    // Without a background build, the rebuild runs here, before the method returns.
    if (!collection.buildsInBackground())
        collection.rebuild();
}

void FaustLanguageManager::setupEditor (TokenCollection::Ptr& editorTokens)
{
    // Library names are offered for the whole expression before the input ("aa." + "cl").
    editor->prependPreviousToken = true;

    // An existing collection is kept with its contents. A new one carries the Faust id, because
    // the editor accepts only collections of its own language.
    if (editorTokens == nullptr)
        editorTokens = new TokenCollection (LanguageIds::Faust, true);
}

} // namespace mcl
