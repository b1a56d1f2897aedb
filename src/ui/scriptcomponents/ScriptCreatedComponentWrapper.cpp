/*
 * Keeps one on-screen widget in step with the script component it stands for. Property changes
 * enter through asyncValueTreePropertyChanged, are translated into an index and go to
 * updateComponent, which delegates layout, visibility and parenting to the content component.
 * Fades and repaints come from the component's broadcasters, while z-level, key and focus notices
 * come through listener interfaces. setComponent has to store a widget before initAllProperties
 * can do the first pass, because the latter returns at once without one. Widget and script
 * component may both be null, and work posted for later holds weak or safe pointers, so a deleted
 * target turns it into a no-op.
 */
#include "ui/scriptcomponents/ScriptCreatedComponentWrapper.h"

#include "control/ModuleHost.h"
#include "control/ModuleHostOf.h"
#include "control/FontProvider.h"
#include "scripting/content/ScriptComplexData.h"
#include "scripting/content/ScriptControls.h"
#include "scripting/content/ScriptPanel.h"
#include "scripting/content/ScriptSlider.h"
#include "scripting/processor/ProcessorWithScriptingContent.h"
#include "ui/css/StyleSheetLookAndFeel.h"
#include "ui/look/ScriptedLookAndFeel.h"
#include "ui/scriptcomponents/AdditionalMouseCallback.h"
#include "ui/scriptcomponents/ScriptContentComponent.h"
#include "ui/scriptcomponents/ValuePopup.h"
#include "ui/widgets/MacroControlledObject.h"

