// A viewport that tells weakly held listeners where it scrolled to: the markdown renderers and
// the element components that follow the view.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vezu
{

class ViewportWithScrollCallback : public juce::Viewport
{
public:
    class Listener
    {
    public:
        // Weak references to a listener end with it, whichever derived class it is.
        virtual ~Listener() { masterReference.clear(); }
        virtual void scrolled (juce::Rectangle<int> visibleArea) = 0;

    private:
        JUCE_DECLARE_WEAK_REFERENCEABLE (Listener)
    };

    void addListener (Listener* l);
    void removeListener (Listener* l);
    void visibleAreaChanged (const juce::Rectangle<int>& newVisibleArea) override;

    juce::Rectangle<int> getLastVisibleArea() const noexcept { return lastVisibleArea; }

private:
    juce::Array<juce::WeakReference<Listener>> listeners;
    juce::Rectangle<int> lastVisibleArea;
};

} // namespace vezu
