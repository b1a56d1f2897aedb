// A label whose editor can hold several lines, with a password mode that masks its text.
//
// Threads: message thread only.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vezu
{

class MultilineLabel : public juce::Label
{
public:
    explicit MultilineLabel (const juce::String& name) : juce::Label (name) {}

    void setMultiline (bool b) noexcept { multiline = b; }
    bool isMultiline() const noexcept { return multiline; }

    void setUsePasswordCharacter (bool b);
    bool isPassword() const noexcept { return password; }

    /** The justification of the editor; an open editor follows at once. */
    void setOwnJustification (juce::Justification j);
    juce::Justification getOwnJustification() const noexcept { return justification; }

    /** A password label draws one '*' per character, and nothing of its text while edited. */
    void paint (juce::Graphics& g) override;

    /** Runs after Return or Escape ended an edit (not after a focus loss, which went elsewhere). */
    std::function<void()> onEditorEnd;

protected:
    juce::TextEditor* createEditorComponent() override;
    void textEditorReturnKeyPressed (juce::TextEditor& ed) override;
    void textEditorEscapeKeyPressed (juce::TextEditor& ed) override;

private:
    bool multiline = false, password = false;
    juce::Justification justification = juce::Justification::centred;
};

} // namespace vezu