namespace vezu
{

namespace
{
using Content = ScriptingApi::Content;

// Without content this gives null; treeOf then supplies an invalid tree, and the wrapper keeps a
// null script component that its methods check for.
Content::ScriptComponent* componentAt (ScriptContentComponent& cc, int index)
{
    auto* content = cc.getContent();
    return content != nullptr ? content->getComponentByIndex (index) : nullptr;
}

// The main controller's dispatcher, not the content's: that one runs only once the script made
// its interface the front one, so the shown interface of any other script (and one shown before
// makeFrontInterface) would never hear of its property changes.
UpdateDispatcher* dispatcherOf (ScriptContentComponent& cc)
{
    // Either link may be null, in which case the listener base receives a null dispatcher.
    if (auto* p = cc.getScriptProcessor())
        if (auto* mc = p->getMainControllerOfContent())
            return hostOf (mc)->getUpdateDispatcher();

    return nullptr;
}

// The base class is initialised before scriptComponent, so the constructors must derive the tree
// from their arguments and not from the member.
juce::ValueTree treeOf (Content::ScriptComponent* sc)
{
    return sc != nullptr ? sc->getPropertyValueTree() : juce::ValueTree();
}
} // namespace

ScriptCreatedComponentWrapper::ScriptCreatedComponentWrapper (ScriptContentComponent& cc, int i)
    : AsyncValueTreePropertyListener (treeOf (componentAt (cc, i)), dispatcherOf (cc)), contentComponent (cc),
      scriptComponent (componentAt (cc, i)), index (i)
{
    // Set before the listeners are registered, so that a notice from another thread finds a
    // reference it can copy.
    selfReference = this;
    listenToScriptComponent();
}

ScriptCreatedComponentWrapper::ScriptCreatedComponentWrapper (ScriptContentComponent& cc, ScriptComponent* sc)
    : AsyncValueTreePropertyListener (treeOf (sc), dispatcherOf (cc)), contentComponent (cc), scriptComponent (sc),
      index (-1)
{
    selfReference = this;
    listenToScriptComponent();
}

void ScriptCreatedComponentWrapper::listenToScriptComponent()
{
    auto* sc = scriptComponent.get();

    if (sc == nullptr)
        return;

    // These three registrations are undone in the destructor; one added here needs its counterpart
    // there, since the script component is shared and can outlive the wrapper.
    sc->addZLevelListener (this);

    // No initial value: a fade stored before the wrapper existed must not hide the new widget.
    sc->repaintBroadcaster.addListener (
        this, [] (ScriptCreatedComponentWrapper& w, bool) { w.applyRepaint(); }, false);
    sc->fadeBroadcaster.addListener (
        this, [] (ScriptCreatedComponentWrapper& w, bool visible, int time) { w.applyFade (visible, time); }, false);
}

// Registrations are withdrawn first, while widget and script component still exist; the objects
// themselves are released afterwards in dependency order.
ScriptCreatedComponentWrapper::~ScriptCreatedComponentWrapper()
{
    // Runs for any complex-data component, whether or not listenToComplexDataSource was called.
    if (auto* complex = dynamic_cast<Content::ComplexDataScriptComponent*> (scriptComponent.get()))
        complex->getSourceWatcher().removeSourceListener (this);

    // The flag mirrors the registration made in initAllProperties, which happens for components
    // with a key callback.
    if (listensToFocus)
        juce::Desktop::getInstance().removeFocusChangeListener (this);

    if (component != nullptr)
    {
        // getLookAndFeel also reports a look inherited from a parent, so the comparison makes sure
        // that it is this wrapper's own look that gets detached.
        if (localLookAndFeel != nullptr && &component->getLookAndFeel() == localLookAndFeel.get())
            component->setLookAndFeel (nullptr);

        component->removeKeyListener (this);
    }

    if (auto* sc = scriptComponent.get())
    {
        sc->removeZLevelListener (this);
        sc->repaintBroadcaster.removeListener (this);
        sc->fadeBroadcaster.removeListener (this);
    }

    // The countdown stops before its popup goes. The mouse callbacks were built from both the
    // script component and the widget, so they are deleted ahead of them.
    popupHandler.stopTimer();
    currentPopup = nullptr;
    mouseCallbacks.clear();
    // From here on weak references to this wrapper read null, and calls still waiting in the
    // message queue skip their work.
    masterReference.clear();
    scriptComponent = nullptr;
    // The widget is deleted while its look still exists; the reverse order would leave it drawing
    // and tearing down with a dead look.
    component = nullptr;
    localLookAndFeel = nullptr;
}

// Stores the widget and nothing more: key listener, mouse callbacks and look are attached by
// initAllProperties, which has to run again for a replacement.
void ScriptCreatedComponentWrapper::setComponent (std::unique_ptr<juce::Component> c)
{
    component = std::move (c);
}

juce::var ScriptCreatedComponentWrapper::getProperty (const juce::Identifier& id, const juce::var& fallback) const
{
    if (scriptComponent == nullptr || !scriptComponent->hasProperty (id))
        return fallback;

    auto v = scriptComponent->getPropertyValue (id);
    // A property that exists but holds a void value also yields the fallback.
    return v.isVoid() ? fallback : v;
}

// An index outside 0 to getNumIds() - 1, such as the -1 used for unknown ids, gives a null
// identifier.
juce::Identifier ScriptCreatedComponentWrapper::getIdFor (int propertyIndex) const
{
    if (scriptComponent == nullptr || !juce::isPositiveAndBelow (propertyIndex, scriptComponent->getNumIds()))
        return {};

    return scriptComponent->getIdFor (propertyIndex);
}

MainController* ScriptCreatedComponentWrapper::getMainController() const
{
    if (auto* p = contentComponent.getScriptProcessor())
        return p->getMainControllerOfContent();

    return nullptr;
}

void ScriptCreatedComponentWrapper::initAllProperties()
{
    if (component == nullptr || scriptComponent == nullptr)
        return;

    component->setComponentID (scriptComponent->getName().toString());

    if (auto* mco = dynamic_cast<MacroControlledObject*> (component.get()))
    {
        // Components other than sliders hand over null, so the widget ends up without popup data.
        auto* slider = dynamic_cast<Content::ScriptSlider*> (scriptComponent.get());
        mco->setModulationPopupData (slider != nullptr ? slider->getModulationPopupData() : nullptr);
    }

    createMouseCallbacks();

    if (scriptComponent->hasKeyPressCallback())
    {
        // Removing before adding keeps a single registration when the properties are applied to
        // the same widget again.
        component->removeKeyListener (this);
        component->addKeyListener (this);
        component->setWantsKeyboardFocus (true);

        // The desktop registration belongs to the wrapper and not to the widget, so it is made
        // once and survives a change of widget.
        if (!listensToFocus)
        {
            juce::Desktop::getInstance().addFocusChangeListener (this);
            listensToFocus = true;
        }
    }

    // The parent is skipped because its case in updateComponent would call refreshParent during
    // this pass; parent changes arrive through the tree callbacks.
    for (int i = 0; i < scriptComponent->getNumIds(); ++i)
        if (i != ScriptComponent::parentComponent)
            updateComponent (i, scriptComponent->getPropertyValueByIndex (i));

    // Comes after the property pass because the look may reset colours, and createLocalLookAndFeel
    // then sends the colour properties a second time.
    createLocalLookAndFeel();
}

void ScriptCreatedComponentWrapper::createMouseCallbacks()
{
    // Cleared ahead of the null checks, so a wrapper without a widget ends with an empty list and
    // not with callbacks on the former widget.
    mouseCallbacks.clear();

    if (component == nullptr || scriptComponent == nullptr)
        return;

    for (const auto& entry : scriptComponent->getMouseListeners())
        if (entry.listener != nullptr)
            mouseCallbacks.add (new AdditionalMouseCallback (scriptComponent.get(), *component, entry));
}

bool ScriptCreatedComponentWrapper::createLocalLookAndFeel()
{
    if (component == nullptr || scriptComponent == nullptr)
        return false;

    auto laf = vezu::createLocalLookAndFeel (getMainController(), *scriptComponent, *component,
                                             simple_css::CSSRootComponent::findRootComponent (&contentComponent));

    // Leaves the look made earlier in place, both on the widget and in localLookAndFeel.
    if (laf == nullptr)
        return false;

    // The widgets let go of the old look before it is deleted.
    component->setLookAndFeel (laf.get());
    GlobalVezuLookAndFeel::applyScriptLookAndFeel (getMainController(), *component);

    // Reaches direct children; deeper ones inherit the look through their parents unless they have
    // one of their own.
    for (auto* child : component->getChildren())
        child->setLookAndFeel (laf.get());

    // A macro-controlled widget took the default colours under the script look: the script's own
    // colours go on top again.
    if (dynamic_cast<MacroControlledObject*> (component.get()) != nullptr)
        for (const int id : { ScriptComponent::bgColour, ScriptComponent::itemColour, ScriptComponent::itemColour2,
                              ScriptComponent::textColour })
            updateComponent (id, scriptComponent->getPropertyValueByIndex (id));

    localLookAndFeel = std::move (laf);

    // Needs the new look in place. State 0 is skipped here, whereas applyRepaint passes 0 on as
    // well.
    if (const auto state = scriptComponent->getStyleSheetPseudoState(); state != 0)
        simple_css::setManualPseudoState (component.get(), state);

    return true;
}

void ScriptCreatedComponentWrapper::asyncValueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& id)
{
    // ValueTree comparison tests whether both refer to the same underlying node, so a change in a
    // nested or foreign tree is ignored even if its contents are equal.
    if (scriptComponent == nullptr || tree != scriptComponent->getPropertyValueTree())
        return;

    // Stays -1 when the id is not in the component's list; the base updateComponent ignores that
    // index, but an override still receives the call.
    int propertyIndex = -1;

    for (int i = 0; i < scriptComponent->getNumIds(); ++i)
        if (scriptComponent->getIdFor (i) == id)
        {
            propertyIndex = i;
            break;
        }

    // After a property has been removed the tree no longer holds it, so the value is taken from
    // the component instead.
    const auto v = tree.hasProperty (id) ? tree[id] : scriptComponent->getPropertyValue (id);
    updateComponent (propertyIndex, v);
}

