/*
 * Shows a script's content as widgets and keeps them in step with it. Each script component gets a
 * wrapper at its own content index, and shownValues holds the value last shown at the same index.
 * Compile and rebuild notices go through rebuildNotifier to the message thread, where
 * rebuildWrappers deletes the old wrappers and makes new ones in several passes. Later changes
 * arrive as refreshes of single wrappers or as value updates. The modal overlay, screenshots and
 * script-started drags work on the same wrappers, and weak references guard against content,
 * module or view going away in between.
 */
#include "ui/scriptcomponents/ScriptContentComponent.h"

#include "control/ModuleHost.h"
#include "control/ModuleHostOf.h"
#include "engine/scripting/GlobalScriptCompileBroadcaster.h"
#include "engine/automation/VezuPluginParameterBase.h"
#include "processors/synth/ModulatorSynthChain.h"
#include "runtime/dispatch/RootObject.h"
#include "scripting/content/ScriptPanel.h"
#include "scripting/content/ScriptSlider.h"
#include "scripting/drawing/ScriptShader.h"
#include "scripting/processor/ProcessorWithScriptingContent.h"
#include "ui/css/ControlledDataProvider.h"
#include "ui/scriptcomponents/ComponentDragInfo.h"
#include "ui/scriptcomponents/ScriptCreatedComponentWrappers.h"
#include "ui/widgets/MacroControlledObject.h"
#include "ui/matrix/MatrixController.h"

#include <optional>

namespace vezu
{

// Dims the interface behind an open popup panel. The popup lies in front of it, so a click that
// lands here is a click beside the popup and closes it. showModalPopup fills the references and
// hideModalOverlay empties them; they are weak because a rebuild can delete the widget while the
// script's panel lives on.
struct ScriptContentComponent::ModalOverlay final : public juce::Component
{
    explicit ModalOverlay (ScriptContentComponent& p) : parent (p)
    {
        setInterceptsMouseClicks (true, true);
        setVisible (false);
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black.withAlpha ((juce::uint8) 0x99)); }
    void mouseDown (const juce::MouseEvent&) override { parent.closeModalPopup(); }

    ScriptContentComponent& parent;
    juce::WeakReference<ScriptingApi::Content::ScriptComponent> popupPanel;
    juce::WeakReference<ScriptCreatedComponentWrapper> popupWrapper;
    juce::Component::SafePointer<juce::Component> popupComponent;

    // The parent panel a child panel's component was taken from, and its place among the
    // parent's children.
    juce::Component::SafePointer<juce::Component> liftedFrom;
    // -1 means the popup was not taken out of a parent panel.
    int liftedIndex = -1;
};

/** Rebuilds with the content it was handed: at once on the message thread, else there later,
    with the last content handed over, when it still lives. */
struct ScriptContentComponent::ContentRebuildNotifier final : public juce::AsyncUpdater
{
    explicit ContentRebuildNotifier (ScriptContentComponent& p) : parent (p) {}
    ~ContentRebuildNotifier() override { cancelPendingUpdate(); }

    void rebuildWith (ScriptingApi::Content* c)
    {
        {
            // The lock covers just the pointer, not the rebuild, so another thread handing over
            // content waits briefly at most.
            const juce::SpinLock::ScopedLockType sl (contentLock);
            contentToRebuildWith = c;
        }

        if (juce::MessageManager::getInstance()->isThisTheMessageThread())
        {
            // An update still queued from another thread would rebuild a second time with the same
            // content.
            cancelPendingUpdate();
            rebuildIfContentAlive();
        }
        else
            triggerAsyncUpdate();
    }

    void rebuildIfContentAlive()
    {
        ScriptingApi::Content* c = nullptr;

        {
            const juce::SpinLock::ScopedLockType sl (contentLock);
            c = contentToRebuildWith.get();
        }

        // With the content or the module gone nothing is rebuilt, and the wrappers there are stay
        // as they were.
        if (c != nullptr && parent.processorRef != nullptr)
            parent.rebuildWrappers (c);
    }

    void handleAsyncUpdate() override { rebuildIfContentAlive(); }

    // Handed over on the thread that asks (the scripting thread after a compile).
    juce::SpinLock contentLock;
    juce::WeakReference<ScriptingApi::Content> contentToRebuildWith;
    ScriptContentComponent& parent;
};

/** Every notice on the module's other sender places, shows and fills every wrapper again. */
struct ScriptContentComponent::Updater final : public Processor::OtherListener
{
    Updater (ScriptContentComponent& p, Processor& module) : OtherListener (&module, 0), parent (p) {}

    void otherChange (Processor*) override { parent.refreshAllWrappers(); }

    ScriptContentComponent& parent;
};

/** Hands the wrappers' mouse events to the view's parent while it lives: listening with the
    parent itself would leave a dangling listener in the widgets when the parent goes first. */
struct ScriptContentComponent::ParentMouseForwarder final : public juce::MouseListener
{
    void mouseMove (const juce::MouseEvent& e) override
    {
        forward ([&] (auto& c) { c.mouseMove (e); });
    }
    void mouseEnter (const juce::MouseEvent& e) override
    {
        forward ([&] (auto& c) { c.mouseEnter (e); });
    }
    void mouseExit (const juce::MouseEvent& e) override
    {
        forward ([&] (auto& c) { c.mouseExit (e); });
    }
    void mouseDown (const juce::MouseEvent& e) override
    {
        forward ([&] (auto& c) { c.mouseDown (e); });
    }
    void mouseDrag (const juce::MouseEvent& e) override
    {
        forward ([&] (auto& c) { c.mouseDrag (e); });
    }
    void mouseUp (const juce::MouseEvent& e) override
    {
        forward ([&] (auto& c) { c.mouseUp (e); });
    }
    void mouseDoubleClick (const juce::MouseEvent& e) override
    {
        forward ([&] (auto& c) { c.mouseDoubleClick (e); });
    }
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& d) override
    {
        forward ([&] (auto& c) { c.mouseWheelMove (e, d); });
    }
    void mouseMagnify (const juce::MouseEvent& e, float scale) override
    {
        forward ([&] (auto& c) { c.mouseMagnify (e, scale); });
    }

    template <typename F> void forward (F&& f)
    {
        // The event goes on unchanged, so its position is still relative to the component it came
        // from, not to the target.
        if (auto* p = target.getComponent())
            f (*p);
    }

    juce::Component::SafePointer<juce::Component> target;
};

