/*
 * Runs one script-started drag from the recording of its image to the final callback. A paint
 * request goes from callPaintRoutine() to runPaintRoutine(), and the drawing comes back through
 * newPaintActionsAvailable(): while no drag is running it starts one, later it replaces the image.
 * updateHoverTarget() stores the target id that checkValid() passes to the script, so the hover
 * update has to come first. drop() reports the stored verdict and id and marks the drag as
 * finished.
 */
#include "ui/scriptcomponents/ComponentDragInfo.h"

#include "control/LockHelpers.h"
#include "control/ModuleHost.h"
#include "control/ModuleHostOf.h"
#include "engine/scripting/JavascriptThreadPool.h"
#include "scripting/api/core/VarConversions.h"
#include "ui/matrix/MatrixController.h"
#include "scripting/processor/JavascriptProcessor.h"
#include "scripting/processor/ProcessorWithScriptingContent.h"

#include <optional>

namespace vezu
{

namespace
{
using DragInfo = ScriptContentComponent::ComponentDragInfo;

// Null when the var holds no script component or the content's processor is no
// JavascriptProcessor; callPaintRoutine() and checkValid() test for that.
JavascriptProcessor* processorOf (const juce::var& source)
{
    if (auto* sc = dynamic_cast<ScriptingApi::Content::ScriptComponent*> (source.getObject()))
        return dynamic_cast<JavascriptProcessor*> (sc->getContent().getScriptProcessor());

    return nullptr;
}

juce::var member (const juce::var& data, const char* key)
{
    return data.getDynamicObject() != nullptr ? data[key] : juce::var::undefined();
}

/** Shown inside the interface: it and every parent up to the interface are visible. */
bool isShownWithin (const juce::Component* c, const juce::Component& interface)
{
    for (; c != nullptr && c != &interface; c = c->getParentComponent())
        if (!c->isVisible())
            return false;

    return c == &interface;
}

void requestRepaint (ScriptingApi::Content::ScriptComponent* sc)
{
    if (sc != nullptr)
        sc->sendRepaintMessage();
}
} // namespace

// The initialisers run in the header's member order. There source is declared before the two
// callbacks, whose processorOf() calls read it; moving the callbacks above it in the class would
// make them read an unbuilt var.
DragInfo::ComponentDragInfo (ScriptContentComponent& p, ScriptComponent* sourceComponent, const juce::var& data)
    : parent (p), source (sourceComponent), dragData (data),
      paintRoutine (processorOf (source), nullptr, member (data, "paintRoutine"), 2),
      dragCallback (processorOf (source), nullptr, member (data, "dragCallback"), 1)
{
    if (!paintRoutine.isValid() || !dragCallback.isValid())
        return;

    // Created only after both callbacks proved valid: canStart(), callPaintRoutine() and
    // createDragImage() take a null graphics as a drag that cannot run.
    graphics = new ScriptingObjects::GraphicsObject (getProcessor(), nullptr);
    paintRoutine.incRefCount();
    dragCallback.incRefCount();
    paintRoutine.setThisObject (sourceComponent);
    graphics->getDrawHandler().addDrawActionListener (this);
}

DragInfo::~ComponentDragInfo()
{
    paintRoutine.clear();
    dragCallback.clear();
    dragData = juce::var();
    // From here on a paint job still waiting in the pool gets null from its weak reference and
    // does nothing.
    masterReference.clear();

    // Has to happen while graphics is still held, since the handler is reached through it.
    if (graphics != nullptr)
        graphics->getDrawHandler().removeDrawActionListener (this);

    graphics = nullptr;
    source = juce::var();
    dragImage = {};
    areaComponent = nullptr;
}

JavascriptProcessor* DragInfo::getProcessor() const
{
    return processorOf (source);
}

void DragInfo::callPaintRoutine()
{
    if (!paintRoutine.isValid() || graphics == nullptr)
        return;

    auto* jp = getProcessor();
    auto* mc = jp != nullptr ? jp->getScriptMainController() : nullptr;

    if (mc == nullptr)
        return;

    // On the message thread the routine is queued as a job, and the weak reference allows this
    // object to be deleted before the job's turn. On another thread the routine runs at once.
    if (juce::MessageManager::getInstance()->isThisTheMessageThread())
    {
        juce::WeakReference<ComponentDragInfo> safeThis (this);
        hostOf (mc)->getJavascriptThreadPool().addJob (JavascriptThreadPool::Task::DeferredPaint, jp,
                                                       [safeThis] (JavascriptProcessor*)
                                                       {
                                                           if (auto* d = safeThis.get())
                                                               d->runPaintRoutine();

                                                           return juce::Result::ok();
                                                       });
        return;
    }

    runPaintRoutine();
}

void DragInfo::runPaintRoutine()
{
    auto* sc = getSource();

    if (sc == nullptr || graphics == nullptr)
        return;

    auto area = VarConversions::toRectangleFloat (member (dragData, "area"));

    // An area lacking either dimension, such as 0 x 20, is replaced by the source's local bounds.
    // createDragImage() applies the same rule, so the drawing and the image agree in size.
    if (area.getWidth() <= 0.0f || area.getHeight() <= 0.0f)
        area = VarConversions::toRectangleFloat (sc->getLocalBounds (0.0f));

    auto* o = new juce::DynamicObject();
    // The var shares ownership of the raw object, so o stays usable as long as object lives and
    // needs no delete.
    juce::var object (o);
    o->setProperty ("area", VarConversions::rectangleToVar (area));
    o->setProperty ("source", sc->getName().toString());
    o->setProperty ("target", targetId);
    o->setProperty ("valid", valid);

    juce::var args[2] = { juce::var (graphics.get()), object };
    paintRoutine.callSyncWithArgs (args, 2);
    graphics->getDrawHandler().flush();
}

void DragInfo::newPaintActionsAvailable (int)
{
    if (parent.isScriptDragRunning())
    {
        parent.setScriptDragImage (juce::ScaledImage (createDragImage(), dragImageScale));
        return;
    }

    startJuceDrag();
}

void DragInfo::startJuceDrag()
{
    auto* widget = sourceWidget.getComponent();

    if (widget == nullptr)
        return;

    std::optional<juce::Point<int>> offset;

    if (auto o = member (dragData, "offset"); !o.isUndefined())
    {
        juce::String error;
        const auto p = VarConversions::toPointFloat (o, &error);

        // An offset that fails to parse counts as none, and a null pointer is passed on. Fractions
        // are cut off: 10.7, 4.2 becomes 10, 4.
        if (error.isEmpty())
            offset = juce::Point<int> ((int) p.x, (int) p.y);
    }

    juce::Component* dragSource = widget;
    const auto area = VarConversions::toRectangleInt (member (dragData, "area"));

    if (area.getWidth() > 0 && area.getHeight() > 0)
    {
        areaComponent = std::make_unique<juce::Component>();
        widget->addAndMakeVisible (areaComponent.get());
        areaComponent->setBounds (area);
        // The area component only marks the dragged region; clicks still go to the widget.
        areaComponent->setInterceptsMouseClicks (false, false);
        dragSource = areaComponent.get();
    }

    // Drawn in a statement of its own because createDragImage() also sets the scale that the next
    // one reads.
    const auto image = createDragImage();
    parent.startScriptDrag (dragData, dragSource, juce::ScaledImage (image, dragImageScale),
                            offset.has_value() ? &*offset : nullptr);
}

juce::Image DragInfo::createDragImage()
{
    auto* sc = getSource();
    auto size = VarConversions::toRectangleFloat (member (dragData, "area"));

    // As for the paint routine: an empty area stands for the whole source.
    if ((size.getWidth() <= 0.0f || size.getHeight() <= 0.0f) && sc != nullptr)
        size = VarConversions::toRectangleFloat (sc->getLocalBounds (0.0f));

    const auto w = juce::roundToInt (size.getWidth()), h = juce::roundToInt (size.getHeight());
    const auto scale =
        sourceWidget != nullptr
            ? (double) juce::Component::getApproximateScaleFactorForComponent (sourceWidget.getComponent())
            : 1.0;

    // Without a size or a graphics object the image becomes null and dragImageScale keeps its last
    // value.
    if (w <= 0 || h <= 0 || graphics == nullptr)
    {
        dragImage = {};
        return dragImage;
    }

    dragImage = graphics->getDrawHandler().drawToImage (w, h, (float) scale);
    dragImageScale = scale;
    return dragImage;
}

bool DragInfo::updateHoverTarget (bool force, juce::String& targetIdOut)
{
    if (!parent.isScriptDragRunning())
        return false;

    // A known id is returned without a search, so the target changes only on a forced call or when
    // no id is stored.
    if (!force && targetId.isNotEmpty())
    {
        targetIdOut = targetId;
        return true;
    }

    const auto point = parent.getLocalPoint (nullptr, parent.getDragMousePosition()).roundToInt();
    targetId = {};

    // Backwards, so that the first hit is the topmost component.
    for (int i = parent.getNumWrappers(); --i >= 0;)
    {
        auto* w = parent.getWrapper (i);
        auto* c = w != nullptr ? w->getComponent() : nullptr;

        if (c == nullptr || !isShownWithin (c, parent))
            continue;

        if (!parent.getLocalArea (c->getParentComponent(), c->getBounds()).contains (point))
            continue;

        auto* newTarget = w->getScriptComponent();

        if (newTarget != target.get())
        {
            requestRepaint (target.get());
            requestRepaint (newTarget);
        }

        target = newTarget;
        targetId = newTarget != nullptr ? newTarget->getName().toString() : juce::String();
        targetIdOut = targetId;
        return true;
    }

    // No hit: the verdict is reset along with the target, so a drop straight after this reports
    // false with an empty id.
    requestRepaint (target.get());
    target = nullptr;
    valid = false;
    return false;
}

bool DragInfo::checkValid (bool force)
{
    if (!force)
        return valid;

    // Stays true when there is no "isValid" function or its call fails. A function that returns
    // nothing leaves a void value, which reads as false.
    bool result = true;
    const auto isValidFunction = member (dragData, "isValid");

    if (auto* jp = getProcessor(); jp != nullptr && isValidFunction.isObject())
    {
        // The lock covers the building of the holder as well as the call, and check is destroyed
        // before the lock is released.
        LockHelper sl (jp->getScriptMainController(), LockHelpers::Type::ScriptLock);
        WeakCallbackHolder check (jp, nullptr, isValidFunction, 1);

        if (check.isValid())
        {
            check.incRefCount();
            juce::var arg (targetId), returned;

            if (check.callSyncWithArgs (&arg, 1, &returned).wasOk())
                result = (bool) returned;
        }
    }

    requestRepaint (target.get());
    valid = result;
    return valid;
}

void DragInfo::drop()
{
    areaComponent = nullptr;

    // A modulation source dropped on a slider connects there: the script hears nothing.
    if (MatrixContent::Controller::ModulationDragger::getSourceIndex (dragData) != -1)
    {
        targetId = {};
        target = nullptr;
        finished = true;
        return;
    }

    // The arguments hold copies, so clearing targetId after the call does not touch them.
    juce::var args[2] = { juce::var (valid), juce::var (targetId) };
    dragCallback.callWithArgs (args, 2);
    targetId = {};

    // Weakly: a counted reference could make the last owner of a component whose module is
    // gone, and its destructor needs the module.
    if (target != nullptr)
        juce::MessageManager::callAsync (
            [t = target]
            {
                if (auto* sc = t.get())
                    sc->sendRepaintMessage();
            });

    finished = true;
}

} // namespace vezu
