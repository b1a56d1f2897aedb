/*
 * Turns mouse events on a widget and its children into calls of a script function, either with an
 * event object or, at the context-menu level, with the index of the chosen menu item. Plain events
 * arrive in sendMessage() through the shared base, while the menu path starts in mouseDown(); both
 * may wait for the entry's delay and both end in deliverMouseEvent(), which takes the locks and
 * calls the listener. The widget, the script component and this object can vanish during a delay
 * or an open menu, so they are held weakly and checked before use.
 */
#include "ui/scriptcomponents/AdditionalMouseCallback.h"

#include "control/LockHelpers.h"
#include "control/ModuleHost.h"
#include "control/ModuleHostOf.h"
#include "engine/scripting/JavascriptThreadPool.h"
#include "scripting/processor/JavascriptProcessor.h"
#include "scripting/processor/ProcessorWithScriptingContent.h"
#include "ui/look/PopupLookAndFeel.h"
#include "ui/scriptcomponents/ComponentWithAdditionalMouseProperties.h"
#include "ui/scriptcomponents/DynamicComponentWrapper.h"
#include "ui/scriptcomponents/MouseCallbackComponent.h"
#include "ui/widgets/SubmenuComboBox.h"

namespace vezu
{

namespace
{
using Callback = ScriptCreatedComponentWrapper::AdditionalMouseCallback;

constexpr int contextMenuLevel = MouseCallbackComponent::PopupMenuOnly;

juce::String markDisabled (const juce::String& item)
{
    // Only the last part of a submenu path is marked, so the item stays in its submenu:
    // "File::Save" has pathEnd 4 and becomes "File::~~Save~~".
    const auto pathEnd = item.lastIndexOf ("::");

    if (pathEnd < 0)
        return "~~" + item + "~~";

    return item.substring (0, pathEnd + 2) + "~~" + item.substring (pathEnd + 2) + "~~";
}
} // namespace

Callback::AdditionalMouseCallback (ScriptComponent* sc, juce::Component& w, const Entry& e)
    : widget (&w), scriptComponent (sc), entry (e)
{
    // One object per slot, made once and refilled for each event: a script that keeps the object
    // sees its values change with the next event of the same action.
    for (auto& o : eventObjects)
        o = juce::var (new juce::DynamicObject());

    w.addMouseListener (this, true);
}

Callback::~AdditionalMouseCallback()
{
    if (auto* w = widget.getComponent())
        w->removeMouseListener (this);

    // Delayed calls still waiting in a timer find null from here on and do nothing.
    masterReference.clear();
}

Callback::MenuRunner& Callback::getMenuRunner()
{
    static MenuRunner runner = [] (juce::PopupMenu& m, juce::Component* c, bool align)
    { return PopupLookAndFeel::showAtComponent (m, c, align); };
    return runner;
}

juce::StringArray Callback::createMenuItems (const Entry& entry, juce::Array<int>& ticked)
{
    juce::StringArray result;
    const auto items = entry.itemsFunction ? entry.itemsFunction() : juce::StringArray();
    // The index handed to the entry's functions, which skips headers and separators: in
    // "**File**", "Open", "__", "Save" the item "Save" has index 1, not 3.
    int n = 0;

    for (auto item : items)
    {
        if (item.startsWith ("**") || item.startsWith ("__"))
        {
            result.add (item);
            continue;
        }

        if (entry.textFunction && item.contains ("{DYNAMIC}"))
            item = item.replace ("{DYNAMIC}", entry.textFunction (n).toString());

        // Runs after the placeholder is filled, so the mark encloses the final text. An item that
        // already contains the mark is left alone, as a second pair would break it.
        if (!item.contains ("~~") && entry.enabledFunction && !entry.enabledFunction (n))
            item = markDisabled (item);

        if (entry.tickedFunction && entry.tickedFunction (n))
            ticked.add (n);

        result.add (item);
        ++n;
    }

    return result;
}

//==============================================================================
void Callback::mouseDown (const juce::MouseEvent& e)
{
    // The flags must match exactly: one more modifier held than the entry asks for opens no menu,
    // and the press goes to the click path below.
    if (entry.callbackLevel == contextMenuLevel && e.mods.getRawFlags() == entry.menuModifiers)
    {
        if (entry.listener == nullptr)
            return;

        if (entry.delayMs == 0)
        {
            showContextMenu (e);
            return;
        }

        // The event is copied into the lambda because the reference ends with this call, and the
        // weak reference covers a callback deleted during the wait.
        juce::WeakReference<AdditionalMouseCallback> safeThis (this);
        juce::Timer::callAfterDelay (entry.delayMs,
                                     [safeThis, copy = e]
                                     {
                                         if (auto* c = safeThis.get())
                                             c->showContextMenu (copy);
                                     });
        return;
    }

    sendFrom (ClicksOnly, e, Action::Clicked);
}

void Callback::mouseDrag (const juce::MouseEvent& e)
{
    // The distance is rounded first, so 3.6 pixels pass as 4 and 3.4 do not. It is the current
    // distance from the press, so events pause again when the mouse is dragged back near its
    // start.
    if (juce::roundToInt (e.getDistanceFromDragStart()) >= minDragDistance)
        ScriptMouseEvents::mouseDrag (e);
}

//==============================================================================
void Callback::sendMessage (const juce::MouseEvent& e, Action action, EnterState state)
{
    if (entry.delayMs == 0)
    {
        deliverMouseEvent (e, action, state, -1);
        return;
    }

    juce::WeakReference<AdditionalMouseCallback> safeThis (this);
    juce::Timer::callAfterDelay (entry.delayMs,
                                 [safeThis, copy = e, action, state]
                                 {
                                     if (auto* c = safeThis.get())
                                         c->deliverMouseEvent (copy, action, state, -1);
                                 });
}

void Callback::deliverMouseEvent (const juce::MouseEvent& e, Action action, EnterState state, int menuResult)
{
    auto* sc = scriptComponent.get();
    auto* w = widget.getComponent();

    if (sc == nullptr || w == nullptr)
        return;

    auto* host = sc->getContent().getScriptProcessor();
    auto* mc = host != nullptr ? host->getMainControllerOfContent() : nullptr;

    if (mc == nullptr)
        return;

    // A compilation holds the pool's lock for writing: its events are dropped, not queued.
    auto& compileLock = hostOf (mc)->getJavascriptThreadPool().getCompileLock();
    SimpleReadWriteLock::ScopedTryReadLock readLock (compileLock);

    // A thread that holds the write lock itself goes on without the read lock, so events raised
    // from within its own compilation still arrive.
    if (!readLock.holdsLock() && !compileLock.writeAccessIsLockedByCurrentThread())
        return;

    LockHelper scriptLock (mc, LockHelpers::Type::ScriptLock);

    auto* listener = entry.listener.get();

    if (listener == nullptr)
        return;

    juce::var args[2];
    args[0] = juce::var (sc);

    if (entry.callbackLevel == contextMenuLevel)
        args[1] = menuResult;
    else
    {
        // The action picks the slot; the clamp keeps the index inside the array whatever value the
        // action has.
        auto& object = eventObjects[(size_t) juce::jlimit (0, (int) eventObjects.size() - 1, (int) action)];
        MouseCallbackComponent::fillEventObject (object, e.getEventRelativeTo (w), entry.callbackLevel, action, state);

        // The walk starts at the component that was hit, so the nearest one with extra properties
        // wins and those further out are not asked.
        for (auto* c = e.eventComponent; c != nullptr; c = c->getParentComponent())
            if (auto* extra = dynamic_cast<ComponentWithAdditionalMouseProperties*> (c))
            {
                extra->attachAdditionalMouseProperties (e, object);
                break;
            }

        args[1] = object;
    }

    auto* jp = dynamic_cast<JavascriptProcessor*> (host);
    const juce::var::NativeFunctionArgs callArgs (juce::var(), args, 2);
    listener->call (jp != nullptr ? jp->getScriptEngine() : nullptr, callArgs, nullptr);
}

bool Callback::alignsMenuToBounds() const
{
    auto* sc = scriptComponent.get();

    if (sc == nullptr)
        return true;

    if (sc->getObjectName() == juce::Identifier ("ScriptPanel"))
        return (bool) sc->getPropertyValue ("popupMenuAlign");

    // A dynamic container's menu follows the data of the component it shows.
    if (sc->getObjectName() == juce::Identifier ("ScriptDynamicContainer"))
    {
        auto* w = widget.getComponent();
        auto* dynamic = dynamic_cast<dyncomp::Base*> (w);

        // For a wrapper its root decides instead of the widget itself; without a root the result
        // is false, unlike the default of true for other widgets.
        if (auto* wc = dynamic_cast<ScriptCreatedComponentWrappers::DynamicComponentWrapper::WrapperComponent*> (w))
            dynamic = wc->getRoot();

        return dynamic != nullptr && (bool) dynamic->getPropertyOrDefault ("popupMenuAlign");
    }

    return true;
}

void Callback::showContextMenu (const juce::MouseEvent& e)
{
    auto* w = widget.getComponent();

    if (w == nullptr)
        return;

    juce::Array<int> ticked;
    const auto items = createMenuItems (entry, ticked);
    auto menu = SubmenuComboBox::createSubMenuFromItems (items, ticked, &w->getLookAndFeel());

    juce::WeakReference<AdditionalMouseCallback> safeThis (this);
    const auto result = getMenuRunner() (menu, w, alignsMenuToBounds());

    // The menu runs modally, so this callback may be deleted before the runner returns; safeThis
    // is tested before any member is used. Result 0 means nothing was chosen, and id 1 is reported
    // as index 0.
    if (safeThis != nullptr && result != 0)
        deliverMouseEvent (e, Action::Clicked, EnterState::Nothing, result - 1);
}

} // namespace vezu