namespace
{
/** Holds back every module notification of the processor's controller while the wrappers
    are made or deleted, so none reaches a half-built or half-deleted interface; what queued
    meanwhile is delivered once after. Nothing without a processor. */
struct DispatchSuspension
{
    // The suspension lasts as long as this object, so it has to be a named local in the scope that
    // makes or deletes the wrappers; a temporary would end it at once. The reason is handed on to
    // the suspender.
    DispatchSuspension (Processor* p, const char* reason)
    {
        if (auto* host = p != nullptr ? p->getModuleHost() : nullptr)
            suspender.emplace (host->getRootDispatcher(), reason);
    }

    std::optional<dispatch::ScopedGlobalSuspender> suspender;
};

/** The host index of the interface control's parameter, -1 when it has none. */
int hostParameterIndexOf (juce::AudioProcessor& plugin, int componentIndex)
{
    constexpr int interfaceControlKind = 2;

    // The position of a control in the host's list differs from its component index: with 8
    // parameters ahead of the first control, that control has host index 8. The qualified call
    // asks the JUCE base class for this position even if a subclass has a method of the same name.
    for (auto* p : plugin.getParameters())
        if (auto* v = dynamic_cast<VezuPluginParameterBase*> (p))
            if (v->getParameterKind() == interfaceControlKind && v->getControlledAttributeIndex() == componentIndex)
                return p->juce::AudioProcessorParameter::getParameterIndex();

    return -1;
}
} // namespace

// The overlay and the notifier are made in the initialiser list because rebuildWrappers, called
// from the body, already uses the overlay. The overlay becomes a child at the very end, after the
// first widgets.
ScriptContentComponent::ScriptContentComponent (ProcessorWithScriptingContent* p)
    : processor (p), processorRef (dynamic_cast<Processor*> (p)), modalOverlay (std::make_unique<ModalOverlay> (*this)),
      rebuildNotifier (std::make_unique<ContentRebuildNotifier> (*this))
{
    if (auto* proc = processorRef.get())
        updater = std::make_unique<Updater> (*this, *proc);

    setName ("Content");
    rebuildWrappers (processor != nullptr ? processor->getContent() : nullptr);
    setInterceptsMouseClicks (true, true);
    setWantsKeyboardFocus (true);

    if (auto* proc = processorRef.get())
    {
        proc->addDeleteListener (this);

        if (auto* mc = processor->getMainControllerOfContent())
            hostOf (mc)->getScriptCompileBroadcaster().addScriptCompileListener (this, true);
    }

    addChildComponent (modalOverlay.get());
}

ScriptContentComponent::~ScriptContentComponent()
{
    // First of all, so that no queued rebuild can make new wrappers while the view is being taken
    // down.
    rebuildNotifier->cancelPendingUpdate();
    currentDragInfo = nullptr;

    if (auto* c = content.get())
    {
        c->removeRebuildListener (this);
        c->removeScreenshotListener (this);
        c->textInputBroadcaster.removeListener (this);
    }

    if (auto* proc = processorRef.get())
    {
        // Stays in force until this block ends, and so covers deleteAllWrappers below.
        const DispatchSuspension suspended (proc, "delete scripting UI");

        // A delete notice has cleared the host pointer already while the module still lives.
        auto* host = dynamic_cast<ProcessorWithScriptingContent*> (proc);

        if (auto* mc = host != nullptr ? host->getMainControllerOfContent() : nullptr)
            hostOf (mc)->getScriptCompileBroadcaster().removeScriptCompileListener (this);

        proc->removeDeleteListener (this);
        deleteAllWrappers();
    }
    else
        deleteAllWrappers();
}

// Searches the top-level wrappers and returns the first with this name, else null. Wrappers that a
// panel holds for its own children are not looked at.
ScriptCreatedComponentWrapper* ScriptContentComponent::getWrapperFor (const juce::Identifier& componentName) const
{
    for (auto* w : wrappers)
        if (auto* sc = w->getScriptComponent(); sc != nullptr && sc->getName() == componentName)
            return w;

    return nullptr;
}

juce::Component* ScriptContentComponent::getWrapperComponent (const ScriptingApi::Content::ScriptComponent* c) const
{
    auto* shown = content.get();

    if (c == nullptr || shown == nullptr)
        return nullptr;

    // Compared by name, not by address, so a script object from before a recompile still finds the
    // widget that now carries its name. The index check matters while the wrappers are deleted but
    // the content still lists its components.
    for (int i = 0; i < shown->getNumComponents(); ++i)
        if (auto* sc = shown->getComponentByIndex (i); sc != nullptr && sc->getName() == c->getName())
            return juce::isPositiveAndBelow (i, wrappers.size()) ? wrappers[i]->getComponent() : nullptr;

    return nullptr;
}

ScriptingApi::Content::ScriptComponent* ScriptContentComponent::getScriptComponentFor (const juce::Component* c) const
{
    // A std::function because the search calls itself: panels hold wrappers for child panels to
    // any depth. The match is on the wrapper's own component; a part inside a widget gives null.
    std::function<ScriptCreatedComponentWrapper*(ScriptCreatedComponentWrapper*)> find;
    find = [&] (ScriptCreatedComponentWrapper* w) -> ScriptCreatedComponentWrapper*
    {
        if (w->getComponent() == c)
            return w;

        if (auto* pw = dynamic_cast<ScriptCreatedComponentWrappers::PanelWrapper*> (w))
            for (int i = 0; i < pw->getNumChildWrappers(); ++i)
                if (auto* found = find (pw->getChildWrapper (i)))
                    return found;

        return nullptr;
    };

    if (c != nullptr)
        for (auto* w : wrappers)
            if (auto* found = find (w))
                return found->getScriptComponent();

    return nullptr;
}