// Layout, visibility and parent cases pass on the wrapper without newValue, so one changed
// coordinate refreshes the whole position. Indices not handled here fall through to the default
// and do nothing.
void ScriptCreatedComponentWrapper::updateComponent (int propertyIndex, const juce::var& newValue)
{
    switch (propertyIndex)
    {
    case ScriptComponent::visible:
    case ScriptComponent::enabled:
        contentComponent.refreshVisibility (*this);
        break;
    case ScriptComponent::x:
    case ScriptComponent::y:
    case ScriptComponent::width:
    case ScriptComponent::height:
        contentComponent.refreshPosition (*this);
        break;
    case ScriptComponent::parentComponent:
        contentComponent.refreshParent (*this);
        break;
    case ScriptComponent::automationID:
        if (auto* mco = dynamic_cast<MacroControlledObject*> (component.get()))
        {
            const auto text = newValue.toString();
            // juce::Identifier asserts on an empty string, so a cleared id becomes the
            // default-constructed null identifier. The binding must be set before the calls below,
            // which work on the new one.
            mco->setCustomAutomationId (text.isNotEmpty() ? juce::Identifier (text) : juce::Identifier());
            mco->updateHostParameter();
            mco->updateValue (juce::sendNotificationSync);

            // -1 (no macro drives the new binding) takes the badge off.
            mco->addToMacroController (mco->getMacroIndex());
        }
        break;
    default:
        break;
    }
}

