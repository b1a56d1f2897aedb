// A text change of the code editor: replace the text of one selection by new text. Applying one
// returns its reverse, so undo is applying the reverse; Undoable wraps the pair as an undo step.
#pragma once

#include "ui/codeeditor/Selection.h"

#include <functional>

namespace mcl
{

class TextDocument;

struct Transaction
{
    /** A content ending in one of these deletes a character before or after a caret. */
    static constexpr juce::juce_wchar backspaceKey = 8;
    static constexpr juce::juce_wchar deleteKey = 0x1002E;

    using Callback = std::function<void (const Transaction&)>;

    /** The undo step of a transaction: each perform and undo applies one of the pair and reports
        what it returned. */
    class Undoable;

    /** The caller owns the step; the callback must be set. */
    std::unique_ptr<Undoable> on (TextDocument& doc, Callback onApplied) const;

    /** A caret widened by one character for a backspace or delete, with the key removed. */
    Transaction withDeletionRange (TextDocument& doc) const;

    Selection selection;
    juce::String content;
    juce::Rectangle<float> affectedArea;

    /** 0 for an edit the editor made, 1 for a reverse. */
    int direction = 0;
};

class Transaction::Undoable : public juce::UndoableAction
{
public:
    Undoable (TextDocument& doc, Callback onAppliedToUse, const Transaction& t);
    bool perform() override;
    bool undo() override;

private:
    TextDocument& document;
    Callback onApplied;
    Transaction forward, reverse;
};

} // namespace mcl
