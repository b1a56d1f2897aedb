// Turns changes of a painted component's pseudo-class state into transitions: it remembers the
// last state of every component (and item) its root has drawn, starts or retargets an animator
// item for every property whose value changes with a transition, and keeps registered JUCE
// widgets in step with their sheets.
//
// Threads: message thread (called from paint code).
#pragma once

#include "ui/css/Animator.h"
#include "ui/css/ShadowPainters.h"

namespace vezu::simple_css
{

class CSSRootComponent;

class ComponentStateTracker
{
public:
    struct StateChange
    {
        bool changed = false;
        int previousState = 0;
    };

    struct StateEntry
    {
        StateChange setState (int newState);

        /** Box shadows (inset ones with the inset painter) along the path. */
        void drawShadow (juce::Graphics& g, const juce::Path& path,
                         const std::vector<melatonin::ShadowParameters>& shadows, bool inset);

        struct TextInfo
        {
            juce::Rectangle<float> area;
            juce::Justification justification{ juce::Justification::centred };
            juce::String text;
        };

        void drawTextShadow (juce::Graphics& g, const TextInfo& text,
                             const std::vector<melatonin::ShadowParameters>& shadows);

        CurrentComponentInfo info;
        int state = 0;
        melatonin::DropShadow outerShadow;
        melatonin::InnerShadow innerShadow;
        melatonin::DropShadow textShadow;
        melatonin::InnerShadow innerTextShadow; // kept for symmetry, never drawn
    };

    ComponentStateTracker (CSSRootComponent& root, Animator& animator);

    /** The first recording of a component (or item) changes nothing. */
    StateChange updateState (const CurrentComponentInfo& info, int state);

    /** The widget gets its JUCE fonts, colours and sizes from its sheet when first painted and
        on every state change. */
    void registerComponentToUpdate (juce::Component* c);

    /** Records the state the component is painted with; a change starts the transitions of the
        sheet's properties. */
    void checkChanges (const CurrentComponentInfo& info, const StyleSheet::Ptr& sheet, int state);

    /** Starts (or retargets) the transition of one property for a change from one state to
        another, when its value changes and a transition applies. */
    void startTransition (const StyleSheet::Ptr& sheet, PseudoElementType element, const Property& property,
                          int previousState, int state);

    const std::vector<StateEntry>& getStates() const noexcept { return states; }

    /** Forgets every recorded state and registration (the components are going). */
    void clear();

    /** Sets the recorded state of the component and all its items back to none and repaints it,
        so its next paint starts from the plain state without a transition. */
    void clearComponentState (juce::Component& c);

    /** Marks a registered component as not yet refreshed and repaints it: its next recording
        applies the sheet to its toolkit properties again, also without a change of state. */
    void markDirty (juce::Component& c);

    /** The entry of the component and item, the default entry for a record without a live
        component, or null when the component was never recorded. */
    StateEntry* getEntry (const CurrentComponentInfo& info);

    /** Draws the shadows through the entry of the record (nothing without one). */
    void drawShadow (juce::Graphics& g, const juce::Path& path, const CurrentComponentInfo& info,
                     const std::vector<melatonin::ShadowParameters>& shadows, bool inset);

private:
    struct RegisteredComponent
    {
        CurrentComponentInfo info;
        bool applied = false;
    };

    CSSRootComponent& root;
    Animator& animator;
    std::vector<StateEntry> states;
    StateEntry defaultEntry;
    std::vector<RegisteredComponent> registered;

    JUCE_DECLARE_NON_COPYABLE (ComponentStateTracker)
};

} // namespace vezu::simple_css