void ScriptCreatedComponentWrapper::updateValue (const juce::var&) {}

void ScriptCreatedComponentWrapper::updateComplexDataConnection()
{
    auto* complex = dynamic_cast<Content::ComplexDataScriptComponent*> (scriptComponent.get());

    // Both casts have to succeed: a widget that is no complex-data editor, or a component without
    // complex data, is left alone.
    if (auto* editor = dynamic_cast<ComplexDataUIBase::EditorBase*> (component.get()); editor != nullptr && complex)
        editor->setComplexDataUIBase (complex->getCachedDataObject());
}

// Ignores both arguments and asks for the component's object when the posted call runs. After two
// quick switches from A to B to C, both calls may therefore connect C, which is harmless
// repetition.
void ScriptCreatedComponentWrapper::onSourceChanged (ComplexDataUIBase*, ComplexDataUIBase*)
{
    // The component switches its object on the script's thread; editors live on the message thread.
    juce::MessageManager::callAsync (
        [safeThis = selfReference]
        {
            if (auto* w = safeThis.get())
                w->updateComplexDataConnection();
        });
}

bool ScriptCreatedComponentWrapper::checkComplexDataProperty (int propertyIndex)
{
    auto* complex = dynamic_cast<Content::ComplexDataScriptComponent*> (scriptComponent.get());

    // Two properties select the data object: the processor and the component's own slot index. The
    // result tells whether the property was one of these, so it is true even if the widget is no
    // editor.
    if (complex == nullptr ||
        (propertyIndex != ScriptComponent::processorId && propertyIndex != complex->getIndexPropertyIndex()))
        return false;

    updateComplexDataConnection();
    return true;
}

void ScriptCreatedComponentWrapper::listenToComplexDataSource()
{
    if (auto* complex = dynamic_cast<Content::ComplexDataScriptComponent*> (scriptComponent.get()))
        complex->getSourceWatcher().addSourceListener (this);
}

void ScriptCreatedComponentWrapper::valueTreeParentChanged (juce::ValueTree&)
{
    // On the message thread the parent is refreshed before this returns; from another thread it
    // happens later, and is dropped if the wrapper has gone by then.
    if (juce::MessageManager::getInstance()->isThisTheMessageThread())
    {
        contentComponent.refreshParent (*this);
        return;
    }

    juce::WeakReference<ScriptCreatedComponentWrapper> safeThis (this);
    juce::MessageManager::callAsync (
        [safeThis]
        {
            if (auto* w = safeThis.get())
                w->contentComponent.refreshParent (*w);
        });
}

bool ScriptCreatedComponentWrapper::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    // True tells JUCE the key is used up; false, also given without a script component, lets it
    // travel on to other handlers.
    return scriptComponent != nullptr && scriptComponent->handleKeyPress (key);
}

void ScriptCreatedComponentWrapper::globalFocusChanged (juce::Component* focusedComponent)
{
    // The desktop reports focus changes of unrelated widgets too, so only a transition of this one
    // is passed on. Focus on a child of the widget does not count as its own.
    const bool nowFocused = component != nullptr && focusedComponent == component.get();

    if (nowFocused == hasFocus)
        return;

    // Stored before the script is told, so a wantsToLoseFocus call made from that callback already
    // sees the new state.
    hasFocus = nowFocused;

    if (scriptComponent != nullptr)
        scriptComponent->handleFocusChange (hasFocus);
}

void ScriptCreatedComponentWrapper::zLevelChanged (int level)
{
    juce::Component::SafePointer<juce::Component> safeComponent (component.get());

    juce::MessageManager::callAsync (
        [safeComponent, level]
        {
            auto* c = safeComponent.getComponent();

            if (c == nullptr)
                return;

            // The flag changes before the reordering because JUCE keeps always-on-top siblings
            // above the others: going from 3 to 0 with the flag still set would stop at the bottom
            // of that upper group.
            c->setAlwaysOnTop (level == 3);

            if (level == 2)
                c->toFront (false);
            else if (level == 0)
                c->toBack();
        });
}

