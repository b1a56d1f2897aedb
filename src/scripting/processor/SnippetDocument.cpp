/*
 * Holds the text of one script callback, with a second slot for text that has yet to reach the
 * document. setPendingText() fills the slot under a spin lock and triggers an asynchronous update,
 * which moves the text into the document. Until then getSnippetText() prefers the slot, so readers
 * get the new text at once. A callback found to be blank or equal to its empty body is marked
 * inactive and reads as that body.
 */
#include "scripting/processor/JavascriptProcessor.h"

namespace vezu
{

using Snippet = JavascriptProcessor::SnippetDocument;

void Snippet::SpinLock::enter() const noexcept
{
    for (int i = 0;; ++i)
    {
        // Set anew on each turn, because a failed exchange writes the value it found into it. The
        // first 20 failures spin; later ones yield the thread.
        int expected = 0;

        if (word.compare_exchange_weak (expected, 1, std::memory_order_acquire))
            return;

        if (i >= 20)
            juce::Thread::yield();
    }
}

Snippet::SnippetDocument (const juce::Identifier& name, const juce::String& parameterText) : callbackName (name)
{
    parameters = juce::StringArray::fromTokens (parameterText, " ", "");
    parameters.removeEmptyStrings();
    numArgs = parameters.size();

    if (callbackName.toString() != "onInit")
        emptyText = "function " + callbackName.toString() + "(" + parameters.joinIntoString (", ") + ")\n" + "{\n" +
                    "\t\n" + "}\n";

    // For onInit this space is the whole empty text.
    emptyText << " ";
    replaceWithoutUndo (emptyText);
}

Snippet::~SnippetDocument()
{
    notifier.cancelPendingUpdate();
    pendingLock.enter();
    pendingText = {};
    pendingLock.exit();
}

void Snippet::replaceWithoutUndo (const juce::String& text)
{
    getUndoManager().clearUndoHistory();
    replaceAllContent (text);
    // The second clearing removes the replacement itself, so undo cannot bring the former text
    // back.
    getUndoManager().clearUndoHistory();
}

void Snippet::replaceContent (const juce::String& text)
{
    replaceAllContent (text);
}

void Snippet::setPendingText (const juce::String& text)
{
    pendingLock.enter();
    pendingText = text;
    pendingLock.exit();
    notifier.triggerAsyncUpdate();
}

void Snippet::Notifier::handleAsyncUpdate()
{
    doc.pendingLock.enter();
    auto text = std::move (doc.pendingText);
    doc.pendingText = {};
    doc.pendingLock.exit();

    if (text.isNotEmpty())
        doc.replaceWithoutUndo (text);
}

juce::String Snippet::getSnippetText() const
{
    if (!active.load())
        return emptyText;

    pendingLock.enter();
    auto text = pendingText.isNotEmpty() ? pendingText : getAllContent();
    pendingLock.exit();
    return text;
}

void Snippet::updateActiveState()
{
    // Set first because getSnippetText() returns the empty body while inactive; the tests below
    // would then compare that body with itself, and the callback could never become active again.
    active.store (true);
    const auto text = getSnippetText();

    if (text.containsOnly (" \t\n\v\f\r"))
    {
        active.store (false);
        return;
    }

    auto strip = [] (const juce::String& s) { return s.removeCharacters (" \t\n\r"); };

    if (strip (text) == strip (emptyText))
        active.store (false);
}

} // namespace vezu