void ScriptContentComponent::deleteAllWrappers()
{
    for (auto* w : wrappers)
        if (auto* sc = w->getScriptComponent())
        {
            // Taken off before the wrappers are deleted, since the script component is reached
            // through its wrapper. It may live on and would otherwise keep notifying this view.
            sc->removeChangeListener (this);
            sc->removeRefreshListener (this);
        }

    // Emptied together with the wrappers because both lists share one index. A second call finds
    // both empty and does nothing more to them.
    shownValues.clearQuick();
    wrappers.clear (true);

    // The sheets and states of the widgets just deleted.
    css.clearCache();
    stateTracker.clear();
}

// Makes a new provider at each call and gives null when there is no controller.
simple_css::StyleSheet::Collection::DataProvider* ScriptContentComponent::createDataProvider()
{
    if (auto* mc = processor != nullptr ? processor->getMainControllerOfContent() : nullptr)
        return new ControlledDataProvider (*mc);

    return nullptr;
}

// Works in passes because widgets depend on each other: all wrappers are made first, then each is
// placed, as its parent may come later in the list, and then open popups are shown again. The
// suspension covers the whole method. Null content changes nothing and leaves the present widgets
// in place.
void ScriptContentComponent::rebuildWrappers (ScriptingApi::Content* newContent)
{
    const DispatchSuspension suspended (processorRef.get(), "rebuild scripting UI");

    if (newContent == nullptr)
        return;

    // The panel stays open in the script: the new wrappers show it again.
    hideModalOverlay();
    currentTextInput = nullptr;

    if (auto* old = content.get(); old != nullptr)
    {
        // Removed even when the content is the same, because adding the listener again below is
        // what brings back a request that is still open.
        old->textInputBroadcaster.removeListener (this);

        if (old != newContent)
        {
            old->removeRebuildListener (this);
            old->removeScreenshotListener (this);
        }
    }

    // Set before the wrappers are made: create gets just this view and an index, not the content.
    content = newContent;
    deleteAllWrappers();

    newContent->addRebuildListener (this);
    newContent->addScreenshotListener (this);
    guides = newContent->getVisualGuides();

    // The last request comes at once: one still open shows again on the new wrappers.
    newContent->textInputBroadcaster.addListener (
        this, [] (ScriptContentComponent& view, ScriptingApi::Content::TextInputDataBase::Ptr input)
        { view.setTextInput (input); });

    valuePopupProperties = new ScriptCreatedComponentWrapper::ValuePopup::Properties (
        processor != nullptr ? processor->getMainControllerOfContent() : nullptr, newContent->getValuePopupData());

    // Counts the controls marked as plugin parameters, not all components: if those at index 1 and
    // 3 are marked, they get 0 and 1. Used when there is no host parameter list.
    int parameterCounter = 0;
    auto* plugin = dynamic_cast<juce::AudioProcessor*> (
        hostOf (processor != nullptr ? processor->getMainControllerOfContent() : nullptr));

    for (int i = 0; i < newContent->getNumComponents(); ++i)
    {
        auto* sc = newContent->getComponentByIndex (i);
        auto* w = wrappers.add (ScriptCreatedComponentWrappers::create (*this, i));
        // Added right after the wrapper, before the check for a missing component can skip the
        // rest, so that wrappers[i] and shownValues[i] belong together even for a wrapper without
        // a widget.
        shownValues.add (sc->getValue());
        sc->addChangeListener (this);
        sc->addRefreshListener (this);

        auto* c = w->getComponent();

        if (c == nullptr)
            continue;

        juce::Component* target = this;

        // A parent listed after its child has no wrapper yet: the child waits under the
        // interface and moves in when refreshWrapper below runs.
        if (auto* parentSc = sc->getParentScriptComponent())
        {
            const auto parentIndex = parentSc->getIndex();

            // Child 2 with parent 5 finds three wrappers so far, so 5 is out of range and the
            // child stays directly under this view for now. The second test keeps a component from
            // becoming its own parent.
            if (juce::isPositiveAndBelow (parentIndex, wrappers.size()) && parentIndex != i)
                if (auto* pc = wrappers[parentIndex]->getComponent())
                    target = pc;
        }

        // A viewport shows one viewed component instead of taking children. The false leaves
        // deletion to the wrapper rather than to the viewport.
        if (auto* vp = dynamic_cast<juce::Viewport*> (target))
            vp->setViewedComponent (c, false);
        else
        {
            target->addChildComponent (c);
            c->setVisible ((bool) sc->getPropertyValue ("visible"));
        }

        if ((bool) sc->getPropertyValue ("isPluginParameter"))
        {
            // In an instance the host's own index; custom automation slots come first and a
            // control that cannot be automated has none (a stored -1 would read as parameter 0
            // to the host). Without a host, content order.
            if (plugin != nullptr && !plugin->getParameters().isEmpty())
            {
                if (const auto hostIndex = hostParameterIndexOf (*plugin, i); hostIndex >= 0)
                    c->getProperties().set ("AAXPluginParameterIndex", hostIndex);
            }
            else
            {
                c->getProperties().set ("AAXPluginParameterIndex", parameterCounter++);
            }
        }
    }

    // Comes before the refresh loop, which updates macro-controlled widgets, so outdated
    // connections are dropped by then.
    checkMacroConnections();

    for (int i = 0; i < wrappers.size(); ++i)
        refreshWrapper (i);

    addParentMouseListener();

    // A modal popup open in the script shows again in the new overlay, once every panel is
    // placed (a child panel's place is known only then).
    for (int i = 0; i < wrappers.size(); ++i)
    {
        // Takes the value stored when the wrapper was made, then passes on to the child panels,
        // which have no entry of their own in shownValues.
        if (auto* pw = dynamic_cast<ScriptCreatedComponentWrappers::PanelWrapper*> (wrappers[i]))
        {
            pw->updateValue (shownValues[i]);
            pw->updateChildValues();
        }
    }

    if (modalOverlay != nullptr && modalOverlay->getParentComponent() == this)
        modalOverlay->toFront (false);

    repaint();
}

