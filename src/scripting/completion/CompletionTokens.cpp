/*
 * Supplies the completion tokens for script code and the helpers that build their documentation
 * links. TokenWithDot decides when a member of an object is offered and how much of its text is
 * inserted; the constant and look-and-feel tokens pass their object name to it as dot parent.
 */
#include "scripting/completion/CompletionTokens.h"

#include "engine/settings/DocumentationSettings.h"

namespace vezu
{

namespace completion
{
juce::String documentationBaseAddress()
{
    return DocumentationSettings::getBaseAddress();
}

namespace
{
bool isWebAddress (const juce::String& s)
{
    return s.startsWith ("http");
}
} // namespace

juce::String toUrlForm (const juce::String& text)
{
    if (isWebAddress (text))
        return text;

    // The order matters: for "01 My Folder\02 Page.md/" the slash has to go before ".md" is at the
    // end, giving "my-folder/02-page". Digits are dropped only at the start of the whole text, not
    // of each folder.
    auto s = text.replaceCharacter ('\\', '/').trimCharactersAtStart ("0123456789 ");
    s = s.removeCharacters ("()[]:,;?");

    if (s.endsWith ("/"))
        s = s.dropLastCharacters (1);

    if (s.endsWith (".md"))
        s = s.dropLastCharacters (3);

    return s.replaceCharacter (' ', '-').toLowerCase();
}

juce::String createApiLink (const juce::String& className, const juce::String& methodName)
{
    // "Math" and "from0To1" give "scripting/scripting-api/math#from0to1/".
    return "scripting/scripting-api/" + toUrlForm (className) + "#" + toUrlForm (methodName) + "/";
}

juce::String withDocReference (const juce::String& description, const juce::String& link)
{
    // The two spaces before the line break make Markdown start a new line.
    return description + "  \n[Doc Reference](" + documentationBaseAddress() + link + ")";
}

juce::Array<juce::Range<int>> functionBodySelection (const juce::String& code)
{
    const auto marker = code.indexOf ("\t \n");

    if (marker < 0)
        return {};

    // Skips the tab and covers the space: in "{\n\t \n}" the marker is at 2 and the range is 3 to
    // 4, so typing replaces the space.
    return { juce::Range<int> (marker + 1, marker + 2) };
}
} // namespace completion

TokenWithDot::TokenWithDot (const juce::String& text, const juce::String& parent) : Token (text), dotParent (parent) {}

bool TokenWithDot::matches (const juce::String& input, const juce::String& previousToken, int lineNumber) const
{
    // The two are joined without a separator, so the dot must already be in one of them.
    if (dotParent.isNotEmpty())
        return matchesInput (previousToken + input, text);

    if (previousToken.isNotEmpty())
        return false;

    return Token::matches (input, previousToken, lineNumber);
}

juce::String TokenWithDot::getCodeToInsert (const juce::String& input) const
{
    // Cuts at the last dot of the whole text, so a token's text must not have another dot behind
    // the member name.
    if (dotParent.isNotEmpty() && input.containsChar ('.'))
        return text.fromLastOccurrenceOf (".", false, false);

    return text;
}

IncludeFileToken::IncludeFileToken (const juce::File& folder, const juce::File& f)
    : Token ("include(\"" + f.getRelativePathFrom (folder).replaceCharacter ('\\', '/') + "\");"),
      scriptsFolder (folder), file (f)
{
    description = "`" + f.getFullPathName() + "`";
    priority = 100;
    colour = juce::Colour (0xFFFF00FFu);
}

ObjectConstantToken::ObjectConstantToken (const juce::String& objectName, const juce::String& constantName,
                                          const juce::var& value)
    : TokenWithDot (objectName + "." + constantName, objectName)
{
    description = "Constant value: `" + value.toString() + "`";
    priority = 99;
    colour = juce::Colour (0xFF88EECCu);
}

LookAndFeelToken::LookAndFeelToken (const juce::String& objectName, const juce::String& functionName)
    : TokenWithDot (objectName + ".registerFunction(\"" + functionName + "\", function(g, obj)\n{\n\t \n});",
                    objectName),
      link ("/glossary/custom_lookandfeel#" + completion::toUrlForm (functionName))
{
    description = "Override the paint routine for `" + functionName + "`.  \n> Press F1 for additional information.";
    priority = 0;
    colour = juce::Colour (0xFFFFF5EEu);
}

juce::Array<juce::Range<int>> LookAndFeelToken::getRangesToSelect (const juce::String& input) const
{
    // Searches the code as it will be inserted, because dropping the object name and dot shifts
    // the positions.
    return completion::functionBodySelection (getCodeToInsert (input));
}

} // namespace vezu
