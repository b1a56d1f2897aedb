// Completion tokens of script code: tokens that follow an object name and a dot, include-file
// suggestions, constants of objects and the paint functions of scripted look-and-feels.

#pragma once

#include "scripting/completion/TokenCollection.h"

namespace vezu
{

namespace completion
{
/** The address of the script API reference that documentation links are relative to: the
    online documentation's address setting. */
juce::String documentationBaseAddress();

/** A link part in its URL form: backslashes to "/", leading digits and spaces dropped, the
    characters "()[]:,;?" removed, a trailing "/" and ".md" dropped, spaces to "-", lower case.
    A part that is already a web address is kept. */
juce::String toUrlForm (const juce::String& text);

/** "scripting/scripting-api/" + class + "#" + method + "/", both parts in URL form. */
juce::String createApiLink (const juce::String& className, const juce::String& methodName);

/** The description with the "[Doc Reference](...)" line of a link appended. */
juce::String withDocReference (const juce::String& description, const juce::String& link);
} // namespace completion

/** A token that may follow an object name and a dot (the dot parent). */
struct TokenWithDot : public mcl::TokenCollection::Token
{
    TokenWithDot (const juce::String& text, const juce::String& dotParent);

    /** With a dot parent the previous token and the input match together, whatever the line;
        without one, a token never matches after a previous token. */
    bool matches (const juce::String& input, const juce::String& previousToken, int lineNumber) const override;

    /** After a typed "." only the part behind the text's last "." is inserted. */
    juce::String getCodeToInsert (const juce::String& input) const override;

    juce::String dotParent;
};

/** Code templates of a variable of a known class; behaves as TokenWithDot. */
struct TemplateToken : public TokenWithDot
{
    using TokenWithDot::TokenWithDot;
};

struct IncludeFileToken : public mcl::TokenCollection::Token
{
    IncludeFileToken (const juce::File& scriptsFolder, const juce::File& file);

    juce::File scriptsFolder, file;
};

struct ObjectConstantToken : public TokenWithDot
{
    ObjectConstantToken (const juce::String& objectName, const juce::String& constantName, const juce::var& value);
};

struct LookAndFeelToken : public TokenWithDot
{
    LookAndFeelToken (const juce::String& objectName, const juce::String& functionName);

    juce::Array<juce::Range<int>> getRangesToSelect (const juce::String& input) const override;
    juce::String getDocumentationLink() const override { return link; }

    juce::String link;
};

namespace completion
{
/** The one-character range right after the tab of "\t \n" in code (the function body). */
juce::Array<juce::Range<int>> functionBodySelection (const juce::String& code);
} // namespace completion

} // namespace vezu
