// One drag a script started of one of its components inside its interface: the script's paint
// routine draws the drag image (on the scripting thread, recorded and replayed here), its
// "isValid" function judges each component the mouse enters and its drag callback learns where
// the drag ended. At most one lives per interface.
//
// Threads: message thread, except the paint routine, which runs on the scripting thread.
#pragma once

#include "scripting/api/core/WeakCallbackHolder.h"
#include "scripting/drawing/DrawActions.h"
#include "scripting/drawing/GraphicsObject.h"
#include "ui/scriptcomponents/ScriptContentComponent.h"

namespace vezu
{

class ScriptContentComponent::ComponentDragInfo : public DrawActions::Handler::Listener
{
public:
    using ScriptComponent = ScriptingApi::Content::ScriptComponent;

    /** Holds nothing to call unless the data has a "paintRoutine" and a "dragCallback" function
        of a live script: then canStart() is false and no drag ever starts. */
    ComponentDragInfo (ScriptContentComponent& parent, ScriptComponent* source, const juce::var& data);
    ~ComponentDragInfo() override;

    bool canStart() const noexcept { return graphics != nullptr; }

    /** The on-screen widget the drag starts from (the area component sits inside it). */
    void setSourceWidget (juce::Component* c) { sourceWidget = c; }

    /** Runs the paint routine on the scripting thread; its drawing starts the drag (or
        replaces the image of the running one) on the message thread. */
    void callPaintRoutine();

    /** Finds the topmost shown component under the mouse; without force a known target is
        kept. False when no component lies under the mouse. */
    bool updateHoverTarget (bool force, juce::String& targetIdOut);

    /** With force asks "isValid" for the current target (true without that function). */
    bool checkValid (bool force);

    /** Calls the drag callback with (valid, target id). */
    void drop();

    bool isFinished() const noexcept { return finished; }
    bool isValid() const noexcept { return valid; }
    const juce::String& getTargetId() const noexcept { return targetId; }
    ScriptComponent* getTarget() const noexcept { return target.get(); }
    ScriptComponent* getSource() const noexcept { return dynamic_cast<ScriptComponent*> (source.getObject()); }
    const juce::var& getDragData() const noexcept { return dragData; }
    juce::Component* getAreaComponent() const noexcept { return areaComponent.get(); }

    /** The drawing recorded last, at the widget's display scale. */
    juce::Image createDragImage();
    const juce::Image& getDragImage() const noexcept { return dragImage; }

    void newPaintActionsAvailable (int flags) override;

private:
    JavascriptProcessor* getProcessor() const;
    void runPaintRoutine();
    void startJuceDrag();

    bool finished = false;
    std::unique_ptr<juce::Component> areaComponent;
    ScriptingObjects::GraphicsObject::Ptr graphics;
    bool valid = false;
    juce::String targetId;
    juce::WeakReference<ScriptComponent> target;
    juce::Component::SafePointer<juce::Component> sourceWidget;
    ScriptContentComponent& parent;
    juce::Image dragImage;
    double dragImageScale = 1.0;
    juce::var source, dragData;
    WeakCallbackHolder paintRoutine, dragCallback;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ComponentDragInfo)
    JUCE_DECLARE_NON_COPYABLE (ComponentDragInfo)
};

} // namespace vezu