void ScriptContentComponent::contentWasRebuilt()
{
    requestRebuild();

    // Keyboard focus is wanted just while the script has key callbacks; without them this view
    // does not ask for keys.
    if (auto* c = content.get())
        setWantsKeyboardFocus (c->getNumKeyPressCallbacks() > 0);
}

void ScriptContentComponent::setTextInput (ScriptingApi::Content::TextInputDataBase::Ptr input)
{
    JUCE_ASSERT_MESSAGE_THREAD

    currentTextInput = input;

    // An empty or finished request clears what was open and shows nothing.
    if (input == nullptr || input->done)
        return;

    // The editor goes into the component the request names, or into the view itself when no name
    // is given or no widget carries it.
    juce::Component* host = this;

    if (input->parentId.isNotEmpty())
        if (auto* w = getWrapperFor (input->parentId); w != nullptr && w->getComponent() != nullptr)
            host = w->getComponent();

    input->show (*host);
}

// Drops macro connections that now point at a different control. Connections are found by
// component index but also carry a name: if a macro was connected to index 2 as "Cutoff" and the
// script now has "Resonance" there, the connection is removed rather than moving the wrong
// control.
void ScriptContentComponent::checkMacroConnections()
{
    auto* proc = processorRef.get();
    auto* c = content.get();
    auto* host = proc != nullptr ? proc->getModuleHost() : nullptr;
    auto* chain = host != nullptr ? host->getMainSynthChain() : nullptr;

    if (c == nullptr || chain == nullptr)
        return;

    MacroControlBroadcaster& macros = *chain;

    for (int i = 0; i < wrappers.size(); ++i)
    {
        auto* sc = c->getComponentByIndex (i);
        auto* macro = macros.getMacroControlData (macros.getMacroIndexForParameter (proc, i));

        if (sc == nullptr || macro == nullptr)
            continue;

        for (int j = 0; j < macro->getNumParameters(); ++j)
        {
            auto* p = macro->getParameter (j);

            // Custom automation and connections to other modules or other indexes are left alone;
            // just a matching index with a different name counts as outdated.
            if (p != nullptr && !p->isCustomAutomation() && p->getProcessor() == proc && p->getParameter() == i &&
                p->getParameterName() != sc->getName().toString())
            {
                // Removing shifts the entries after j, so the loop stops here instead of going on
                // with changed positions.
                macro->removeParameter (j, dispatch::sendNotificationAsync);
                break;
            }
        }
    }
}

// Without a parent there is nobody to forward to. This is the case for the build in the
// constructor, so that one attaches nothing.
void ScriptContentComponent::addParentMouseListener()
{
    auto* parent = getParentComponent();

    if (parent == nullptr || wrappers.isEmpty())
        return;

    if (parentMouseForwarder == nullptr)
        parentMouseForwarder = std::make_unique<ParentMouseForwarder>();

    // One forwarder serves every widget and is pointed at the present parent each time, so widgets
    // that already listen to it follow along.
    parentMouseForwarder->target = parent;

    // The true also brings events from components nested inside the widget.
    for (auto* w : wrappers)
        if (auto* c = w->getComponent())
            c->addMouseListener (parentMouseForwarder.get(), true);
}

void ScriptContentComponent::visualGuidesChanged()
{
    // Reads the guides when it runs, not when the notice came, so a delayed call shows the latest
    // ones. Without content the list becomes empty.
    const auto apply = [] (ScriptContentComponent& view)
    {
        auto* c = view.content.get();
        view.guides = c != nullptr ? c->getVisualGuides() : juce::Array<ScriptingApi::Content::VisualGuide>();
        view.repaint();
    };

    if (juce::MessageManager::getInstance()->isThisTheMessageThread())
    {
        apply (*this);
        return;
    }

    // The view may be deleted before the message is handled, so the safe pointer is checked there.
    juce::MessageManager::callAsync (
        [safeThis = juce::Component::SafePointer<ScriptContentComponent> (this), apply]
        {
            if (auto* view = safeThis.getComponent())
                apply (*view);
        });
}

void ScriptContentComponent::requestRebuild()
{
    // The weak reference is tested before the raw pointer is used. Without the module the notifier
    // gets null and rebuilds nothing.
    rebuildNotifier->rebuildWith (processorRef != nullptr ? processor->getContent() : nullptr);
}

void ScriptContentComponent::contentRebuildStateChanged (bool isRebuilding)
{
    // Widgets go as soon as a rebuild starts. The end of it brings none back by itself; new ones
    // come through rebuildWrappers.
    if (isRebuilding)
        deleteAllWrappers();

    rebuilding = isRebuilding;
    auto safeThis = juce::Component::SafePointer<ScriptContentComponent> (this);
    // paintOverChildren reads the flag when it draws, not when this was called. A rebuild that is
    // over after 40 ms has reset the flag before either delayed repaint, so these don't flash the
    // "Rebuilding..." text.
    juce::Timer::callAfterDelay (100,
                                 [safeThis]
                                 {
                                     if (safeThis != nullptr)
                                         safeThis->repaint();
                                 });
}

void ScriptContentComponent::refreshWrapper (int index)
{
    // An index outside the list gives null here, so callers need not check it.
    auto* w = wrappers[index];

    if (w == nullptr || w->getComponent() == nullptr)
        return;

    // The parent comes before the position, because the bounds are relative to whichever parent
    // the widget ends up in.
    refreshVisibility (*w);
    refreshParent (*w);
    refreshPosition (*w);
    refreshRangeAndMacro (index);
}

