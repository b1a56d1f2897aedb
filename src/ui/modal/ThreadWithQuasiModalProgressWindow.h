// The layer over the interface on which the engine shows a quasi-modal progress window while a
// background task runs.
//
// Threads: message thread only.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vezu
{

class ThreadWithQuasiModalProgressWindow
{
public:
    class Overlay;
};

class ThreadWithQuasiModalProgressWindow::Overlay : public juce::Component
{
public:
    Overlay();
    ~Overlay() override;

    /** Shows the dialog (not owned) centred on the overlay; the overlay is visible only while
        a dialog is set. Null hides it. */
    void setDialog (juce::Component* dialog);
    juce::Component* getDialog() const noexcept { return currentDialog.getComponent(); }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    juce::Component::SafePointer<juce::Component> currentDialog;

    JUCE_DECLARE_WEAK_REFERENCEABLE (Overlay)
    JUCE_DECLARE_NON_COPYABLE (Overlay)
};

} // namespace vezu
