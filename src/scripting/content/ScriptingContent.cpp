/*
 * Keeps the list of interface components a script creates in step with the property tree that
 * describes them. A compilation runs between beginInitialization, which opens component creation
 * and either detaches the kept components or rebuilds them from a newly set tree, and
 * endInitialization, which closes it and tells the shown interfaces. In between, the script's
 * calls reach the methods registered in addScriptMethods, and addComponent finds or makes a
 * component by name. Values travel apart from properties: they are exported and restored by
 * component id, and a newly made component takes the value its processor saved.
 */
#include "scripting/content/ScriptingContent.h"
#include "scripting/content/ScriptControlHelpers.h"

#include "scripting/content/ScriptComplexData.h"
#include "scripting/content/ScriptControls.h"
#include "scripting/content/ScriptDynamicContainer.h"
#include "scripting/content/ScriptFloatingTile.h"
#include "scripting/content/ScriptMultipageDialog.h"
#include "scripting/content/ScriptImage.h"
#include "scripting/content/ScriptSlider.h"
#include "scripting/content/ScriptWebView.h"
#include "scripting/content/ScriptedViewport.h"
#include "scripting/api/core/ValueTreeConverters.h"
#include "scripting/content/TextInputData.h"

#include "control/ModuleHost.h"
#include "engine/scripting/GlobalScriptCompileBroadcaster.h"
#include "processors/core/Processor.h"
#include "processors/synth/ModulatorSynthChain.h"
#include "scripting/api/content/ScriptingLookAndFeel.h"
#include "scripting/content/ScriptPanel.h"
#include "scripting/drawing/PathObject.h"
#include "scripting/processor/JavascriptProcessor.h"
#include "scripting/processor/ProcessorWithScriptingContent.h"
#include "runtime/text/JSONReader.h"

#include <cmath>
#include <cstdlib>
#include <functional>
#include <regex>
#include <utility>

namespace vezu::ScriptingApi
{

namespace
{
using Args = juce::var::NativeFunctionArgs;

using ScriptControlHelpers::arg;

/** Any text names a component; only the empty text has no identifier. */
juce::Identifier contentComponentNameOf (const juce::String& text)
{
    // juce::Identifier asserts on an empty string, so empty text becomes the null identifier,
    // which callers test with isNull or look up without finding a component.
    return text.isNotEmpty() ? juce::Identifier (text) : juce::Identifier();
}

} // namespace

using Component = Content::ScriptComponent;

namespace
{
template <typename T> Component* create (Content& c, const juce::Identifier& n, juce::ValueTree properties)
{
    // The new object has no owner yet; it gets one when the caller adds it to the component list.
    return new T (c, n, properties);
}
} // namespace

Content::ComponentCreator Content::getCreatorFor (const juce::Identifier& t)
{
    // One line per type; null while a type has no class of its own.
    // clang-format off
    static const std::pair<const char*, ComponentCreator> creators[] = {
        { "ScriptButton", &create<ScriptButton> },
        { "ScriptSlider", &create<ScriptSlider> },
        { "ScriptLabel", &create<ScriptLabel> },
        { "ScriptComboBox", &create<ScriptComboBox> },
        { "ScriptImage", &create<ScriptImage> },

        { "ScriptTable", &create<ScriptTable> },
        { "ScriptedViewport", &create<ScriptedViewport> },

        { "ScriptPanel", &create<ScriptPanel> },

        { "ScriptAudioWaveform", &create<ScriptAudioWaveform> },
        { "ScriptSliderPack", &create<ScriptSliderPack> },

        { "ScriptFloatingTile", &create<ScriptFloatingTile> },

        { "ScriptMultipageDialog", &create<ScriptMultipageDialog> },
        { "ScriptWebView", &create<ScriptWebView> },
        { "ScriptDynamicContainer", &create<ScriptDynamicContainer> },
    };
    // clang-format on

    for (const auto& [name, creator] : creators)
        if (t.toString() == name)
            return creator;

    // The two callers treat an unknown type differently: addComponent falls back to a plain
    // ScriptComponent, while createComponentFromValueTree makes nothing.
    return nullptr;
}

// Content --------------------------------------------------------------------------------------

struct Content::AsyncRebuildMessageBroadcaster final : juce::AsyncUpdater
{
    explicit AsyncRebuildMessageBroadcaster (Content& c) : owner (c) {}
    // An update still queued would otherwise run on a deleted object and reach into the owner.
    ~AsyncRebuildMessageBroadcaster() override { cancelPendingUpdate(); }

    void handleAsyncUpdate() override
    {
        auto& listeners = owner.rebuildListeners;

        // A listener may remove itself (or others) while it rebuilds: the walk reads the list
        // by index each time.
        for (int i = 0; i < listeners.size();)
        {
            if (auto* l = listeners.getReference (i).get())
            {
                // Runs on the message thread, either straight from notify or from the queued
                // update.
                l->contentWasRebuilt();
                ++i;
            }
            else
            {
                // The index stays where it is, because the next entry slides into the freed place.
                listeners.remove (i);
                // A listener that was deleted without removeRebuildListener is still counted, so
                // its share comes off when its dead entry is found.
                --owner.numShownInterfaces;
            }
        }

        // The rebuilt components are new objects: no editing view may keep the old ones selected.
        if (auto* h = owner.host)
            if (auto* mc = h->getMainControllerOfContent())
                if (auto* edits = hostOf (mc)->getScriptCompileBroadcaster().getScriptComponentEditBroadcaster())
                    edits->dropSelectionAndRefresh (dynamic_cast<const Processor*> (h));
    }

    void notify()
    {
        // On the message thread the listeners are told before notify returns, and an update queued
        // earlier from another thread is dropped because this call covers it. From other threads,
        // several calls before the message is delivered end in one update.
        if (juce::MessageManager::existsAndIsCurrentThread())
        {
            cancelPendingUpdate();
            handleAsyncUpdate();
        }
        else
            triggerAsyncUpdate();
    }

