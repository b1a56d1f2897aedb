/*
 * Funnels a code document's insert and delete notifications into the single virtual codeChanged,
 * which the lambda variant forwards to a stored callback. Registration lasts exactly as long as
 * the listener object.
 */
#include "runtime/text/CodeDocumentListeners.h"

namespace mcl
{

CoallescatedCodeDocumentListener::CoallescatedCodeDocumentListener (juce::CodeDocument& doc) : document (&doc)
{
    document->addListener (this);
}

CoallescatedCodeDocumentListener::~CoallescatedCodeDocumentListener()
{
    // The document keeps a plain pointer to the listener, so without this the next edit would call
    // a destroyed object.
    document->removeListener (this);
}

// Does nothing by default, so a subclass overrides it only if it wants the edits.
void CoallescatedCodeDocumentListener::codeChanged (bool, int, int) {}

void CoallescatedCodeDocumentListener::codeDocumentTextInserted (const juce::String& newText, int insertIndex)
{
    // The end is exclusive: five characters inserted at 10 are reported as 10 to 15.
    codeChanged (true, insertIndex, insertIndex + newText.length());
}

void CoallescatedCodeDocumentListener::codeDocumentTextDeleted (int startIndex, int endIndex)
{
    codeChanged (false, startIndex, endIndex);
}

LambdaCodeDocumentListener::LambdaCodeDocumentListener (juce::CodeDocument& doc, Callback f)
    : CoallescatedCodeDocumentListener (doc), callback (std::move (f))
{
}

void LambdaCodeDocumentListener::codeChanged (bool inserted, int startIndex, int endIndex)
{
    // The callback may be empty, as it is by default, and calling an empty std::function throws.
    if (callback)
        callback (inserted, startIndex, endIndex);
}

bool isClosingCharacter (juce::juce_wchar c) noexcept
{
    return c == '"' || c == ')' || c == '}' || c == ']' || c == '>';
}

} // namespace mcl
