// A script's mouse listener on any interface widget: it hears the widget and its children, passes
// on the events the listener's callback level asks for, and for the context-menu level shows the
// listener's menu and reports the chosen item instead.
//
// Threads: message thread. Listener functions run there too, under the script lock, and are
// skipped while a compilation holds the scripting pool.
#pragma once

#include "ui/scriptcomponents/ScriptCreatedComponentWrapper.h"
#include "ui/scriptcomponents/ScriptMouseEvents.h"

#include <array>
#include <functional>

namespace vezu
{

class ScriptCreatedComponentWrapper::AdditionalMouseCallback : public ScriptMouseEvents<juce::MouseListener>
{
public:
    using Entry = ScriptComponent::MouseListenerData;

    AdditionalMouseCallback (ScriptComponent* sc, juce::Component& widget, const Entry& entry);
    ~AdditionalMouseCallback() override;

    /** The menu texts with the placeholders filled and disabled items marked; ticked gets the
        indexes of the ticked items. Headers ("**") and separators ("__") count as no item. */
    static juce::StringArray createMenuItems (const Entry& entry, juce::Array<int>& ticked);

    /** Shows a menu modally and gives the chosen id (0 for none). Replaceable for tests. */
    using MenuRunner = std::function<int (juce::PopupMenu&, juce::Component*, bool alignToBounds)>;
    static MenuRunner& getMenuRunner();

    /** The minimum distance from the mouse-down point that counts as a drag. */
    static constexpr int minDragDistance = 4;

    int getCallbackLevel() const override { return entry.callbackLevel; }

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;

private:
    /** The step the listener's description calls sendMouseEvent: the rule shared with the
        mouse-callback component takes that widget's own name, sendMessage. */
    void sendMessage (const juce::MouseEvent& e, Action action, EnterState state) override;
    void deliverMouseEvent (const juce::MouseEvent& e, Action action, EnterState state, int menuResult);
    void showContextMenu (const juce::MouseEvent& e);
    bool alignsMenuToBounds() const;

    juce::Component::SafePointer<juce::Component> widget;
    juce::WeakReference<ScriptComponent> scriptComponent;
    const Entry entry;
    std::array<juce::var, 10> eventObjects;

    JUCE_DECLARE_WEAK_REFERENCEABLE (AdditionalMouseCallback)
    JUCE_DECLARE_NON_COPYABLE (AdditionalMouseCallback)
};

} // namespace vezu
