#include "ui/modal/ThreadWithQuasiModalProgressWindow.h"

namespace vezu
{

using Overlay = ThreadWithQuasiModalProgressWindow::Overlay;

Overlay::Overlay()
{
    setVisible (false);
}

Overlay::~Overlay()
{
    setDialog (nullptr);
    masterReference.clear();
}

void Overlay::setDialog (juce::Component* dialog)
{
    if (auto* old = currentDialog.getComponent(); old != nullptr && old != dialog)
        removeChildComponent (old);

    currentDialog = dialog;

    if (dialog != nullptr)
        addAndMakeVisible (dialog);

    setVisible (dialog != nullptr);
    resized();
}

void Overlay::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black.withAlpha (0.5f));
}

void Overlay::resized()
{
    if (auto* d = currentDialog.getComponent())
        d->setCentrePosition (getLocalBounds().getCentre());
}

} // namespace vezu
