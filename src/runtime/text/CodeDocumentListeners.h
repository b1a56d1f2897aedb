// Code document listeners that hear every edit as one kind of call: inserted or not, and the
// character range it covers (counted in characters, not bytes).
#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

#include <functional>

namespace mcl
{

class CoallescatedCodeDocumentListener : public juce::CodeDocument::Listener
{
public:
    /** Registers with the document, which must outlive the listener. */
    explicit CoallescatedCodeDocumentListener (juce::CodeDocument& doc);
    ~CoallescatedCodeDocumentListener() override;

    /** Message thread, after the edit: the characters from start to end were inserted or
        removed. */
    virtual void codeChanged (bool inserted, int startIndex, int endIndex);

    void codeDocumentTextInserted (const juce::String& newText, int insertIndex) override;
    void codeDocumentTextDeleted (int startIndex, int endIndex) override;

protected:
    juce::CodeDocument* document;
};

class LambdaCodeDocumentListener : public CoallescatedCodeDocumentListener
{
public:
    using Callback = std::function<void (bool inserted, int startIndex, int endIndex)>;

    explicit LambdaCodeDocumentListener (juce::CodeDocument& doc, Callback f = {});

    void setCallback (Callback f) { callback = std::move (f); }
    void codeChanged (bool inserted, int startIndex, int endIndex) override;

private:
    Callback callback;
};

/** The characters that close what an opening one started: the double quote, ")", "}", "]" and
    ">". The editor steps over one typed at its twin instead of inserting it. */
bool isClosingCharacter (juce::juce_wchar c) noexcept;

} // namespace mcl