void ScriptContentComponent::refreshAllWrappers()
{
    for (int i = 0; i < wrappers.size(); ++i)
        refreshWrapper (i);
}

void ScriptContentComponent::refreshVisibility (ScriptCreatedComponentWrapper& w)
{
    auto* c = w.getComponent();
    auto* sc = w.getScriptComponent();

    if (c == nullptr || sc == nullptr)
        return;

    const bool visible = sc->isShowing (false);
    c->setVisible (visible);

    // A hidden widget keeps its old enabled state, which is brought up to date when it is
    // refreshed as visible.
    if (!visible)
        return;

    const bool enabled = (bool) sc->getPropertyValue ("enabled");

    if (enabled != c->isEnabled())
        c->repaint();

    c->setEnabled (enabled);

    // The widget itself takes clicks just while its script component is enabled; the true leaves
    // its children able to take them regardless.
    c->setInterceptsMouseClicks (sc->isEnabled(), true);
}

void ScriptContentComponent::refreshParent (ScriptCreatedComponentWrapper& w)
{
    auto* c = w.getComponent();
    auto* sc = w.getScriptComponent();

    // A widget without any parent has not been placed yet, and this method moves widgets rather
    // than placing them for the first time.
    if (c == nullptr || sc == nullptr || c->getParentComponent() == nullptr)
        return;

    // A child shown in the overlay goes back to its parent when the popup closes, not before.
    if (c == modalOverlay->popupComponent && modalOverlay->liftedFrom != nullptr)
        return;

    const auto parentName = sc->getPropertyValue ("parentComponent").toString();
    juce::Component* newParent = this;

    if (parentName.isNotEmpty())
    {
        auto* pw = getWrapperFor (parentName);

        // An unknown name, the widget itself or a parent without a component can't be moved into.
        // The widget stays where it is and gets its position refreshed.
        if (pw == nullptr || pw == &w || pw->getComponent() == nullptr)
        {
            refreshPosition (w);
            return;
        }

        newParent = pw->getComponent();
    }

    // For a viewport the parent comparison alone would fail each time, because the viewed
    // component sits in an inner holder. It would then be taken out and put back at every refresh.
    if (c->getParentComponent() == newParent || (dynamic_cast<juce::Viewport*> (newParent) != nullptr &&
                                                 static_cast<juce::Viewport*> (newParent)->getViewedComponent() == c))
        return;

    // A component can't move into one of its own children.
    if (c->isParentOf (newParent))
    {
        refreshPosition (w);
        return;
    }

    c->getParentComponent()->removeChildComponent (c);

    if (auto* vp = dynamic_cast<juce::Viewport*> (newParent))
        vp->setViewedComponent (c, false);
    else
        newParent->addChildComponent (c);

    // Adding a child this way does not show it, and its old bounds belonged to the former parent,
    // so both are set again.
    refreshVisibility (w);
    refreshPosition (w);
}

void ScriptContentComponent::refreshPosition (ScriptCreatedComponentWrapper& w, bool alsoInViewports)
{
    auto* c = w.getComponent();
    auto* sc = w.getScriptComponent();

    if (c == nullptr || sc == nullptr)
        return;

    // Script positions are relative to the parent. For a panel lifted into the overlay the
    // parent's offset is added: x 10, y 20 in a parent at (200, 100) becomes (210, 120) in the
    // view.
    auto pos = juce::Rectangle<int> ((int) sc->getPropertyValue ("x"), (int) sc->getPropertyValue ("y"),
                                     (int) sc->getPropertyValue ("width"), (int) sc->getPropertyValue ("height"));

    // A child panel in the overlay keeps its place relative to the parent it was taken from.
    if (auto* from = modalOverlay->liftedFrom.getComponent(); from != nullptr && c == modalOverlay->popupComponent)
        pos += getLocalPoint (from, juce::Point<int>());
    const auto current = c->getBoundsInParent();

    if (current == pos)
        return;

    // The viewed component's parent is the viewport's inner holder, not the viewport itself.
    auto* vp = c->findParentComponentOfClass<juce::Viewport>();

    // A scrolled viewport has moved its component itself. If the script says y = 0 and the user
    // has scrolled to -120, an unchanged size means nothing to do here, and the scroll position
    // survives. Passing alsoInViewports gives that up and applies the script's position.
    if (!alsoInViewports && current.getWidth() == pos.getWidth() && current.getHeight() == pos.getHeight() &&
        vp != nullptr && vp->getViewedComponent() == c)
        return;

    c->setBounds (pos);
}

void ScriptContentComponent::refreshRangeAndMacro (int index)
{
    auto* w = wrappers[index];

    if (w == nullptr)
        return;

    // Without notification, since this shows a state that already holds and must not pass for an
    // edit by the user.
    if (auto* mco = dynamic_cast<MacroControlledObject*> (w->getComponent()))
        mco->updateValue (juce::dontSendNotification);

    if (auto* s = dynamic_cast<juce::Slider*> (w->getComponent()))
        if (s->getSliderStyle() == juce::Slider::TwoValueHorizontal)
            if (auto* ss = dynamic_cast<ScriptingApi::Content::ScriptSlider*> (w->getScriptComponent()))
            {
                // Both ends are set in one call, so neither is pushed around by the old value of
                // the other.
                s->setMinAndMaxValues (ss->getRangeMinValue(), ss->getRangeMaxValue(), juce::dontSendNotification);
            }
}

void ScriptContentComponent::componentNeedsRefresh (ScriptComponent& c)
{
    // Matched by address, and refreshes just range and macro state; visibility, parent and
    // position are left as they are.
    for (int i = 0; i < wrappers.size(); ++i)
        if (wrappers.getUnchecked (i)->getScriptComponent() == &c)
            refreshRangeAndMacro (i);
}

void ScriptContentComponent::updateValues()
{
    if (content == nullptr)
        return;

    for (int i = 0; i < wrappers.size(); ++i)
        updateValue (i);
}