void ScriptCreatedComponentWrapper::wantsToGrabFocus()
{
    juce::Component::SafePointer<juce::Component> safeComponent (component.get());

    if (safeComponent == nullptr)
        return;

    // Visibility is tested after the delay and not now, so a widget that is still being put on
    // screen can get the focus. The safe pointer covers its deletion in the meantime.
    juce::Timer::callAfterDelay (100,
                                 [safeComponent]
                                 {
                                     if (auto* c = safeComponent.getComponent())
                                         if (c->isShowing() || c->isOnDesktop())
                                         {
                                             c->grabKeyboardFocus();
                                             c->repaint();
                                         }
                                 });
}

void ScriptCreatedComponentWrapper::wantsToLoseFocus()
{
    // hasFocus is maintained by globalFocusChanged, which the desktop calls once initAllProperties
    // has registered the wrapper for a component with a key callback.
    if (hasFocus)
        if (auto* focused = juce::Component::getCurrentlyFocusedComponent())
            focused->giveAwayKeyboardFocus();
}

void ScriptCreatedComponentWrapper::applyFade (bool shouldBeVisible, int fadeTimeMs)
{
    auto* c = component.get();

    if (c == nullptr)
        return;

    c->repaint();
    auto& animator = juce::Desktop::getInstance().getAnimator();

    // The visible property travels on its own road and may have shown or hidden the widget
    // already: the fade starts from the state before it.
    if (shouldBeVisible)
    {
        // JUCE's fadeIn does nothing for a component that is visible at full alpha, so one already
        // shown by its property has to be made transparent first.
        if (!animator.isAnimating (c))
            c->setAlpha (0.0f);

        animator.fadeIn (c, fadeTimeMs);
        return;
    }

    auto* parent = c->getParentComponent();

    // Testing the parent as well lets a widget that its visible property has just hidden still
    // fade out. JUCE animates a snapshot here (the true argument), so the widget can be hidden
    // right below. A time of 0 goes straight to hiding.
    if (fadeTimeMs > 0 && (c->isShowing() || (parent != nullptr && parent->isShowing())))
        animator.animateComponent (c, c->getBounds(), 0.0f, fadeTimeMs, true, 1.0, 1.0);

    c->setVisible (false);
}

void ScriptCreatedComponentWrapper::applyRepaint()
{
    if (component == nullptr)
        return;

    // The state is refreshed before the repaint so that the style sheet draws with the current
    // one.
    if (scriptComponent != nullptr &&
        dynamic_cast<simple_css::StyleSheetLookAndFeel*> (&component->getLookAndFeel()) != nullptr)
        simple_css::setManualPseudoState (component.get(), scriptComponent->getStyleSheetPseudoState());

    component->repaint();
}

// Climbs from the component towards the root and stops at the first answer. The cursor argument is
// written only when the result is true.
bool ScriptCreatedComponentWrapper::getMouseCursorFor (ScriptComponent* c, juce::MouseCursor& cursor)
{
    constexpr int noCursorType = 20;

    while (c != nullptr)
    {
        // Returning false here ends the climb, so a parent panel's cursor does not override the
        // button's own.
        if (dynamic_cast<Content::ScriptButton*> (c) != nullptr &&
            c->getPropertyValue ("mouseCursor").toString() != "ParentCursor")
            return false;

        auto* panel = dynamic_cast<Content::ScriptPanel*> (c);

        if (panel != nullptr)
        {
            const auto info = panel->getMouseCursor();

            if (!info.path.isEmpty())
            {
                juce::Image img (juce::Image::ARGB, 80, 80, true);
                juce::Graphics g (img);
                g.setColour (juce::Colour (info.colour));
                auto path = info.path;

                // A path with no width or no height cannot be scaled to fit and is drawn as it
                // stands. Otherwise proportions are kept and the result is centred: a 200 x 100
                // path shrinks by 0.4 to 80 x 40, with 20 pixels free above and below.
                if (!path.getBounds().isEmpty())
                    path.applyTransform (path.getTransformToScaleToFit (0.0f, 0.0f, 80.0f, 80.0f, true));

                g.fillPath (path);
                // The hot spot is a fraction of the image, not of the path: (0.5, 0.25) becomes
                // pixel (40, 20).
                cursor = juce::MouseCursor (img, juce::roundToInt (info.hitPoint.x * 80.0f),
                                            juce::roundToInt (info.hitPoint.y * 80.0f));
                return true;
            }

            // Reached when the panel has no path, as a path takes precedence over a standard type.
            // The value 20 means no type was chosen, and the climb goes on.
            if (info.type != noCursorType)
            {
                cursor = juce::MouseCursor ((juce::MouseCursor::StandardCursorType) info.type);
                return true;
            }
        }

        // A child panel of addChildPanel has its parent panel in place of a parent component.
        auto* parentPanel = panel != nullptr ? panel->getParentPanel() : nullptr;
        c = parentPanel != nullptr ? parentPanel : c->getParentScriptComponent();
    }

    return false;
}

