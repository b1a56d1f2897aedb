// The on-screen side of one interface component: it owns the widget, follows the component's
// property tree (changes made on any thread arrive on the message thread, each property once
// per delivery, by property index) and applies what every wrapper shares: visibility,
// position, parent, custom automation, z-level, focus, fades and repaints and the local look.
// Each component type's wrapper makes its widget and applies its own properties.
//
// Threads: message thread, except property writes, which may come from any thread.
#pragma once

#include "runtime/containers/ComplexDataUIBase.h"
#include "runtime/updaters/UpdateDispatcher.h"
#include "scripting/content/ScriptingContent.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vezu
{

class ScriptContentComponent;

class ScriptCreatedComponentWrapper : public AsyncValueTreePropertyListener,
                                      public ComplexDataUIBase::SourceListener,
                                      public ScriptingApi::Content::ScriptComponent::ZLevelListener,
                                      public juce::KeyListener,
                                      public juce::FocusChangeListener
{
public:
    using ScriptComponent = ScriptingApi::Content::ScriptComponent;

    /** The content's component at that index. */
    ScriptCreatedComponentWrapper (ScriptContentComponent& content, int index);

    /** A component outside the content's list (index -1). */
    ScriptCreatedComponentWrapper (ScriptContentComponent& content, ScriptComponent* sc);

    ~ScriptCreatedComponentWrapper() override;

    juce::Component* getComponent() const noexcept { return component.get(); }
    ScriptComponent* getScriptComponent() const noexcept { return scriptComponent.get(); }
    int getIndex() const noexcept { return index; }
    ScriptContentComponent& getContentComponent() const noexcept { return contentComponent; }

    /** Message thread: property index (-1 for an id outside the list) and its value. */
    virtual void updateComponent (int propertyIndex, const juce::var& newValue);

    /** Every property of the type at once. */
    virtual void updateComponent() = 0;

    /** The component's value changed. */
    virtual void updateValue (const juce::var& newValue);

    /** A complex-data editor shows the object its component uses now (none when it has none). */
    virtual void updateComplexDataConnection();

    /** Any thread: the editor is reconnected on the message thread while the wrapper lives. */
    void onSourceChanged (ComplexDataUIBase* oldSource, ComplexDataUIBase* newSource) override;

    void asyncValueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& id) override;
    void valueTreeParentChanged (juce::ValueTree& tree) override;

    /** The component's key callback decides (listened to only when the script set one). */
    bool keyPressed (const juce::KeyPress& key, juce::Component* originatingComponent) override;

    /** Tells the component's key callback when the widget gains or loses the focus. */
    void globalFocusChanged (juce::Component* focusedComponent) override;

    /** 3 keeps the widget on top, 2 brings it to the front, 0 sends it to the back, 1 keeps its
        place; every level but 3 clears always-on-top. Any thread. */
    void zLevelChanged (int level) override;

    /** In 100 ms the widget takes the keyboard focus when it shows. */
    void wantsToGrabFocus() override;
    void wantsToLoseFocus() override;

    /** Message thread (the component's fade broadcaster). A fade-out of a hidden widget (or of
        time 0) only hides it. */
    void applyFade (bool shouldBeVisible, int fadeTimeMs);

    /** Message thread (the component's repaint broadcaster): a style-sheet look gets the
        component's pseudo state first. */
    void applyRepaint();

    /** The cursor the component (or the nearest parent panel that sets one) asks for: a panel's
        path is drawn into an 80 x 80 image with the hot spot at its fractions. A button keeps its
        own cursor unless it asks for "ParentCursor". False when none is set on the way up. */
    static bool getMouseCursorFor (ScriptComponent* c, juce::MouseCursor& cursor);

    /** The widget takes the cursor getMouseCursorFor gives, when there is one and it differs. */
    void applyInheritedMouseCursor();

    /** The widget's id is the component's name, a module widget gets the component's
        modulation popup data, a component with a key callback hears the widget's keys and
        focus; every property but the parent reaches updateComponent in index order, then the
        local look is applied. */
    void initAllProperties();

    //==============================================================================
    class ValuePopup;

    /** Where the popup's top-left corner goes, for the widget's bounds in the interface. */
    virtual juce::Point<int> getValuePopupPosition (juce::Rectangle<int> componentBounds) const;

    /** The text the popup shows while it lives (read every 30 ms). */
    virtual juce::String getTextForValuePopup() { return {}; }

    /** A new popup in the enclosing interface (it replaces the previous one), placed and
        filled; nothing outside an interface. */
    void openValuePopup();
    void updatePopupPosition();

    /** In 200 ms the popup fades out and is deleted. */
    void startPopupHideTimer();

    ValuePopup* getValuePopup() const noexcept { return currentPopup.get(); }

    /** The countdown startPopupHideTimer starts; its callback hides the popup. */
    juce::Timer& getPopupHideTimer() noexcept { return popupHandler; }

    //==============================================================================
    class AdditionalMouseCallback;

    /** One per mouse listener the component had when the properties were applied. */
    int getNumAdditionalMouseCallbacks() const noexcept { return mouseCallbacks.size(); }

protected:
    /** Takes the widget (a previous one is deleted). */
    void setComponent (std::unique_ptr<juce::Component> c);

    /** The component's current value of the property (its default when the tree lacks it), or
        the fallback when the component type has no such property. */
    juce::var getProperty (const juce::Identifier& id, const juce::var& fallback = {}) const;
    juce::Identifier getIdFor (int propertyIndex) const;

    /** For "processorId" or the component's slot-index property of a complex-data component:
        reconnects the editor and answers true; false for any other property. */
    bool checkComplexDataProperty (int propertyIndex);

    /** Hears when a complex-data component switches to another data object (until the wrapper
        goes). */
    void listenToComplexDataSource();

    /** Made from the component's local look-and-feel by initAllProperties; null without one. */
    juce::LookAndFeel* getLocalLookAndFeel() const noexcept { return localLookAndFeel.get(); }

    /** Makes the look-and-feel of the component's local look object (replacing the one made
        before) and sets it on the widget and its children; false (nothing changed) when the
        component has no local look object. */
    bool createLocalLookAndFeel();

    /** The main controller of the content's module, or null. */
    class MainController* getMainController() const;

    /** One mouse callback per mouse listener the component has now (the ones made before go). */
    void createMouseCallbacks();

private:
    /** The z-level, repaint and fade notices of the component reach this wrapper. */
    void listenToScriptComponent();

    ScriptContentComponent& contentComponent;
    ScriptComponent::Ptr scriptComponent;
    const int index;
    std::unique_ptr<juce::LookAndFeel> localLookAndFeel;
    std::unique_ptr<juce::Component> component;
    bool hasFocus = false, listensToFocus = false;

    struct ValuePopupHandler : public juce::Timer
    {
        explicit ValuePopupHandler (ScriptCreatedComponentWrapper& w) : wrapper (w) {}
        void timerCallback() override;
        ScriptCreatedComponentWrapper& wrapper;
    };

    std::unique_ptr<ValuePopup> currentPopup;
    ValuePopupHandler popupHandler{ *this };
    juce::OwnedArray<AdditionalMouseCallback> mouseCallbacks;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ScriptCreatedComponentWrapper)

    // Made on the message thread: the master's shared pointer is created lazily and without a
    // lock, so other threads only copy this one.
    juce::WeakReference<ScriptCreatedComponentWrapper> selfReference;
    JUCE_DECLARE_NON_COPYABLE (ScriptCreatedComponentWrapper)
};

} // namespace vezu