void ScriptContentComponent::updateValue (int i, bool force)
{
    auto* sc = wrappers.getUnchecked (i)->getScriptComponent();

    if (sc == nullptr)
        return;

    auto v = sc->getValue();

    // The comparison includes the type, so an integer 1 replaced by a double 1.0 counts as a
    // change. The index must be valid, as neither list checks it here.
    if (force || !v.equalsWithSameType (shownValues.getReference (i)))
    {
        // Stored before the widget is told, so an unforced call for the same index made from
        // within updateValue finds nothing new and stops there.
        shownValues.getReference (i) = v;
        wrappers.getUnchecked (i)->updateValue (v);
    }
}

void ScriptContentComponent::changeListenerCallback (SafeChangeBroadcaster* b)
{
    if (content == nullptr)
        return;

    // Compared as broadcaster pointers because the broadcaster part of a component may lie at
    // another address than the component itself.
    for (int i = 0; i < wrappers.size(); ++i)
        if (static_cast<SafeChangeBroadcaster*> (wrappers.getUnchecked (i)->getScriptComponent()) == b)
            updateValue (i, true); // a notice without a new value: a panel shown or closed as popup
}

void ScriptContentComponent::showModalPopup (ScriptCreatedComponentWrapper& w, bool show)
{
    if (!show)
    {
        closeModalPopup();
        return;
    }

    auto* sp = dynamic_cast<ScriptingApi::Content::ScriptPanel*> (w.getScriptComponent());

    // Other kinds of component can't be shown as popups, and a second request for the popup
    // already open changes nothing.
    if (sp == nullptr || modalOverlay->popupWrapper == &w)
        return;

    modalOverlay->popupPanel = sp;
    sp->markShownAsPopup (true);

    if (content != nullptr)
        content->addPanelPopup (sp, true);

    sp->repaintWithChildren();
    modalOverlay->popupWrapper = &w;
    modalOverlay->popupComponent = w.getComponent();
    // The overlay goes to the front first and the panel after it further down. The other way round
    // the overlay would cover the popup and take its clicks.
    modalOverlay->setVisible (true);
    modalOverlay->toFront (false);

    if (auto* c = w.getComponent())
    {
        // Inside its parent panel a child would lie under the overlay.
        if (auto* from = c->getParentComponent(); from != nullptr && from != this)
        {
            // The area is worked out while the panel still sits in its parent, since its bounds
            // are relative to that parent. A panel at (10, 20) in a parent at (200, 100) keeps its
            // place on screen at (210, 120).
            const auto area = getLocalArea (from, c->getBounds());
            modalOverlay->liftedFrom = from;
            modalOverlay->liftedIndex = from->getIndexOfChildComponent (c);
            from->removeChildComponent (c);
            addChildComponent (c);
            c->setBounds (area);
        }

        c->setVisible (true);
        c->toFront (false);
    }
}

void ScriptContentComponent::modalPopupRemoved (ScriptCreatedComponentWrapper& w)
{
    // Reacts just to the wrapper whose popup is open. The script's panel is not told to close, so
    // its own popup state stays.
    if (modalOverlay != nullptr && modalOverlay->popupWrapper == &w)
        hideModalOverlay();
}

juce::Component* ScriptContentComponent::getModalOverlay() const noexcept
{
    return modalOverlay.get();
}

ScriptCreatedComponentWrapper* ScriptContentComponent::getCurrentModalPopup() const noexcept
{
    return modalOverlay != nullptr ? modalOverlay->popupWrapper.get() : nullptr;
}

void ScriptContentComponent::closeModalPopup()
{
    if (modalOverlay == nullptr)
        return;

    // Fetched before hideModalOverlay, which clears the reference.
    auto* sp = dynamic_cast<ScriptingApi::Content::ScriptPanel*> (modalOverlay->popupPanel.get());

    if (sp == nullptr)
        return;

    // Hidden first: the references are then empty, so if closing the panel leads back here, the
    // second call finds no panel and returns.
    hideModalOverlay();
    sp->closeAsPopup();
}

// Puts the view back without telling the script. rebuildWrappers relies on this, as the panel
// should count as open and show again on the new widgets; closing for good goes through
// closeModalPopup.
void ScriptContentComponent::hideModalOverlay()
{
    modalOverlay->setVisible (false);

    if (auto* c = modalOverlay->popupComponent.getComponent())
    {
        c->setVisible (false);

        // Goes back just if the parent panel still exists and the widget is still a child of this
        // view.
        if (auto* from = modalOverlay->liftedFrom.getComponent(); from != nullptr && c->getParentComponent() == this)
        {
            // Translated back into the parent's coordinates before the move, the reverse of
            // showModalPopup. The stored index restores the old order among the parent's children.
            const auto area = from->getLocalArea (this, c->getBounds());
            removeChildComponent (c);
            from->addChildComponent (c, modalOverlay->liftedIndex);
            c->setBounds (area);
        }
    }

    // Cleared last because the steps above read them. refreshParent and refreshPosition treat the
    // popup's widget specially for as long as these are set.
    modalOverlay->liftedFrom = nullptr;
    modalOverlay->liftedIndex = -1;
    modalOverlay->popupPanel = nullptr;
    modalOverlay->popupWrapper = nullptr;
    modalOverlay->popupComponent = nullptr;
}