void ScriptCreatedComponentWrapper::applyInheritedMouseCursor()
{
    juce::MouseCursor cursor;

    if (component == nullptr || !getMouseCursorFor (scriptComponent.get(), cursor) ||
        cursor == component->getMouseCursor())
        return;

    component->setMouseCursor (cursor);

    // Without this, a pointer already resting on the widget would keep the old cursor until it
    // moves.
    if (component->isVisible())
        juce::Desktop::getInstance().getMainMouseSource().forceMouseCursorUpdate();
}

//==============================================================================
juce::Point<int> ScriptCreatedComponentWrapper::getValuePopupPosition (juce::Rectangle<int>) const
{
    // The default places the popup at the interface's origin; an override uses the bounds passed
    // in.
    return {};
}

void ScriptCreatedComponentWrapper::openValuePopup()
{
    // Searches from the widget and not from the contentComponent member, so a widget that is not
    // inside an interface opens no popup.
    auto* content = component != nullptr ? component->findParentComponentOfClass<ScriptContentComponent>() : nullptr;

    if (content == nullptr)
        return;

    // A countdown left from the previous popup would close the new one: started at 0 ms, it would
    // fire at 200 ms even if this popup opened at 100 ms.
    popupHandler.stopTimer();
    // Deletes the old popup first; the assignment below alone would construct the new one while
    // the old still existed.
    currentPopup = nullptr;
    currentPopup = std::make_unique<ValuePopup> (*this);

    if (auto* mc = getMainController())
        currentPopup->font = hostOf (mc)->getFontProvider().getFontFromString ("Default", 14.0f);

    content->addAndMakeVisible (currentPopup.get());
    currentPopup->setAlwaysOnTop (true);
    updatePopupPosition();
}

void ScriptCreatedComponentWrapper::updatePopupPosition()
{
    auto* content = component != nullptr ? component->findParentComponentOfClass<ScriptContentComponent>() : nullptr;

    if (currentPopup == nullptr || content == nullptr)
        return;

    auto p = getValuePopupPosition (content->getLocalArea (component.get(), component->getLocalBounds()));

    // JUCE applies a component's transform after its position, so the target is mapped back first.
    // With a popup scaled by 2, a target of (100, 60) is set as (50, 30) and appears at (100, 60).
    if (currentPopup->isTransformed())
        p = p.transformedBy (currentPopup->getTransform().inverted());

    currentPopup->setTopLeftPosition (p);
}

void ScriptCreatedComponentWrapper::startPopupHideTimer()
{
    // Calling this again while the countdown runs starts the 200 ms afresh.
    popupHandler.startTimer (200);
}

void ScriptCreatedComponentWrapper::ValuePopupHandler::timerCallback()
{
    // JUCE timers repeat, so this one is stopped to fire once per countdown.
    stopTimer();

    // A reference to the owning pointer, so the reset at the end deletes the popup and makes
    // getValuePopup return null.
    auto& popup = wrapper.currentPopup;

    if (popup == nullptr)
        return;

    // The animator fades a proxy image, so the popup itself can go at once.
    if (popup->isShowing())
        juce::Desktop::getInstance().getAnimator().animateComponent (popup.get(), popup->getBounds(), 0.0f, 200, true,
                                                                     1.0, 1.0);

    // Also outside a floating tile: a hidden popup kept would run the text function (a script
    // call) every 30 ms until the next drag.
    popup->setVisible (false);
    popup = nullptr;
}

} // namespace vezu