    Content& owner;
};

namespace
{
// The dispatcher is made suspended and released by startUpdateDispatcher once the script declares
// an interface. Without a host or main controller there is none, and startUpdateDispatcher then
// returns early.
std::unique_ptr<UpdateDispatcher> makeSuspendedContentDispatcher (ProcessorWithScriptingContent* h)
{
    auto* mc = h != nullptr ? h->getMainControllerOfContent() : nullptr;
    return mc != nullptr ? std::make_unique<UpdateDispatcher> (mc, true) : nullptr;
}
} // namespace

// The host is built by the time a module makes its content, so the cast finds the script
// processor part of the same module.
Content::Content (ProcessorWithScriptingContent* h)
    : ScriptingObject (dynamic_cast<JavascriptProcessor*> (h)), host (h),
      updateDispatcher (makeSuspendedContentDispatcher (h)),
      rebuildNotifier (std::make_unique<AsyncRebuildMessageBroadcaster> (*this))
{
    ScriptComponent::initNumericPropertyIds();
    addScriptMethods();
    addServiceMethods();
    // Must come after both registration calls: it takes what they registered, empties the object
    // and puts the methods back in a fixed order.
    orderScriptMethods();
}

void Content::orderScriptMethods()
{
    // A new script method needs a line here as well as its setMethod call; a name missing here is
    // lost when the properties are cleared.
    static const char* const order[] = { "addButton",
                                         "addKnob",
                                         "addLabel",
                                         "addComboBox",
                                         "addTable",
                                         "addImage",
                                         "addViewport",
                                         "addPanel",
                                         "addAudioWaveform",
                                         "addSliderPack",
                                         "addFloatingTile",
                                         "addMultipageDialog",
                                         "addWebView",
                                         "addDynamicContainer",
                                         "setContentTooltip",
                                         "setToolbarProperties",
                                         "setHeight",
                                         "setWidth",
                                         "createScreenshot",
                                         "addVisualGuide",
                                         "getInterfaceSize",
                                         "makeFrontInterface",
                                         "makeFullScreenInterface",
                                         "showModalTextInput",
                                         "setName",
                                         "getComponent",
                                         "getAllComponents",
                                         "componentExists",
                                         "setPropertiesFromJSON",
                                         "setValuePopupData",
                                         "storeAllControlsAsPreset",
                                         "restoreAllControlsFromPreset",
                                         "setUseHighResolutionForPanels",
                                         "setColour",
                                         "clear",
                                         "isCtrlDown",
                                         "createPath",
                                         "createShader",
                                         "setSuspendTimerCallback",
                                         "setKeyPressCallback",
                                         "createMarkdownRenderer",
                                         "createSVG",
                                         "getScreenBounds",
                                         "getCurrentTooltip",
                                         "createLocalLookAndFeel",
                                         "isMouseDown",
                                         "getComponentUnderMouse",
                                         "callAfterDelay",
                                         "getComponentUnderDrag",
                                         "refreshDragImage" };

    // This has to be a copy, since the next line empties the original and the loop reads the
    // functions back from here.
    const auto registered = getProperties();
    getProperties().clear();

    // A method called with another this-object (taken off the Content) does nothing; setColour
    // works on a component only.
    for (const auto* name : order)
    {
        const auto f = registered[name].getNativeFunction();
        // Catches a name in the table that no one registered.
        jassert (f != nullptr);
        const bool forComponents = juce::String (name) == "setColour";

        // The wrapper keeps the registered function and calls it only when the script's
        // this-object has the fitting class; otherwise the script gets void.
        setMethod (name,
                   [f, forComponents] (const Args& a) -> juce::var
                   {
                       auto* thisObject = a.thisObject.getObject();

                       if (forComponents ? dynamic_cast<ScriptComponent*> (thisObject) == nullptr
                                         : dynamic_cast<Content*> (thisObject) == nullptr)
                           return {};

                       return f (a);
                   });
    }

    // Catches the opposite mistake: a registered method without a place in the table makes the new
    // count smaller than the old one.
    jassert (getProperties().size() == registered.size());
}

Content::~Content()
{
    // Goes first, so no queued rebuild can run on a content that is half taken down;
    // sendRebuildMessage tests for the null pointer.
    rebuildNotifier = nullptr;
    // The hold was made for the watcher, so it is released before the watcher goes.
    treeUpdateDelay = nullptr;
    treeWatcher = nullptr;
    // The script may still own some components. They are detached from it and leave the list while
    // the property tree is still there.
    clearComponents();
    contentProperties = juce::ValueTree();
    // From here on weak references to this content read as null, before the members themselves are
    // destroyed.
    masterReference.clear();
}

void Content::addScriptMethods()
{
    setMethod ("makeFrontInterface",
               [this] (const Args& a)
               {
                   makeFrontInterface ((int) arg (a, 0), (int) arg (a, 1));
                   return juce::var::undefined();
               });

    // Makes one script function per component type. The type's identifier is built once at
    // registration and captured, not made anew for each call.
    auto adder = [this] (const char* typeName)
    {
        const juce::Identifier t (typeName);
        return [this, t] (const Args& a) -> juce::var
        {
            const auto n = contentComponentNameOf (arg (a, 0).toString());

            // An empty name makes no component and gives the script void without an error message.
            if (n.isNull())
                return {};

            if (auto* c = addComponent (t, n, (int) arg (a, 1), (int) arg (a, 2)))
                return c;

            return {};
        };
    };

    for (const auto& [method, typeName] : { std::pair<const char*, const char*>{ "addButton", "ScriptButton" },
                                            { "addKnob", "ScriptSlider" },
                                            { "addLabel", "ScriptLabel" },
                                            { "addComboBox", "ScriptComboBox" },
                                            { "addTable", "ScriptTable" },
                                            { "addImage", "ScriptImage" },
                                            { "addViewport", "ScriptedViewport" },
                                            { "addPanel", "ScriptPanel" },
                                            { "addAudioWaveform", "ScriptAudioWaveform" },
                                            { "addSliderPack", "ScriptSliderPack" },
                                            { "addFloatingTile", "ScriptFloatingTile" },
                                            { "addMultipageDialog", "ScriptMultipageDialog" },
                                            { "addWebView", "ScriptWebView" },
                                            { "addDynamicContainer", "ScriptDynamicContainer" } })
        setMethod (method, adder (typeName));

    // The wrappers' summary calls this getComponentForScript; it is the script call itself.
    setMethod ("getComponent",
               [this] (const Args& a) -> juce::var
               {
                   // Any other number of arguments gives void quietly; the error below is kept for
                   // a name that was looked up and not found.
                   if (a.numArguments != 1)
                       return {};

                   const auto n = arg (a, 0).toString();

                   if (auto* c = getComponent (contentComponentNameOf (n)))
                       return c;

                   reportScriptError ("Component with name " + n + " wasn't found.");
                   return {};
               });
    setMethod ("getAllComponents",
               [this] (const Args& a) -> juce::var
               {
                   if (a.numArguments != 1)
                       return {};

                   juce::Array<juce::var> list;
                   const auto pattern = arg (a, 0).toString();

                   for (auto* c : getAllComponents (pattern))
                       list.add (juce::var (c));

                   return list;
               });
    setMethod ("componentExists",
               [this] (const Args& a) -> juce::var
               {
                   const auto n = arg (a, 0).toString();
                   return getComponent (contentComponentNameOf (n)) != nullptr;
               });
    setMethod ("setPropertiesFromJSON",
               [this] (const Args& a)
               {
                   const auto n = contentComponentNameOf (arg (a, 0).toString());

                   // Walks the whole list instead of stopping at the first hit: a restored tree
                   // can hold the same name twice, and then both components get the properties.
                   if (!n.isNull())
                       for (auto* c : components)
                           if (c->getName() == n)
                               c->setPropertiesFromJSON (arg (a, 1));

                   return juce::var::undefined();
               });
    setMethod ("getInterfaceSize",
               [this] (const Args&) {
                   return juce::var (juce::Array<juce::var>{ width, height });
               });
    setMethod ("setName",
               [this] (const Args& a)
               {
                   interfaceName = arg (a, 0).toString();
                   return juce::var::undefined();
               });
    setMethod ("setContentTooltip",
               [this] (const Args& a)
               {
                   tooltip = arg (a, 0).toString();
                   return juce::var::undefined();
               });
    // Wraps a function without a result so that the script sees undefined, which spares each
    // setter its own return line.
    auto noResult = [] (auto f)
    {
        return [f] (const Args& a) -> juce::var
        {
            f (a);
            return juce::var::undefined();
        };
    };

    setMethod ("setWidth", noResult ([this] (const Args& a) { setWidth ((int) arg (a, 0)); }));
    setMethod ("setHeight", noResult ([this] (const Args& a) { setHeight ((int) arg (a, 0)); }));
    // The call is accepted and has no effect.
    setMethod ("setToolbarProperties", noResult ([] (const Args&) {}));
    setMethod ("makeFullScreenInterface", noResult ([this] (const Args&) { makeFullScreenInterface(); }));
    // A deep copy, so later changes the script makes to its own object do not reach the stored
    // data.
    setMethod ("setValuePopupData", noResult ([this] (const Args& a) { valuePopupData = arg (a, 0).clone(); }));
    setMethod ("setUseHighResolutionForPanels",
               noResult ([this] (const Args& a) { highResolutionPanels = (bool) arg (a, 0); }));
    setMethod ("setColour", noResult (
                                [] (const Args& a)
                                {
                                    if (auto* c = dynamic_cast<ScriptComponent*> (a.thisObject.getObject()))
                                        c->setColour ((int) arg (a, 0), arg (a, 1));
                                }));
    setMethod ("clear", noResult ([this] (const Args&) { clear(); }));
    setMethod ("isCtrlDown",
               [] (const Args&) { return juce::var (juce::ModifierKeys::getCurrentModifiers().isCtrlDown()); });
    setMethod ("isMouseDown", [] (const Args&) { return juce::var (getMouseDownState()); });
    setMethod ("getComponentUnderMouse",
               [] (const Args&) -> juce::var
               {
                   // The answer is the JUCE component ID, not the script object; with nothing
                   // under the mouse the script gets an empty string.
                   if (auto* c = juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse())
                       return c->getComponentID();

                   return juce::String();
               });
    setMethod ("createLocalLookAndFeel",
               [this] (const Args&) {
                   return juce::var (
                       new ScriptingObjects::ScriptedLookAndFeel (dynamic_cast<JavascriptProcessor*> (host), false));
               });
    setMethod ("createPath", [this] (const Args&)
               { return juce::var (new ScriptingObjects::PathObject (dynamic_cast<JavascriptProcessor*> (host))); });
    setMethod ("getCurrentTooltip",
               [] (const Args&) -> juce::var
               {
                   auto source = juce::Desktop::getInstance().getMainMouseSource();

                   // A touch source has no pointer resting over a component, so it answers with
                   // empty text, as does a component that offers no tooltip.
                   if (!source.isTouch())
                       if (auto* c = source.getComponentUnderMouse())
                           if (auto* client = dynamic_cast<juce::TooltipClient*> (c))
                               return client->getTooltip();

                   return juce::String();
               });
    setMethod ("getScreenBounds",
               [] (const Args& a) -> juce::var
               {
                   juce::Rectangle<int> area;

                   {
                       // The script may run on another thread while the display list belongs to
                       // the message thread. The inner block releases the lock before the result
                       // array is built.
                       const juce::MessageManagerLock mml;

                       // Without a primary display the rectangle stays empty and the script gets
                       // four zeros.
                       if (auto* d = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
                           area = (bool) arg (a, 0) ? d->totalArea : d->userArea;
                   }

                   return juce::Array<juce::var>{ area.getX(), area.getY(), area.getWidth(), area.getHeight() };
               });
    setMethod ("setSuspendTimerCallback",
               noResult (
                   [this] (const Args& a)
                   {
                       const auto f = arg (a, 0);

                       // Something that can't be called is ignored, and a callback set earlier
                       // stays in place.
                       if (dynamic_cast<WeakCallbackHolder::CallableObject*> (f.getObject()) == nullptr)
                           return;

                       auto* jp = host != nullptr ? host->getScriptProcessorOfContent() : nullptr;
                       suspendTimerCallback = std::make_unique<WeakCallbackHolder> (jp, nullptr, f, 1);
                   }));
    setMethod ("callAfterDelay",
               [this] (const Args& a) -> juce::var
               {
                   auto* jp = host != nullptr ? host->getScriptProcessorOfContent() : nullptr;
                   WeakCallbackHolder holder (jp, nullptr, arg (a, 1), 0);
                   // A function written inline in the call has no other owner once the call
                   // returns, so the holder takes a reference before the wait starts.
                   holder.incRefCount();

                   // The holder takes only an object the debugger knows as the function's this.
                   if (a.numArguments == 3)
                       if (auto* o = arg (a, 2).getObject())
                           holder.setThisObject (o);

                   // A negative delay counts as 0. The lambda carries its own copy of the holder,
                   // since the local one is gone when the timer fires on the message thread.
                   juce::Timer::callAfterDelay (juce::jmax (0, (int) arg (a, 0)),
                                                [holder]() mutable { holder.callWithArgs (nullptr, 0); });

                   // The script bindings' description gives the mouse state (0, 1 or 2, as
                   // isMouseDown); the content services' description says nothing. The
                   // bindings fix what each script method returns.
                   return juce::var (getMouseDownState());
               });
    setMethod ("showModalTextInput", noResult (
                                         [this] (const Args& a)
                                         {
                                             auto* jp = host != nullptr ? host->getScriptProcessorOfContent() : nullptr;
                                             showModalTextInput (new TextInputData (jp, arg (a, 0), arg (a, 1)));
                                         }));
    setMethod ("getComponentUnderDrag",
               [this] (const Args&) -> juce::var
               {
                   // The script bindings' description gives the first answer or void; the
                   // content services' description says "" when none answers. The bindings
                   // fix what each script method returns, so void it is.
                   const auto answer = queryRebuildListeners (RebuildListener::ComponentUnderDrag);
                   return answer.isUndefined() ? juce::var() : answer;
               });
    // Answers true when a listener took the query; the listener's own data is not passed on.
    setMethod ("refreshDragImage", [this] (const Args&)
               { return juce::var (!queryRebuildListeners (RebuildListener::RefreshDragImage).isUndefined()); });
}

juce::Array<Component*> Content::getAllComponents (const juce::String& pattern) const
{
    juce::Array<Component*> result;

    // The common "everything" pattern skips the regular expression and the text conversion of each
    // name.
    if (pattern == ".*")
    {
        for (auto* c : components)
            result.add (c);

        return result;
    }

    try
    {
        const std::regex re (pattern.toStdString());

        // A search, not a full match: "Knob" finds "Knob1" and "BigKnob" alike. A script that
        // wants the exact name needs ^ and $ around it.
        for (auto* c : components)
            if (std::regex_search (c->getName().toString().toStdString(), re))
                result.add (c);
    }
    catch (const std::regex_error&)
    {
        // an invalid pattern matches nothing
    }

    return result;
}

juce::ValueTree Content::getValueTreeForComponent (const juce::Identifier& n) const
{
    // Held in a std::function because the lambda calls itself. It tests a node before the nodes
    // below it and goes down one branch before the next, so the first match in document order
    // wins. The root is not tested.
    std::function<juce::ValueTree (const juce::ValueTree&)> find = [&] (const juce::ValueTree& t) -> juce::ValueTree
    {
        for (const auto& c : t)
        {
            if (c["id"].toString() == n.toString())
                return c;

            if (auto found = find (c); found.isValid())
                return found;
        }

        return {};
    };

    // The result is a handle to the node inside the content's tree, so a change made through it
    // changes the content.
    return find (contentProperties);
}

void Content::replaceComponentTree (const juce::Identifier& n, const juce::var& object, juce::UndoManager* um)
{
    auto old = getValueTreeForComponent (n);
    auto parentTree = old.getParent();

    // Covers an unknown name as well, because an invalid tree has no valid parent either.
    if (!parentTree.isValid())
        return;

    // Converted before anything is removed: an object that gives no valid tree leaves the old node
    // in place.
    auto newTree = ValueTreeConverters::convertContentToValueTree (object);

    if (!newTree.isValid())
        return;

    // The position must be taken before the removal. Putting the new node at the same index keeps
    // the order among its siblings.
    const auto index = parentTree.indexOf (old);
    // Both steps get the same undo manager, so with one given the swap can be taken back; with
    // null it is done without history.
    parentTree.removeChild (old, um);
    parentTree.addChild (newTree, index, um);

    // The components already made still hold the removed nodes. This walk gives each one named in
    // the new subtree its new node; names without a component are passed over.
    std::function<void (const juce::ValueTree&)> adopt = [&] (const juce::ValueTree& t)
    {
        const auto id = t["id"].toString();

        if (auto* c = id.isNotEmpty() ? getComponent (juce::Identifier (id)) : nullptr)
        {
            c->adoptPropertyTree (t);
            c->sendRefreshMessage();
        }

        for (const auto& child : t)
            adopt (child);
    };

    adopt (newTree);
}

std::shared_ptr<void> Content::holdBackTreeUpdates()
{
    // The caller gets an untyped handle: updates are held back until the last copy of it is
    // released, so it must be kept for as long as the changes go on.
    return std::make_shared<ValueTreeUpdateWatcher::ScopedDelayer> (treeWatcher.get());
}

juce::Identifier Content::createUniqueComponentId (const juce::String& id) const
{
    // The trailing number, and the text before its last occurrence.
    const auto n = juce::jmax (0, id.getTrailingIntValue());
    // "Knob3" gives number 3 and stem "Knob", so the search starts with "Knob3" itself. "Knob"
    // gives 0, which does not occur in the text, so the stem is the whole id and the first
    // candidate is "Knob1". "Knob07" keeps its zero: stem "Knob0" and number 7.
    const auto at = id.lastIndexOf (juce::String (n));
    const auto stem = at >= 0 ? id.substring (0, at) : id;

    for (int k = n == 0 ? 1 : n;; ++k)
    {
        const auto candidate = stem + juce::String (k);

        // The tree is asked and not the component list, so the id of a node that made no component
        // counts as taken too.
        if (!getValueTreeForComponent (candidate).isValid())
            return candidate;
    }
}

Component* Content::getComponent (const juce::Identifier& n) const
{
    // With a repeated name the first component in the list wins.
    for (auto* c : components)
        if (c->getName() == n)
            return c;

    return nullptr;
}

int Content::getComponentIndex (const juce::Identifier& n) const
{
    // The place in the list is also the component's attribute index in the processor, so the order
    // of the list must not change while hosts or listeners use it.
    for (int i = 0; i < components.size(); ++i)
        if (components.getUnchecked (i)->getName() == n)
            return i;

    return -1;
}

void Content::updateProcessorAttributeCount()
{
    // The cast also gives null for a content without a host, so callers need no check of their
    // own.
    if (auto* p = dynamic_cast<Processor*> (host))
        p->updateNumAttributes();
}

void Content::restoreSavedValue (const juce::Identifier& name)
{
    // Takes the last component of the list without comparing its name, so it must be called right
    // after the component was added.
    auto* c = components.getLast().get();

    if (host == nullptr || c == nullptr)
        return;

    // Undefined means that the processor kept no value under this name, and the component stays at
    // what it was built with.
    if (const auto saved = host->getSavedValue (name); !saved.isUndefined())
    {
        // The value is wrapped in a small tree because restoreState reads a tree; this way it
        // takes the same path as a value from a preset.
        juce::ValueTree control ("Control");
        control.setProperty ("value", saved, nullptr);
        c->restoreState (control);
    }
}

int Content::indexOfComponent (const ScriptComponent* c) const
{
    for (int i = 0; i < components.size(); ++i)
        if (components.getUnchecked (i) == c)
            return i;

    return -1;
}

Component* Content::addComponent (const juce::Identifier& t, const juce::Identifier& n, int x, int y)
{
    // The list may grow only during onInit, because each component's index serves as an attribute
    // of the processor.
    if (!componentCreationAllowed)
    {
        reportScriptError ("Tried to add a component after onInit()");
        return nullptr;
    }

    // After a recompile the component is usually still in the list, so the script gets the same
    // object back with its value and only the position is set again.
    if (auto* existing = getComponent (n))
    {
        // Marks the position as set by the script, a record that prepareComponentsForRebuild
        // cleared before this compilation.
        existing->recordScriptChangedProperty (existing->getIdFor (ScriptComponent::x));
        existing->recordScriptChangedProperty (existing->getIdFor (ScriptComponent::y));
        existing->setScriptObjectProperty (ScriptComponent::x, x, false);
        existing->setScriptObjectProperty (ScriptComponent::y, y, false);

        // The name belongs to a component of another class.
        return existing->getObjectName() == t ? existing : nullptr;
    }

    // The component works on the content's own tree of that name: a recompile or a restored
    // interface design already holds one, and a second child of the same id would leave the
    // stored properties on the first while the component edits the copy.
    auto properties = contentProperties.getChildWithProperty ("id", n.toString());

    // A name seen for the first time gets a new node at the top level of the tree, with the type
    // and id that a later rebuild needs to make the component again.
    if (!properties.isValid())
    {
        properties = juce::ValueTree ("Component");
        properties.setProperty ("type", t.toString(), nullptr);
        properties.setProperty ("id", n.toString(), nullptr);
        contentProperties.appendChild (properties, nullptr);
    }

    // Written before the component is built, so its constructor already finds the position of this
    // call in the tree and not an older one.
    properties.setProperty ("x", x, nullptr);
    properties.setProperty ("y", y, nullptr);

    Component* c = nullptr;

    if (auto creator = getCreatorFor (t))
    {
        c = creator (*this, n, properties);
    }
    else
    {
        // A type without a creator still gives a usable component that carries the requested type
        // name.
        c = new ScriptComponent (*this, t, n, properties);

        // The ids of the widget types that scripts already set, until those types have classes.
        if (t == juce::Identifier ("ScriptButton"))
            c->addPropertyId ("radioGroup", 0);
        else if (t == juce::Identifier ("ScriptSlider"))
            c->addPropertyId ("stepSize", 0.01);
    }

    // The list takes ownership here, and restoreSavedValue below relies on this component being
    // the last entry.
    components.add (c);

    // The new index is an attribute of the processor at once: onInit may already listen to it.
    updateProcessorAttributeCount();
    // Comes after the attribute count was raised, so the index exists by the time the value goes
    // in.
    restoreSavedValue (n);

    return c;
}

void Content::beginInitialization()
{
    // Opens addComponent and the table setup calls until endInitialization.
    componentCreationAllowed = true;
    contentInitDone = false;

    // The end of the initialisation makes a new one (held back too while a hold lasts).
    treeUpdateDelay = nullptr;
    // Without the watcher, property changes made while the script builds its interface are not
    // followed one by one.
    treeWatcher = nullptr;

    // These functions belong to the script that is being replaced.
    keyPressCallbacks.clearQuick();

    if (!getVisualGuides().isEmpty())
    {
        {
            // The inner block lets the lock go before the listeners are told. juce::SpinLock is
            // not re-entrant, so a listener that took it again from its callback would hang.
            const juce::SpinLock::ScopedLockType sl (guideLock);
            visualGuides.clearQuick();
        }

        for (auto& l : screenshotListeners)
            if (auto* listener = l.get())
                listener->visualGuidesChanged();
    }

    // Restored interface data makes its components first, so the script finds them by name.
    // A plain recompilation keeps the components (their values, views, host parameters) and
    // only detaches them from the old script: the new one gets them back by name.
    if (rebuildFromTreePending)
        rebuildComponentListFromValueTree();
    else
        prepareComponentsForRebuild();
}

void Content::rebuildComponentListFromValueTree()
{
    // Creating and restoring components can lead back here; the inner call returns so that the
    // list is not cleared while it is being filled.
    if (rebuildingList)
        return;

    const juce::ScopedValueSetter<bool> guard (rebuildingList, true);
    // Reset before the work starts, so the next compilation keeps these components unless a new
    // tree is set.
    rebuildFromTreePending = false;

    // The values live in the components and not in the tree, so they have to be taken out before
    // the list is cleared.
    const auto saved = exportAsValueTree();

    // The script may still hold the dropped components: they let go of its functions, looks,
    // timers and data before they leave the list.
    clearComponents();

    // Reserves room in steps of eight to avoid growing the array several times: 10 nodes give 10 +
    // 5 + 8 = 23, rounded down to 16. Nested nodes are not counted; the array simply grows for
    // them.
    if (const auto n = contentProperties.getNumChildren(); n > 0)
        components.ensureStorageAllocated ((n + n / 2 + 8) & ~7);

    createComponentsFromValueTree (contentProperties);
    // Puts the values back by component id. A component saved in presets that has no entry there
    // returns to its default.
    restoreFromValueTree (saved);
    sendRebuildMessage();

    // The new list may be longer or shorter than the old one, so the processor counts its
    // attributes again after everything is in place.
    if (auto* p = dynamic_cast<Processor*> (host))
        p->updateNumAttributes();
}

void Content::prepareComponentsForRebuild()
{
    contentInitDone = false;

    for (auto* c : components)
    {
        // Queued callbacks go first, since they would still call into the script that is about to
        // be replaced.
        c->cancelPendingCallbacks();
        c->setControlCallback (juce::var());
        // Which properties count as set by the script is recorded afresh for each compilation.
        c->clearScriptChangedProperties();
        c->setLocalLookAndFeel (juce::var());
        c->stopComponentTimer();

        // Panels have further ties to the script beyond those of the common base class and drop
        // them in their own method.
        if (auto* panel = dynamic_cast<ScriptPanel*> (c))
            panel->prepareForRebuild();
    }
}

void Content::clearComponents()
{
    // The detaching loop walks the component list, so it has to run before the list is emptied.
    prepareComponentsForRebuild();
    releaseScriptObjects();
}

Component* Content::createComponentFromValueTree (const juce::ValueTree& node)
{
    // A node without a type gets a placeholder name, since an identifier can't be empty; no
    // creator has that name, so the node makes nothing.
    const juce::Identifier t (node["type"].toString().isNotEmpty() ? node["type"].toString() : "Unknown");
    const auto n = contentComponentNameOf (node["id"].toString());
    auto creator = getCreatorFor (t);

    if (creator == nullptr || n.isNull())
        return nullptr;

    // The component gets the node itself, not a copy: what it later stores as a property lands in
    // the content's tree.
    return creator (*this, n, node);
}

void Content::createComponentsFromValueTree (const juce::ValueTree& node)
{
    // The list of visited nodes covers one whole walk and is shared by the recursive calls.
    juce::Array<juce::ValueTree> visited;
    createComponentsFromValueTree (node, visited);
}

void Content::createComponentsFromValueTree (const juce::ValueTree& node, juce::Array<juce::ValueTree>& visited)
{
    // A node's own "parentComponent" moves it while the tree is walked: it is made once.
    if (visited.contains (node))
        return;

    // juce::ValueTree compares by node and not by content, so two separate nodes with equal
    // properties are both walked.
    visited.add (node);

    if (node.hasType ("Component"))
    {
        // A type without a class of its own, or a node without a name, makes nothing (and
        // neither do the nodes below it); the nodes stay in the tree. A repeated name makes a
        // second component: the script's lookups find the first.
        auto* c = createComponentFromValueTree (node);

        if (c == nullptr)
            return;

        const auto n = c->getName();
        // The parent is added before the walk goes down to its children, so it is already in the
        // list when they are made.
        components.add (c);

        auto* properties = new juce::DynamicObject();
        const auto parentNode = node.getParent();
        // The nesting supplies the parent's name first, and the loop below overwrites it if the
        // node has a "parentComponent" of its own. A node nested in "Box" without that property
        // gets "Box".
        properties->setProperty ("parentComponent", parentNode.hasType ("Component") ? parentNode["id"] : juce::var());

        for (int i = 0; i < node.getNumProperties(); ++i)
            properties->setProperty (node.getPropertyName (i), node.getProperty (node.getPropertyName (i)));

        // Type and id were settled when the component was made and are not properties to be set
        // again.
        properties->removeProperty ("type");
        properties->removeProperty ("id");

        // The void of a top-level node would be written into its node; its own value stays.
        if (!parentNode.hasType ("Component") && !node.hasProperty ("parentComponent"))
            properties->removeProperty ("parentComponent");

        {
            // The tree's properties never count as set by the script.
            const ScriptComponent::ScopedScriptChangeTrackingPause pause (*c);
            c->setPropertiesFromJSON (juce::var (properties));
        }

        // The value the processor kept across the compilation, as a new component takes it.
        restoreSavedValue (n);
    }

    // The children are copied first because making a component can move nodes to another parent,
    // and a loop over the live tree could then miss one.
    juce::Array<juce::ValueTree> children;

    for (const auto& child : node)
        children.add (child);

    for (const auto& child : children)
        createComponentsFromValueTree (child, visited);
}

void Content::endInitialization()
{
    // The order matters: creation is closed before the watcher starts and before the listeners
    // rebuild, so they see a list that is complete.
    componentCreationAllowed = false;
    contentInitDone = true;
    // The watcher starts only now, after the script has finished writing its properties.
    watchContentProperties();
    sendRebuildMessage();
}

void Content::sendRebuildMessage()
{
    // The pointer is null while the content is being destroyed, and then there is no one left to
    // tell.
    if (rebuildNotifier != nullptr)
        rebuildNotifier->notify();
}

void Content::releaseScriptObjects()
{
    cancelPendingCallbacks();

    // The script can hold on to a component after it leaves the list. Dropping the control
    // callback breaks a circle in which a function and its component keep each other alive.
    for (auto* c : components)
        c->setControlCallback (juce::var());

    openPopups.clear();
    components.clear();
}

void Content::cancelPendingCallbacks()
{
    for (auto* c : components)
        c->cancelPendingCallbacks();
}

void Content::setContentProperties (const juce::ValueTree& tree, bool rebuildComponents)
{
    const auto keepOld = contentProperties; // its listeners go before it does
    // An invalid tree accepts no children, so it is replaced with an empty one that addComponent
    // can append to.
    contentProperties = tree.isValid() ? tree : juce::ValueTree ("ContentProperties");
    watchContentProperties();
    // The components still point into the old tree and can't be kept for the new one.
    clearComponents();

    // Without the rebuild (the whole module tree is being restored) the next compilation makes
    // the list.
    rebuildFromTreePending = true;

    // If this is false the pending flag stays set, and the next beginInitialization does the
    // rebuild before the script runs.
    if (rebuildComponents)
        rebuildComponentListFromValueTree();
}

void Content::sanitizeNumberProperties (juce::ValueTree tree)
{
    // Only properties known as numeric are touched; texts, colours and other entries outside that
    // list keep their stored form.
    const auto& numericPropertyIds = ScriptComponent::getNumericPropertyIds();

    for (int i = 0; i < tree.getNumProperties(); ++i)
    {
        const auto id = tree.getPropertyName (i);

        if (!numericPropertyIds.contains (id))
            continue;

        // Numbers are brought to float precision, so 0.1 is stored as about 0.100000001. A text in
        // a numeric property is read as a number on the way.
        auto f = (float) (double) tree[id];

        // Infinity, NaN and tiny denormal values such as 1e-40 become 0. A value too large for a
        // float, such as 1e300, turns infinite in the cast and ends as 0 as well.
        if (!std::isfinite (f) || std::fpclassify (f) == FP_SUBNORMAL)
            f = 0.0f;

        tree.setProperty (id, (double) f, nullptr);
    }

    // The loop variable is a handle to the child node, so the recursive call changes the tree in
    // place.
    for (auto child : tree)
        sanitizeNumberProperties (child);
}

void Content::makeFrontInterface (int newWidth, int newHeight)
{
    // The size is stored before the host is told, so whatever the host asks in return already sees
    // the new one.
    width = newWidth;
    height = newHeight;
    interfaceSizeBroadcaster.sendMessage (juce::sendNotificationAsync, width, height);

    // Only a host that can be the front interface becomes it; any other keeps the size alone.
    if (host != nullptr)
        host->makeFrontInterfaceOfContent();

    // The dispatcher has been suspended since the constructor; declaring an interface is what sets
    // it running.
    startUpdateDispatcher();
}

void Content::makeFullScreenInterface()
{
    width = 1024;
    height = 768;

    if (host != nullptr)
        host->makeFrontInterfaceOfContent();

    startUpdateDispatcher();
}

void Content::startUpdateDispatcher()
{
    // The queued call below can run after the content and its dispatcher are gone, so it gets a
    // weak reference and checks it again when it runs.
    juce::WeakReference<UpdateDispatcher> dispatcher (updateDispatcher.get());

    if (dispatcher == nullptr)
        return;

    // The dispatcher is released on the message thread in both cases: at once when already there,
    // otherwise through a queued call.
    if (juce::MessageManager::existsAndIsCurrentThread())
        dispatcher->suspend (false);
    else
        juce::MessageManager::callAsync (
            [dispatcher]
            {
                if (auto* d = dispatcher.get())
                    d->suspend (false);
            });
}

void Content::setWidth (int newWidth)
{
    // Setting the same width again sends no message, so views are not laid out for nothing.
    if (newWidth == width)
        return;

    width = newWidth;

    // A size is sent only when both sides are known. On a new content setWidth (600) just stores
    // the width, and the setHeight (400) after it sends 600 x 400.
    if (height != 0)
        interfaceSizeBroadcaster.sendMessage (juce::sendNotificationAsync, width, height);
}

void Content::setHeight (int newHeight)
{
    if (newHeight == height)
        return;

    height = newHeight;

    // The mirror of setWidth: whichever of the two comes second sends the full size.
    if (width != 0)
        interfaceSizeBroadcaster.sendMessage (juce::sendNotificationAsync, width, height);
}

Content::RebuildListener::~RebuildListener()
{
    // Entries in the content's list turn null here. The next rebuild message removes them and
    // corrects the count of shown interfaces.
    masterReference.clear();
}

void Content::addRebuildListener (RebuildListener* l)
{
    // A listener added twice would rebuild twice for each message and be counted as two shown
    // interfaces.
    if (l == nullptr || rebuildListeners.contains (l))
        return;

    rebuildListeners.add (l);

    ++numShownInterfaces;
}

void Content::removeRebuildListener (RebuildListener* l)
{
    const auto before = rebuildListeners.size();
    rebuildListeners.removeAllInstancesOf (l);
    // Subtracts what was really removed, so a call for a listener that is not in the list leaves
    // the count alone.
    numShownInterfaces -= before - rebuildListeners.size();
}

juce::var Content::queryRebuildListeners (int query) const
{
    for (const auto& l : rebuildListeners)
    {
        if (auto* listener = l.get())
        {
            juce::var data;

            // The first listener that accepts ends the search. For a refreshed drag image the fact
            // itself is the answer; for other queries it is the data the listener filled in.
            if (listener->onDragAction (query, nullptr, data))
                return query == RebuildListener::RefreshDragImage ? juce::var (true) : data;
        }
    }

    // Undefined means that no listener accepted, which callers can tell apart from an accepted
    // query with void data.
    return juce::var::undefined();
}

bool Content::startInternalDrag (ScriptComponent* source, const juce::var& dragData)
{
    // A copy: a listener may go away while it starts the drag.
    const auto listeners = rebuildListeners;

    for (const auto& l : listeners)
    {
        if (auto* listener = l.get())
        {
            // Each listener gets its own variable, so one that refuses the drag can't hand a
            // replaced value to the next.
            auto data = dragData;

            if (listener->onDragAction (RebuildListener::StartInternalDrag, source, data))
                return true;
        }
    }

    return false;
}

void Content::showModalTextInput (TextInputDataBase::Ptr input)
{
    // The counted pointer owns the input from here on, including the bare object made by the
    // script call. A newer input takes the place of the one before.
    currentTextInput = input;
    textInputBroadcaster.sendMessage (juce::sendNotificationAsync, input);
}

int Content::getMouseDownState()
{
    const auto mods = juce::ModifierKeys::getCurrentModifiers();

    // The left button is tested first, so 1 is the answer when both buttons are down.
    if (mods.isLeftButtonDown())
        return 1;

    return mods.isRightButtonDown() ? 2 : 0;
}

juce::ValueTree Content::exportAsValueTree() const
{
    juce::ValueTree v ("Content");

    for (auto* c : components)
    {
        // Components that are not saved in presets are left out here and skipped again in
        // restoreFromValueTree, so their values pass through a restore unchanged.
        if (!c->isSavedInPreset())
            continue;

        v.appendChild (c->exportState(), nullptr);
    }

    return v;
}

void Content::restoreFromValueTree (const juce::ValueTree& v)
{
    for (auto* c : components)
    {
        if (!c->isSavedInPreset())
            continue;

        const auto control = v.getChildWithProperty ("id", c->getName().toString());

        // There are three cases: without a node the component goes back to its default, a node
        // with a type restores it, and a node without a type leaves it as it is.
        if (!control.isValid())
            c->resetValueToDefault();
        else if (control["type"].toString().isNotEmpty())
            c->restoreState (control);
    }
}

void Content::restoreAllControlsFromPreset (const juce::ValueTree& v)
{
    // The first pass sets the components themselves. The loop below then hands each value to the
    // host, which lets control callbacks and attributes follow.
    restoreFromValueTree (v);

    if (host == nullptr)
        return;

    auto* mc = host->getMainControllerOfContent();
    auto* chain = mc != nullptr ? hostOf (mc)->getMainSynthChain() : nullptr;
    const auto macroOptions = getMacroOptionList();

    for (int i = 0; i < components.size(); ++i)
    {
        // The host call can run script code, so a counted pointer keeps the component alive until
        // the end of its turn.
        Component::Ptr c (components[i]);

        if (!c->isSavedInPreset())
            continue;

        const auto control = v.getChildWithProperty ("id", c->getName().toString());
        const bool isLabel = c->getObjectName() == juce::Identifier ("ScriptLabel");

        // A slider pack took its data from the node in its own restore.
        const auto value = control.isValid() && c->getObjectName() != juce::Identifier ("ScriptSliderPack")
                               ? convertStoredValue (control["value"], isLabel)
                               : c->getValue();

        // Texts, arrays and objects don't fit into a float and go through the control callback, as
        // a label does whatever it holds. Plain numbers are set by their index in the list.
        if (isLabel || value.isObject() || value.isArray() || value.isString())
            host->controlCallback (c.get(), value);
        else
            host->setControlValue (i, (float) (double) value);

        // A component coupled to a macro sets it from its normalised value.
        const auto slot = macroOptions.indexOf (c->getPropertyValue ("macroControl").toString()) - 1;

        // The first option gives slot -1 and an unknown text -2, so both mean no macro; the second
        // option is slot 0.
        if (slot < 0 || chain == nullptr)
            continue;

        if (chain->getMacroControlData (slot) != nullptr)
        {
            // A value of 5 in a range from 0 to 20 gives 0.25, which reaches the macro as 0.25 *
            // 127 = 31.75. Values outside the range are held at its ends.
            const auto lo = (double) c->getPropertyValue ("min");
            const auto hi = (double) c->getPropertyValue ("max");
            const auto n = (((double) c->getValue()) - lo) / (hi - lo);

            // min == max (or a non-number) has no normalised value: the macro stays.
            if (std::isfinite (n))
                chain->setMacroControl (slot, (float) (juce::jlimit (0.0, 1.0, n) * 127.0),
                                        dispatch::sendNotificationAsync);
        }
    }
}

juce::var Content::convertStoredValue (const juce::var& stored, bool keepText)
{
    if (stored.isString())
    {
        const auto text = stored.toString();

        // Arrays and objects are stored as text behind this four-letter mark. It is tested before
        // keepText, so marked text is parsed for a label too, and text that fails to parse gives
        // void.
        if (text.startsWith ("JSON"))
        {
            juce::var value;
            return JSONReader::parse (text.substring (4), value).failed() ? juce::var() : value;
        }

        // A label's text is returned as it is; for other components a text is read as a number, so
        // "0.5" gives 0.5 and "abc" gives 0.
        if (keepText)
            return stored;
    }

    const auto f = (float) (double) stored;
    // isnormal is false for zero, denormals, infinity and NaN, so each of them comes out as a
    // plain 0.
    return std::isnormal (f) ? (double) f : 0.0;
}

juce::StringArray Content::getMacroOptionList() const
{
    // The options are read from the first component, so an empty content has none to offer.
    if (components.isEmpty())
        return {};

    return components.getFirst()->getOptionsForProperty (ScriptComponent::getBaseId (ScriptComponent::macroControl));
}

} // namespace vezu::ScriptingApi
