// The one-line text entry a script opens over a component ("showModalTextInput"): Return
// commits, Escape or a lost focus cancels; the script callback hears (committed, text).
//
// Threads: show and the editor's notices run on the message thread; the last reference may go
// on any thread. The editor then goes on the message thread, later: waiting there for the
// message manager while it waits for the script lock would deadlock.
#pragma once

#include "scripting/api/core/WeakCallbackHolder.h"
#include "scripting/content/ScriptingContent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace vezu
{

class JavascriptProcessor;

class TextInputData final : public ScriptingApi::Content::TextInputDataBase
{
public:
    TextInputData (JavascriptProcessor* processor, const juce::var& properties, const juce::var& callback);
    ~TextInputData() override;

    /** Message thread. Opens the editor over the parent (nothing once the input is done). */
    void show (juce::Component& parent) override;

    /** Message thread. Removes the editor and queues the callback (nothing without an editor). */
    void close (bool committed);

    juce::TextEditor* getEditor() const;
    juce::Justification getAlignment() const noexcept;

    /** The font of the last editor shown. */
    juce::Font getFont() const;

private:
    struct Editor;
    std::shared_ptr<Editor> editor;
};

} // namespace vezu