juce::Result ScriptContentComponent::writePng (const juce::Image& image, const juce::File& target)
{
    if (!image.isValid())
        return juce::Result::fail ("nothing to draw");

    // The old file stays until the new one is complete.
    juce::TemporaryFile temp (target, juce::TemporaryFile::useHiddenFile);

    {
        // The inner block closes the stream before the temporary file replaces the target; an open
        // file can't be renamed on every platform.
        juce::FileOutputStream out (temp.getFile(), 16384);

        if (out.failedToOpen())
            return juce::Result::fail ("can't write " + target.getFullPathName() + ": " +
                                       out.getStatus().getErrorMessage());

        juce::PNGImageFormat png;

        if (!png.writeImageToStream (image, out))
            return juce::Result::fail ("can't encode the screenshot");

        // Part of the image may still be in the buffer, so a full disk can show up as late as
        // this. The status is therefore checked after flushing.
        out.flush();

        if (out.getStatus().failed())
            return juce::Result::fail ("can't write " + target.getFullPathName() + ": " +
                                       out.getStatus().getErrorMessage());
    }

    if (!temp.overwriteTargetFileWithTemporary())
        return juce::Result::fail ("can't replace " + target.getFullPathName());

    return juce::Result::ok();
}

juce::Result ScriptContentComponent::writeScreenshot (const juce::File& target, juce::Rectangle<float> area)
{
    JUCE_ASSERT_MESSAGE_THREAD

    // The capture sees the whole interface however small the view is shown (and what a larger
    // view shows beyond it), and the view gets its size back before anything paints. Here on the
    // message thread, not when the script asks for it: a script thread waiting for the message
    // thread while that waits for the script lock would never go on.
    const auto shownSize = getLocalBounds();

    // While the capture is drawn, shaders hand out the render they cached for it.
    struct ScopedScreenshotMode
    {
        ScopedScreenshotMode() { ScriptingObjects::ScriptShader::setScreenshotMode (true); }
        ~ScopedScreenshotMode() { ScriptingObjects::ScriptShader::setScreenshotMode (false); }
    } screenshotMode;

    // Grows the view where needed but never shrinks it: a view of 600 x 400 with content of 900 x
    // 300 becomes 900 x 400.
    if (auto* c = content.get())
        setSize (juce::jmax (getWidth(), c->getContentWidth()), juce::jmax (getHeight(), c->getContentHeight()));

    // The area is cut to the enlarged view. If nothing is left, the failure set on the next line
    // is what the caller gets.
    const auto clipped = area.toNearestInt().getIntersection (getLocalBounds());
    auto result = juce::Result::fail ("the screenshot area lies outside the interface");

    if (!clipped.isEmpty())
    {
        // The image follows the scale at which the view is shown: an area of 300 x 200 at scale 2
        // gives 600 x 400 pixels.
        const auto scale = juce::Component::getApproximateScaleFactorForComponent (this);
        repaint();
        result = writePng (createComponentSnapshot (clipped, true, scale), target);
    }

    // Reached whether or not the image was written. A return added above this line would leave the
    // view at its capture size.
    setSize (shownSize.getWidth(), shownSize.getHeight());
    return result;
}

void ScriptContentComponent::makeScreenshot (const juce::File& target, juce::Rectangle<float> area)
{
    // The request returns before the file exists. By the time the message is handled the view may
    // be gone, and then nothing is written.
    auto safeThis = juce::Component::SafePointer<ScriptContentComponent> (this);

    juce::MessageManager::callAsync (
        [safeThis, target, area]
        {
            if (safeThis == nullptr)
                return;

            // Neither outcome is reported, as the interface rendering's own description gives it;
            // the callbacks' summary names a "Screenshot exported as " message. A failed write
            // keeps the old file.
            safeThis->writeScreenshot (target, area);
        });
}

void ScriptContentComponent::prepareScreenshot()
{
    // Posted rather than under the message-manager lock: the script's thread asks, and the
    // message thread may be waiting for its script lock.
    auto safeThis = juce::Component::SafePointer<ScriptContentComponent> (this);

    juce::MessageManager::callAsync (
        [safeThis]
        {
            if (safeThis != nullptr)
                safeThis->repaint();
        });
}

void ScriptContentComponent::paint (juce::Graphics& g)
{
    // Where the script draws nothing the interface shows dark grey, not what lies behind it.
    g.fillAll (juce::Colour (0xff252525));
    ++numPaints;
}

void ScriptContentComponent::paintOverChildren (juce::Graphics& g)
{
    // Drawn after the children, so the guides lie on top of the widgets. Rectangles are outlined
    // one unit wide; other kinds are filled.
    for (const auto& guide : guides)
    {
        g.setColour (juce::Colour (guide.colour));

        if (guide.kind == ScriptingApi::Content::VisualGuide::Rectangle)
            g.drawRect (guide.area, 1.0f);
        else
            g.fillRect (guide.area);
    }

    if (!rebuilding)
        return;

    g.fillAll (juce::Colours::black.withAlpha ((juce::uint8) 0xCC));
    g.setColour (juce::Colours::white);
    g.setFont (14.0f);
    g.drawText ("Rebuilding...", getLocalBounds(), juce::Justification::centred, false);
}

void ScriptContentComponent::resized()
{
    modalOverlay->setBounds (getLocalBounds());

    // While the module already has new content, the wrappers still belong to the old one, so they
    // are not moved. The coming rebuild places the new ones.
    if (processor == nullptr || content.get() != processor->getContent())
        return;

    // The true also resets a widget scrolled inside a viewport to the script's position.
    for (auto* w : wrappers)
        refreshPosition (*w, true);
}

bool ScriptContentComponent::keyPressed (const juce::KeyPress& key)
{
    // A key the script registered is consumed here; its callback runs on the scripting thread.
    if (auto* c = content.get())
        return c->handleKeyPress (key);

    // False hands the key on to the parent component.
    return false;
}

std::unique_ptr<juce::ComponentTraverser> ScriptContentComponent::createKeyboardFocusTraverser()
{
    struct SimpleTraverser final : juce::ComponentTraverser
    {
        juce::Component* getDefaultComponent (juce::Component* parent) override
        {
            return parent != nullptr && parent->getWantsKeyboardFocus() && parent->isEnabled() ? parent : nullptr;
        }

        // With no next or previous component the Tab key does not walk through the widgets; focus
        // can still go to the view itself through getDefaultComponent.
        juce::Component* getNextComponent (juce::Component*) override { return nullptr; }
        juce::Component* getPreviousComponent (juce::Component*) override { return nullptr; }
        std::vector<juce::Component*> getAllComponents (juce::Component*) override { return {}; }
    };

    return std::make_unique<SimpleTraverser>();
}

