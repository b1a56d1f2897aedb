// The mix-in of the components whose descendants are styled by style sheets, and the
// component properties that styling reads ("inline-style", "custom-type", "manualPseudoState",
// "defaultWidth" ...). Writers of what a component matches drop its cached sheet.
//
// Threads: message thread.
#pragma once

#include "ui/css/Animator.h"
#include "ui/css/ComponentStateTracker.h"
#include "ui/css/StyleSheetCollection.h"

namespace vezu::simple_css
{

class CSSRootComponent
{
public:
    using CurrentComponentInfo = simple_css::CurrentComponentInfo;

    CSSRootComponent();
    virtual ~CSSRootComponent();

    /** The component itself when it is a root, else its nearest ancestor that is one. */
    static CSSRootComponent* findRootComponent (juce::Component* c);

    /** A new provider the caller owns, or null; roots that own assets give theirs. */
    virtual StyleSheet::Collection::DataProvider* createDataProvider() { return nullptr; }

    /** Marks the component (or item) being painted for its root's running transitions, for
        as long as the scope lives; the dialogs' summary calls its two ends the renderer's
        bindToAnimator and unbindFromAnimator. */
    struct ScopedCurrentComponent
    {
        explicit ScopedCurrentComponent (const CurrentComponentInfo& info);
        ~ScopedCurrentComponent();

    private:
        Animator* animator = nullptr;
        CurrentComponentInfo saved;

        JUCE_DECLARE_NON_COPYABLE (ScopedCurrentComponent)
    };

    StyleSheet::Collection css;

    /** Outlives the sheets that point to it. */
    Animator animator;
    ComponentStateTracker stateTracker{ *this, animator };
};

/** Drops the component's cached sheet at its root (the component itself or the nearest one
    above); nothing without a root. */
void clearCachedStyleOfComponent (juce::Component* c);

/** Replaces the "inline-style" property. */
void setInlineStyle (juce::Component* c, const juce::String& inlineCss);

/** Writes the "style" property only when the component has none. */
void setDefaultInlineStyle (juce::Component* c, const juce::String& style);

/** Appends the text to the "style" property (created when missing). */
void appendDefaultInlineStyle (juce::Component* c, const juce::String& style);

juce::String getInlineStyle (const juce::Component* c);

/** The element type the component matches ("custom-type"), as "div". */
void setCustomTypeSelector (juce::Component* c, const juce::String& elementSelector);

/** "defaultWidth" and "defaultHeight", each only when above 0. The style-sheet look's own
    description names it so; the style sheets' summary calls it setDefaultBounds. */
void writeDefaultSize (juce::Component* c, juce::Rectangle<int> bounds);

/** Marks a component whose own box is not drawn ("invisibleParent"). The style-sheet look's own
    description names it so; the style sheets' summary calls it setInvisibleParent. */
void markAsInvisibleParent (juce::Component* c);

/** Forces pseudo-class flags ("manualPseudoState"); they are ORed into every computed state. */
void setManualPseudoState (juce::Component* c, int flags);
int getManualPseudoState (const juce::Component* c);

} // namespace vezu::simple_css
