// Everything the code editor needs to know about the language it edits: the tokeniser for
// colours, the fold ranges, the completion collection it accepts and fills, fold labels and line
// comments. The defaults are those of brace languages with "//" comments.
#pragma once

#include "scripting/completion/TokenCollection.h"
#include "ui/codeeditor/FoldableLineRange.h"

#include <juce_gui_extra/juce_gui_extra.h>

namespace mcl
{

class TextDocument;
struct Selection;

/** A value the editor shows next to a code line while debugging. */
struct InplaceDebugValue : public juce::ReferenceCountedObject
{
    using Ptr = juce::ReferenceCountedObjectPtr<InplaceDebugValue>;
    using List = juce::ReferenceCountedArray<InplaceDebugValue>;

    /** The object behind a value: it names the icon shown beside the text and may give a
        component to show when the value is clicked. */
    struct ValueObject : public juce::ReferenceCountedObject
    {
        using Ptr = juce::ReferenceCountedObjectPtr<ValueObject>;

        virtual juce::String getIconName() const = 0;
        virtual std::unique_ptr<juce::Component> createPopupComponent (const juce::MouseEvent&) { return {}; }
    };

    int line = 0, column = 0;
    juce::String text;
    ValueObject::Ptr valueObject;
};

class LanguageManager
{
public:
    virtual ~LanguageManager();

    /** Adds the values to show next to code lines; false when there are none. */
    virtual bool getInplaceDebugValues (InplaceDebugValue::List&) const { return false; }

    virtual std::unique_ptr<juce::CodeTokeniser> createCodeTokeniser() = 0;

    /** The root fold ranges; by default blocks, block comments and strings over lines. */
    virtual FoldableLineRange::List createFoldableLineRanges (const juce::CodeDocument& doc);

    /** The editor takes a token collection only of this language. */
    virtual juce::Identifier getLanguageId() const = 0;

    /** Turns a fold range's first line into the label the fold map shows. */
    virtual void processFoldLabel (juce::String& lineText) = 0;

    virtual void addTokenProviders (TokenCollection& collection) = 0;

    /** Gives an editor's collection what the language needs (a new one when it has none). */
    virtual void setupEditor (TokenCollection::Ptr&) {}

    /** The selection's line starts with "//" after its indentation. */
    virtual bool isLineCommented (TextDocument& doc, const Selection& s) const;

    /** Adds "//" at every caret, or removes the two characters after it; the carets stand on
        their lines' first non-blank characters. One transaction per selection. */
    virtual void toggleLineComment (TextDocument& doc, bool comment);

    static std::unique_ptr<juce::CodeTokeniser> createXmlTokeniser();

    /** "<Tag (id)>" for an XML line, with the first of FileName, ID, id, name and file. */
    static void getXmlTagLabel (juce::String& lineText);

    /** The code formatted by the formatter in "tools/astyle" of the base folder that
        "compilerSettings.xml" names ("VezuPath"; else the settings folder), with the options
        file "astylerc.sh" there; unchanged without such a formatter or when it fails. */
    static juce::String formatWithExternalTool (const juce::String& code);

    bool skipHashLines = false;
};

} // namespace mcl