void ScriptContentComponent::onScriptCompiled (CompilableScript* script)
{
    // The broadcaster may report other scripts as well. The null test is needed because a script
    // without content casts to null and would then equal a null processor.
    if (processor != nullptr && dynamic_cast<ProcessorWithScriptingContent*> (script) == processor)
        requestRebuild();
}

// Lets go of everything tied to the module while the view itself lives on, empty and disabled. The
// queued rebuild and the updater go first, so neither can act on wrappers while they are deleted.
// With the processor pointer null, resized, onScriptCompiled and createDataProvider stop at their
// own checks.
void ScriptContentComponent::processorDeleted (Processor*)
{
    rebuildNotifier->cancelPendingUpdate();
    updater = nullptr;
    currentDragInfo = nullptr;

    if (auto* c = content.get())
        c->releaseScriptObjects();

    content = nullptr;
    deleteAllWrappers();
    processor = nullptr;
    setEnabled (false);
}

//==============================================================================
bool ScriptContentComponent::onDragAction (int kind, ScriptComponent* source, juce::var& data)
{
    if (kind == StartInternalDrag)
        return startInternalDrag (source, data);

    if (kind == RefreshDragImage)
    {
        if (currentDragInfo != nullptr)
            currentDragInfo->callPaintRoutine();

        return true;
    }

    // Data works as an output here: it is overwritten with the id whether or not a target was
    // found, and the return value tells which.
    if (kind == ComponentUnderDrag && currentDragInfo != nullptr)
    {
        juce::String id;
        const auto found = currentDragInfo->updateHoverTarget (false, id);
        data = id;
        return found;
    }

    return false;
}

bool ScriptContentComponent::startInternalDrag (ScriptComponent* source, const juce::var& dragData)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (currentDragInfo != nullptr || source == nullptr)
        return false;

    // A start the script cannot finish would block every later drag: it starts nothing.
    auto info = std::make_unique<ComponentDragInfo> (*this, source, dragData);

    if (!info->canStart())
        return false;

    // Kept from here on. A set currentDragInfo marks a drag as running and refuses a second one
    // until itemDropped, dragOperationEnded or the end of the module clears it.
    currentDragInfo = std::move (info);

    // -1 means the data describes no modulation source. The state set to 1 here goes back to 0 in
    // dragOperationEnded.
    if (MatrixContent::Controller::ModulationDragger::getSourceIndex (dragData) != -1)
        MatrixContent::Controller::ModulationDragger::setSliderDragState (*this, 1);

    // The widget is known to the drag before the paint routine is called for the first time below.
    for (auto* w : wrappers)
        if (w->getScriptComponent() == source)
            currentDragInfo->setSourceWidget (w->getComponent());

    currentDragInfo->callPaintRoutine();
    return true;
}

juce::Point<float> ScriptContentComponent::getDragMousePosition() const
{
    auto& desktop = juce::Desktop::getInstance();
    auto screen = desktop.getMainMouseSource().getScreenPosition();

    // At a global scale of 2 a mouse position of (800, 600) becomes (400, 300).
    if (desktop.getGlobalScaleFactor() != 1.0f)
        screen /= desktop.getGlobalScaleFactor();

    return screen;
}

void ScriptContentComponent::startScriptDrag (const juce::var& description, juce::Component* source,
                                              const juce::ScaledImage& image, const juce::Point<int>* offset)
{
    // Juce starts a drag only while a mouse button is held; a script that asks at any other
    // time gets no drag.
    if (juce::Desktop::getInstance().getNumDraggingMouseSources() == 0)
        return;

    // The false keeps the drag from leaving for other windows.
    startDragging (description, source, image, false, offset);
}

bool ScriptContentComponent::isInterestedInDragSource (const SourceDetails&)
{
    if (!isScriptDragRunning() || currentDragInfo == nullptr)
        return false;

    // Remembered before updateHoverTarget can replace it, so the comparison below can tell whether
    // the pointer has reached another component.
    auto* previous = currentDragInfo->getTarget();
    juce::String id;

    // Over no component the drag is invalid whatever "isValid" would say of an empty name.
    if (!currentDragInfo->updateHoverTarget (true, id))
        return false;

    // JUCE asks repeatedly during a drag. Over the same target the known answer is given again,
    // and checkValid runs just when the target has changed.
    if (currentDragInfo->getTarget() == previous)
        return currentDragInfo->isValid();

    return currentDragInfo->checkValid (true);
}

void ScriptContentComponent::itemDropped (const SourceDetails&)
{
    if (!isScriptDragRunning() || currentDragInfo == nullptr)
        return;

    currentDragInfo->drop();
    // Cleared so that dragOperationEnded, which also drops an unfinished drag, does not drop this
    // one a second time.
    currentDragInfo = nullptr;
}

void ScriptContentComponent::dragOperationEnded (const juce::DragAndDropTarget::SourceDetails& details)
{
    juce::DragAndDropContainer::dragOperationEnded (details);

    // Looked up in the description here and in the drag's own data below, as either can name the
    // modulation source. The second has to be read before the drag info is cleared.
    auto modulationDrag = MatrixContent::Controller::ModulationDragger::getSourceIndex (details.description) != -1;

    if (currentDragInfo != nullptr)
    {
        // A drag let go where itemDropped was not called is still unfinished at this point and
        // gets its drop here, so the script drag is brought to an end either way.
        if (!currentDragInfo->isFinished())
            currentDragInfo->drop();

        modulationDrag |=
            MatrixContent::Controller::ModulationDragger::getSourceIndex (currentDragInfo->getDragData()) != -1;
        currentDragInfo = nullptr;
    }

    if (modulationDrag)
        MatrixContent::Controller::ModulationDragger::setSliderDragState (*this, 0);
}

} // namespace vezu
