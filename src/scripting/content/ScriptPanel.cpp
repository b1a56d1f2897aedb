/*
 * Gives an interface script a panel whose look is recorded by a script function and whose timer,
 * mouse, file drop and loading events go to script functions. A repaint request is sorted by the
 * calling thread and, if it gets through, becomes a job in the script thread pool; that job runs
 * the paint routine and publishes its draw actions through the handler of the panel's graphics
 * object. A fixed image and an animation go through the same handler without running the routine.
 * Child panels hang on their parent's list instead of the interface's component list, so several
 * checks ask for either kind of membership. Before a rebuild the callbacks, the routine and the
 * script's data are let go, while the panel object stays.
 */
#include "scripting/content/ScriptPanel.h"
#include "scripting/api/core/ScriptReports.h"
#include "runtime/text/TextReaders.h"

#include "engine/CodeHandler.h"
#include "engine/KillStateHandler.h"
#include "control/ModuleHost.h"
#include "engine/expansions/ExpansionHandler.h"
#include "engine/settings/GlobalSettingManager.h"
#include "pools/files/FileHandlerBase.h"
#include "pools/pools/PoolCollection.h"
#include "processors/core/UndoableControlEvent.h"
#include "scripting/api/files/ScriptFile.h"
#include "scripting/engine/ReferenceCheck.h"
#include "scripting/api/core/ApiHelpers.h"
#include "scripting/api/core/VarConversions.h"
#include "scripting/completion/DebugInformationBase.h"
#include "scripting/content/ScriptControlHelpers.h"
#include "scripting/drawing/PathObject.h"
#include "scripting/drawing/ScriptedDrawActions.h"
#include "scripting/processor/JavascriptProcessor.h"
#include "scripting/processor/ProcessorWithScriptingContent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>

namespace vezu::ScriptingApi
{

using Panel = Content::ScriptPanel;
using KSH = KillStateHandler;

namespace
{
using Args = juce::var::NativeFunctionArgs;

// A var that holds no object yields a null pointer here, and the cast of null is null, so numbers,
// strings and undefined count as not callable without a check of their own.
bool scriptPanelIsCallable (const juce::var& v)
{
    return dynamic_cast<WeakCallbackHolder::CallableObject*> (v.getObject()) != nullptr;
}

// Maps a property index to its name by its distance from borderSize. The table must keep the order
// of the property enum, and the index must lie from borderSize up to, but not including,
// numPanelProperties. For example, borderSize + 4 gives "allowCallbacks".
const juce::Identifier& panelId (int index)
{
    static const juce::Identifier ids[] = { "borderSize",        "borderRadius",    "opaque",
                                            "allowDragging",     "allowCallbacks",  "popupMenuItems",
                                            "popupOnRightClick", "popupMenuAlign",  "selectedPopupIndex",
                                            "stepSize",          "enableMidiLearn", "holdIsRightClick",
                                            "isPopupPanel",      "bufferToImage" };
    return ids[index - Panel::borderSize];
}

// Null both when the content has no script processor and when that processor is not a Javascript
// one; callers must cope with either.
JavascriptProcessor* processorOf (Content& c)
{
    return dynamic_cast<JavascriptProcessor*> (c.getScriptProcessor());
}
} // namespace

// Construction -------------------------------------------------------------------------------------

const juce::StringArray& Panel::getCallbackLevels()
{
    // The texts are the values of the allowCallbacks property, not just labels: init sets "No
    // Callbacks" as the default, so a changed spelling here would leave the default outside the
    // list of options.
    static const juce::StringArray levels{
        "No Callbacks", "Context Menu", "Clicks Only", "Clicks & Hover", "Clicks, Hover & Dragging", "All Callbacks"
    };
    return levels;
}

// The last number of each holder is how many arguments its script function takes: none for the
// timer, one for the others. The setters below build their holders with the same counts.
Panel::ScriptPanel (Content& c, const juce::Identifier& n, juce::ValueTree properties)
    : ScriptComponent (c, "ScriptPanel", n, properties), timerHolder (processorOf (c), nullptr, {}, 0),
      loadingHolder (processorOf (c), nullptr, {}, 1), mouseHolder (processorOf (c), nullptr, {}, 1),
      fileDropHolder (processorOf (c), nullptr, {}, 1)
{
    init();
}

// Despite its signature this makes a child of p, not a copy. The child gets an empty name and a
// fresh property tree, so it starts from the defaults in init and takes none of the parent's
// values. It stays unregistered until addChildPanel has put it in the parent's list, and until
// then it records no paint.
Panel::ScriptPanel (ScriptPanel& p)
    : ScriptComponent (p.getContent(), "ScriptPanel", {}, juce::ValueTree ("Component")), PreloadListener(),
      registered (false), timerHolder (p.getProcessor(), nullptr, {}, 0),
      loadingHolder (p.getProcessor(), nullptr, {}, 1), mouseHolder (p.getProcessor(), nullptr, {}, 1),
      fileDropHolder (p.getProcessor(), nullptr, {}, 1), parentPanel (&p)
{
    init();
}

// Shared by both constructors, so a child panel gets the same properties, defaults and script
// methods as one placed in the interface.
void Panel::init()
{
    graphics = new ScriptingObjects::GraphicsObject (getProcessor(), this);

    // One value per panel property, in the same order as the names in panelId. A property added in
    // the middle needs its entry at the same place in both tables, or the later defaults move to
    // the wrong names.
    const juce::var ownDefaults[] = { 2.0,   6.0, false, 0,     "No Callbacks", "",    true,
                                      false, -1,  0.0,   false, true,           false, false };

    for (int i = borderSize; i < numPanelProperties; ++i)
        addPropertyId (panelId (i), {});

    // The panel's own values for base ids; positions are defaults here, not tree values.
    for (const auto& [index, v] : { std::pair<int, juce::var>{ x, 4 },
                                    { y, 5 },
                                    { width, 100 },
                                    { height, 50 },
                                    { saveInPreset, false },
                                    { isPluginParameter, false },
                                    { textColour, (juce::int64) 0x23FFFFFF },
                                    { itemColour, (juce::int64) 0x30000000 },
                                    { itemColour2, (juce::int64) 0x30000000 } })
        setDefaultValue (index, v);

    // The subtraction turns the property index into a table position: selectedPopupIndex is eight
    // places after borderSize, so it takes the entry at position 8, which is -1.
    for (int i = borderSize; i < numPanelProperties; ++i)
        setDefaultValue (i, ownDefaults[i - borderSize]);

    addDeactivatedProperty (getBaseId (linkedTo));

    // The base class method is called by its full name because the panel's own setProperty ignores
    // the id "data"; through that one the object would never reach the script.
    data = juce::var (new juce::DynamicObject());
    juce::DynamicObject::setProperty ("data", data);

    addPanelMethods();
}

Panel::~ScriptPanel()
{
    // The parent is not told here: a child panel dies only after removeFromParent (which tells
    // it) or with its parent, and a pending notice would name a panel that is gone.
    SuspendableTimer::stopTimer();
    timerHolder.clear();
    mouseHolder.clear();
    loadingHolder.clear();

    // The panel is known to the sample manager by a plain pointer to this object, so it has to
    // leave the listener list before it goes.
    if (auto* mc = getMainController())
        hostOf (mc)->getSampleManager().removePreloadListener (this);

    paintRoutine = juce::var();
    loadedImages.clear();

    // The graphics object is passed to the paint routine as a var, so a script that stored it can
    // keep it longer than the panel lives. Its tie to this panel is therefore cut here.
    if (graphics != nullptr)
        graphics->clearImageProvider();
}

JavascriptProcessor* Panel::getProcessor() const
{
    return processorOf (getContent());
}

MainController* Panel::getMainController() const
{
    auto* host = getContent().getScriptProcessor();
    return host != nullptr ? host->getMainControllerOfContent() : nullptr;
}

Panel* Panel::getParentPanel() const
{
    // The static cast holds because parentPanel is set in the child constructor, from a panel, and
    // otherwise only cleared in removeFromParent.
    return static_cast<Panel*> (parentPanel.get());
}

void Panel::reportScriptError (const juce::String& message)
{
    // Kept for a look from the debugger; the plug-in shows nothing.
    lastError = message;
    ScriptReports::report (getProcessor(), message);
}

// Component overrides ------------------------------------------------------------------------------

juce::StringArray Panel::getOptionsForProperty (const juce::Identifier& id) const
{
    if (id == panelId (allowCallbacks))
        return getCallbackLevels();

    return ScriptComponent::getOptionsForProperty (id);
}

// Drops writes to "data" so that the member and the script property keep naming one object. The
// script can still change what is inside that object.
void Panel::setProperty (const juce::Identifier& id, const juce::var& v)
{
    // Scripts, the debugger and the clean-up before a recompilation all reach the same object.
    static const juce::Identifier dataId ("data");

    if (id == dataId)
        return;

    ScriptComponent::setProperty (id, v);
}

void Panel::setScriptObjectPropertyWithChangeMessage (const juce::Identifier& id, const juce::var& v, bool notify)
{
    // The base call comes first so that the width and height read below are already the new ones
    // when the animation is resized.
    ScriptComponent::setScriptObjectPropertyWithChangeMessage (id, v, notify);

    if (animation != nullptr && (id == getBaseId (width) || id == getBaseId (height)))
        animation->setSize ((int) getPropertyValue (getBaseId (width)), (int) getPropertyValue (getBaseId (height)));
}

void Panel::resetValueToDefault()
{
    auto f = (float) (double) getPropertyValue (getBaseId (defaultValue));

    // The test runs on the float, since a default that is an ordinary double can still be
    // subnormal after the conversion: 1e-40 is, and becomes 0. NaN and infinity become 0 as well.
    if (!std::isfinite (f) || std::fpclassify (f) == FP_SUBNORMAL)
        f = 0.0f;

    setValue ((double) f);
    repaint();
}

// Builds the debugger's entries on the first request and keeps them until cancelPendingCallbacks
// drops them. Which entries exist is decided at that moment, but their values are read each time:
// a data object that was empty then stays unlisted, while a listed one shows its later changes.
int Panel::getNumChildElements() const
{
    if (!debugChildrenBuilt)
    {
        debugChildrenBuilt = true;
        debugChildren.clear();

        // The entries can be held by the debugger after the panel has gone, so they look it up
        // through a weak reference and show an empty value once it is dead.
        const juce::WeakReference<ScriptComponent> weakPanel (const_cast<Panel*> (this));

        auto addLiveView = [&] (const char* member, std::function<juce::var (const Panel&)> read)
        {
            debugChildren.add (new LambdaValueInformation (
                [weakPanel, read]() -> juce::var
                {
                    if (auto* p = dynamic_cast<const Panel*> (weakPanel.get()))
                        return read (*p);

                    return {};
                },
                "%PARENT%." + juce::String (member)));
        };

        if (auto* o = data.getDynamicObject(); o != nullptr && o->getProperties().size() > 0)
            addLiveView ("data", [] (const Panel& p) { return p.data; });

        if (!childPanels.isEmpty())
            addLiveView ("childPanels",
                         [] (const Panel& p)
                         {
                             juce::Array<juce::var> children;

                             for (auto* c : p.childPanels)
                                 children.add (juce::var (c));

                             return juce::var (children);
                         });

        if (!paintRoutine.isUndefined() && !paintRoutine.isVoid())
            addLiveView ("paintRoutine", [] (const Panel& p) { return p.paintRoutine; });

        // Only holders with a live function get an entry, so callbacks the script never set do not
        // clutter the view.
        const std::pair<const WeakCallbackHolder*, const char*> holders[] = { { &timerHolder, "timerCallback" },
                                                                              { &mouseHolder, "mouseCallback" },
                                                                              { &loadingHolder, "loadingCallback" },
                                                                              { &fileDropHolder, "fileCallback" } };

        for (const auto& [holder, member] : holders)
            if (holder->isValid())
                debugChildren.add (holder->createDebugObject (member));
    }

    return debugChildren.size();
}

DebugInformationBase::Ptr Panel::getChildElement (int index)
{
    // Makes sure the list exists, since an index may be asked for before the count. An index
    // outside the list gives a null pointer.
    getNumChildElements();
    return debugChildren[index];
}

void Panel::cancelPendingCallbacks()
{
    ScriptComponent::cancelPendingCallbacks();

    // The cached entries describe the callbacks cleared below, so they go too; the next request
    // builds a new list from what is set by then.
    debugChildren.clear();
    debugChildrenBuilt = false;

    timerHolder.clear();
    loadingHolder.clear();
    mouseHolder.clear();
    stopComponentTimer();
}

// Lets go of what the last script run left in the panel, so that the next run does not meet old
// functions or values.
void Panel::prepareForRebuild()
{
    cancelPendingCallbacks();
    // An undefined function takes the removal path of setLoadingCallback, which also ends the
    // listening at the sample manager; clearing the holder alone would leave the panel registered
    // there.
    setLoadingCallback (juce::var());
    paintRoutine = juce::var();

    // The object is emptied, not replaced: the script property "data" refers to this same object,
    // and setProperty would refuse a new one.
    if (auto* o = data.getDynamicObject())
        o->clear();
}

// A panel marked as a popup counts as showing only between showAsPopup and closeAsPopup, even if
// the base class finds it visible. The paint recording asks this, so a closed popup costs no
// script call.
bool Panel::isShowing (bool checkParents) const
{
    if (!ScriptComponent::isShowing (checkParents))
        return false;

    if ((bool) getPropertyValue (panelId (isPopupPanel)))
        return shownAsPopup;

    return true;
}

// Painting -----------------------------------------------------------------------------------------

bool Panel::hasPaintRoutine() const
{
    return scriptPanelIsCallable (paintRoutine);
}

void Panel::repaint()
{
    auto* mc = getMainController();
    auto* processor = getProcessor();

    // With no controller or processor there is no thread pool to take the work, so the request
    // ends here.
    if (mc == nullptr || processor == nullptr)
        return;

    auto& pool = hostOf (mc)->getJavascriptThreadPool();
    const auto thread = hostOf (mc)->getKillStateHandler().getCurrentThread();

    if (thread != KSH::MessageThread && thread != KSH::SampleLoadingThread && thread != KSH::ScriptingThread)
    {
        // No job is made here: the audio thread pushes into fixed room (a full queue drops
        // the request and counts it), and the scripting thread repaints it later.
        const auto pushed = pool.addDeferredPaint (this);

        // The audio thread skips the wake-up, since signalling another thread could hold it up;
        // its request stays in the queue until the pool looks there by itself.
        if (pushed && thread != KSH::AudioThread)
            pool.notify();

        return;
    }

    // After setImage the published image is the whole content, and a repaint must not replace it.
    // A panel without a routine has nothing to record.
    if (fixedImage || !hasPaintRoutine())
        return;

    // The job may run after the panel has been deleted, so it holds a weak reference and then ends
    // as a success with nothing done.
    juce::WeakReference<ScriptComponent> safe (this);

    pool.addJob (JavascriptThreadPool::Task::LowPriorityCallback, processor,
                 [safe] (JavascriptProcessor*)
                 {
                     juce::String error;

                     if (auto* p = static_cast<Panel*> (safe.get()))
                         p->recordPaintRoutine (false, error);

                     return error.isEmpty() ? juce::Result::ok() : juce::Result::fail (error);
                 });
}

// A repaint for a new value. From a thread such as the message thread it goes through a job that
// calls repaint, which then queues the recording as a second job; the checks for a fixed image and
// a paint routine are thus made when that first job runs, not at the time of the call.
void Panel::repaintAfterValueChange()
{
    auto* mc = getMainController();
    auto* processor = getProcessor();

    if (mc == nullptr || processor == nullptr)
        return;

    const auto thread = hostOf (mc)->getKillStateHandler().getCurrentThread();

    // The audio thread makes no job: repaint takes its deferred queue from there.
    if (thread == KSH::ScriptingThread || thread == KSH::AudioThread)
    {
        repaint();
        return;
    }

    juce::WeakReference<ScriptComponent> safe (this);

    hostOf (mc)->getJavascriptThreadPool().addJob (JavascriptThreadPool::Task::LowPriorityCallback, processor,
                                                   [safe] (JavascriptProcessor*)
                                                   {
                                                       if (auto* p = static_cast<Panel*> (safe.get()))
                                                           p->repaint();

                                                       return juce::Result::ok();
                                                   });
}

void Panel::sendRepaintMessage()
{
    ScriptComponent::sendRepaintMessage();
    repaint();
}

bool Panel::isRegisteredOrListed() const
{
    // A panel made with addChildPanel has no place in the interface's list, so its index is -1 and
    // the flag speaks for it.
    return registered || getIndex() != -1;
}

// Runs the paint routine and publishes what it drew. The result is true on every path, including
// the skipped ones, so a script failure shows only in errorMessage. Setting force skips the
// visibility test and nothing else: a panel without a size or routine is still left alone.
bool Panel::recordPaintRoutine (bool force, juce::String& errorMessage)
{
    if (!isRegisteredOrListed() || !getContent().isContentInitDone())
        return true;

    auto* processor = getProcessor();
    auto* engine = processor != nullptr ? processor->getScriptEngine() : nullptr;

    if (engine == nullptr)
        return true;

    // The scripting thread's jobs record under this lock; any other caller (a tool that paints
    // a panel) waits for them, so that one recording never clears another's list.
    auto* mc = getMainController();

    if (mc == nullptr)
        return true;

    const juce::ScopedLock scriptLock (hostOf (mc)->getJavascriptThreadPool().getScriptLock());

    // The scaled size serves only to find an empty canvas. The cast cuts off the fraction, so a
    // width of 1 at a scale of 0.5 becomes 0 and nothing is recorded.
    const auto scale = getCanvasScale();
    const auto w = (int) ((double) getPropertyValue (getBaseId (width)) * scale);
    const auto h = (int) ((double) getPropertyValue (getBaseId (height)) * scale);

    if (!force && !isShowing (true))
        return true;

    if (w <= 0 || h <= 0 || !hasPaintRoutine())
        return true;

    auto& handler = graphics->getDrawHandler();
    // Actions left from earlier must not mix with this recording. This comes after all the early
    // returns, so a skipped call leaves the handler as it was.
    handler.clearPendingActions();

    // Held for the call: the routine may replace itself or drop the panel's last reference.
    const Ptr keepAlive (this);
    const auto routine = paintRoutine;
    const juce::var g (graphics.get());
    juce::Result r = juce::Result::ok();
    const EngineTimeoutGuard guard (engine);
    // The panel is the script's "this" and the graphics object its one argument. A script error
    // does not throw here but arrives in r.
    engine->callExternalFunction (routine, Args (juce::var (this), &g, 1), &r);

    // What was recorded up to an error is published too.
    handler.flush();

    if (r.failed())
        errorMessage = r.getErrorMessage();

    return true;
}

void Panel::setPaintRoutine (const juce::var& f)
{
    paintRoutine = f;

    // While the script may still create components the routine is only stored; a later repaint
    // draws it. After that stage the panel is drawn at once, and its views learn that it now
    // paints itself.
    if (scriptPanelIsCallable (f) && !getContent().isComponentCreationAllowed())
    {
        repaint();
        sendPaintRoutineChange();
    }
}

void Panel::sendPaintRoutineChange()
{
    // The listeners are held weakly, so an entry may already be dead and is passed over.
    for (auto& l : animationListeners)
        if (auto* listener = l.get())
            listener->paintRoutineChanged();
}

// Shows a section of a loaded image, often one frame of a strip, instead of a script drawing. The
// section gets the panel's proportions and moves along one axis, chosen by which offset is 0.
void Panel::setImage (const juce::String& imageName, int xOffset, int yOffset)
{
    paintRoutine = juce::var();
    fixedImage = true;

    const auto img = getLoadedImage (imageName);
    const auto iw = img.isValid() ? img.getWidth() : 0;
    const auto ih = img.isValid() ? img.getHeight() : 0;
    const auto pw = (double) getPropertyValue (getBaseId (width));
    const auto ph = (double) getPropertyValue (getBaseId (height));

    juce::Rectangle<int> clip;

    if (xOffset == 0)
    {
        // Full image width, with the height taken from the panel's shape: a 100 x 400 image in a
        // 50 x 50 panel gives a section 100 high. An offset of 250 is used as it is; 350 is pulled
        // back to 300, so the last section is still whole. Both offsets at 0 also land here.
        const auto clipHeight = pw > 0.0 ? (int) ((double) iw * ph / pw) : 0;
        clip = { 0, juce::jmin (yOffset, ih - clipHeight), iw, clipHeight };
    }
    else if (yOffset == 0)
    {
        // The same along the other axis: a 400 x 100 image in a 50 x 50 panel gives a section 100
        // wide, and an x offset of 350 becomes 300.
        const auto clipWidth = ph > 0.0 ? (int) ((double) ih * pw / ph) : 0;
        clip = { juce::jmin (xOffset, iw - clipWidth), 0, clipWidth, ih };
    }
    else
    {
        reportScriptError ("Can't offset both dimensions. Either x or y must be 0");
        // An empty section leads to a null image below, so after the error the new action takes
        // the place of the old drawing but has no pixels.
        clip = { 0, yOffset, 0, 0 };
    }

    // An unknown name or an empty section gives a null image instead of an early return, so the
    // previous picture is replaced in that case too. The intersection trims whatever reaches past
    // the image's edges.
    const auto part =
        img.isValid() && !clip.isEmpty() ? img.getClippedImage (clip.getIntersection (img.getBounds())) : juce::Image();

    auto& handler = graphics->getDrawHandler();
    handler.clearPendingActions();
    handler.addDrawAction (ScriptedDrawActions::drawImageWithin (part, { 0.0f, 0.0f, (float) pw, (float) ph }, 36));
    handler.flush();

    // A panel already on screen without a paint routine would keep painting as a plain panel:
    // its view learns here that it draws itself now, so the image shows.
    sendPaintRoutineChange();
}

void Panel::loadImage (const juce::String& reference, const juce::String& displayName)
{
    auto* mc = getMainController();

    if (mc == nullptr)
        return;

    const auto ref = ScriptControlHelpers::projectImageReference (*mc, reference);
    auto load = [&] { return ScriptControlHelpers::loadProjectImage (*mc, ref); };

    // One entry per display name. The same name with the same reference costs nothing, so a script
    // may repeat the call freely; with another reference the entry stays and gets the new image.
    for (auto& entry : loadedImages)
    {
        if (entry.displayName != displayName)
            continue;

        if (entry.referenceHash != ref.getHashCode())
        {
            entry.handle = load();
            entry.referenceHash = ref.getHashCode();
        }

        return;
    }

    auto handle = load();

    // No entry is kept for an image that could not be loaded, so a later call with the same name
    // tries again.
    if (!handle)
    {
        reportScriptError ("Image " + reference + " not found. ");
        return;
    }

    loadedImages.add ({ handle, displayName, ref.getHashCode() });
}

bool Panel::isImageLoaded (const juce::String& displayName) const
{
    for (const auto& entry : loadedImages)
        if (entry.displayName == displayName)
            return true;

    return false;
}

juce::Image Panel::getLoadedImage (const juce::String& displayName) const
{
    // Gives a null image when the name is unknown or its handle holds no data; callers have to
    // test it before use.
    for (const auto& entry : loadedImages)
        if (entry.displayName == displayName)
            if (auto* image = entry.handle ? entry.handle.getData() : nullptr)
                return *image;

    return {};
}

float Panel::getCanvasScale() const
{
    auto* mc = getMainController();
    auto* settings = mc != nullptr ? hostOf (mc)->getGlobalSettings() : nullptr;
    const auto global = settings != nullptr ? (float) settings->getGlobalScaleFactor() : 1.0f;
    const auto factor = getContent().usesHighResolutionForPanels() ? 2.0f : 1.0f;
    // The limit applies to the product: a global factor of 1.5 doubled for high resolution would
    // be 3 and is held at 2, while 0.75 doubled stays 1.5. Without settings the global factor
    // counts as 1.
    return juce::jmin (global * factor, 2.0f);
}

juce::Rectangle<int> Panel::getCanvasBounds() const
{
    // The size in canvas pixels, cut to whole numbers just as in recordPaintRoutine: 101 wide at a
    // scale of 1.5 gives 151. getPaintedArea gives the unscaled size.
    const auto scale = getCanvasScale();
    return { 0, 0, (int) ((double) getPropertyValue (getBaseId (width)) * scale),
             (int) ((double) getPropertyValue (getBaseId (height)) * scale) };
}

// Timer and callbacks ------------------------------------------------------------------------------

WeakCallbackHolder Panel::makeHolder (const juce::var& f, int numArgs, bool highPriority, const char* name)
{
    // Each holder that carries a script function is made here, so all of them count a reference to
    // the function, see the panel as "this" and appear under a name. The callback setters differ
    // only in argument count, priority and that name.
    WeakCallbackHolder h (getProcessor(), nullptr, f, numArgs);
    h.incRefCount();
    h.setThisObject (this);
    h.setHighPriority (highPriority);
    h.addAsSource (this, name);
    return h;
}

void Panel::setTimerCallback (const juce::var& f)
{
    timerHolder = makeHolder (f, 0, false, "timerCallback");
}

void Panel::startTimerFromScript (int intervalMs)
{
    SuspendableTimer::startTimer (intervalMs);
}

void Panel::stopTimerFromScript()
{
    SuspendableTimer::stopTimer();
}

void Panel::timerCallback()
{
    if (getMainController() == nullptr)
        return;

    // At most one timer call waits at a time. If the script is slower than the interval, further
    // ticks are dropped instead of piling up behind it.
    if (timerHolder.isValid())
        timerHolder.callUnlessPending (timerCallPending);
}

void Panel::setMouseCallback (const juce::var& f)
{
    mouseHolder = makeHolder (f, 1, true, "mouseCallback");
}

void Panel::setFileDropCallback (const juce::String& level, const juce::String& wildcard, const juce::var& f)
{
    {
        // The level and the wildcard are read by their getters under the same lock, so a reader on
        // another thread never sees a string while it is being replaced. The getters return copies
        // for the same reason.
        const juce::SpinLock::ScopedLockType sl (fileTextLock);
        fileLevel = level;
        fileWildcard = wildcard;
    }

    fileDropHolder = makeHolder (f, 1, true, "fileDropCallback");
}

juce::String Panel::getFileCallbackLevel() const
{
    const juce::SpinLock::ScopedLockType sl (fileTextLock);
    return fileLevel;
}

juce::String Panel::getFileWildcard() const
{
    const juce::SpinLock::ScopedLockType sl (fileTextLock);
    return fileWildcard;
}

void Panel::setLoadingCallback (const juce::var& f)
{
    auto* mc = getMainController();

    // A callable starts the listening at the sample manager; any other value ends it and puts an
    // empty holder in place. Calling this with an undefined value is thus the way to unset the
    // callback.
    if (scriptPanelIsCallable (f))
    {
        if (mc != nullptr)
            hostOf (mc)->getSampleManager().addPreloadListener (this);

        loadingHolder = makeHolder (f, 1, true, "loadingCallback");
        return;
    }

    if (mc != nullptr)
        hostOf (mc)->getSampleManager().removePreloadListener (this);

    loadingHolder = WeakCallbackHolder (getProcessor(), nullptr, {}, 1);
}

void Panel::preloadStateChanged (bool isPreloading)
{
    if (loadingHolder.isValid())
        loadingHolder.callWithBool (isPreloading);
}

void Panel::runMouseCallback (const juce::var& event)
{
    // Events are dropped until the panel belongs to the interface or to a parent and the content
    // has finished its init, because before that the script may not have set up what the callback
    // uses.
    if (isRegisteredOrListed() && getContent().isContentInitDone() && mouseHolder.isValid())
        mouseHolder.callWithVar (event);
}

void Panel::runFileDropCallback (const juce::var& event)
{
    if (isRegisteredOrListed() && getContent().isContentInitDone() && fileDropHolder.isValid())
        fileDropHolder.callWithVar (event);
}

void Panel::setMouseCursor (const juce::var& icon, const juce::var& colour, const juce::var& hitPoint)
{
    if (auto* path = ScriptingObjects::PathObject::fromVar (icon))
    {
        cursor.path = path->getPath();
        cursor.colour = VarConversions::toColour (colour);

        auto* a = hitPoint.getArray();

        // A report does not end the call: path and colour are already set, and the message at the
        // end goes out in any case.
        if (a == nullptr || a->size() != 2)
            reportScriptError ("hitPoint must be a [x, y] array");
        else
        {
            cursor.hitPoint = { (float) (double) a->getReference (0), (float) (double) a->getReference (1) };

            // The hit point is relative to the cursor's size and the upper edge is excluded: [0.5,
            // 0.5] is the middle and passes, while [1, 0] is reported.
            const auto inUnitSquare = [] (float v) { return v >= 0.0f && v < 1.0f; };

            if (!inUnitSquare (cursor.hitPoint.x) || !inUnitSquare (cursor.hitPoint.y))
                reportScriptError ("hitPoint must be within [0, 0, 1, 1] area");
        }
    }
    else if (icon.isString())
    {
        // An unknown name is the normal cursor, as everywhere a script names a cursor.
        auto r = juce::Result::ok();
        const auto type = ApiHelpers::getMouseCursorFromString (icon.toString(), &r);

        if (r.failed())
            reportScriptError (r.getErrorMessage());

        // The whole record is replaced, so a path set by an earlier call does not linger beside
        // the named cursor.
        cursor = MouseCursorInfo (type);
    }
    else
        reportScriptError ("pathIcon is not a path");

    cursorBroadcaster.sendMessage (juce::sendNotificationAsync, cursor);
}

juce::Rectangle<int> Panel::getDraggingBoundsRect() const
{
    return draggingBounds.isArray() ? VarConversions::toRectangleInt (draggingBounds) : juce::Rectangle<int>();
}

// Takes one file or an array of them, each a path text or a script file object; other values are
// skipped. False means nothing usable was found. True only says that the drag was queued, not that
// a target took the files.
bool Panel::startExternalFileDrag (const juce::var& files, const juce::var& finishFunction)
{
    juce::StringArray paths;

    auto collect = [&paths] (const juce::var& v)
    {
        if (v.isString())
            paths.add (v.toString());
        else if (auto* f = ScriptingObjects::ScriptFile::fromVar (v))
            paths.add (f->getFile().getFullPathName());
    };

    if (auto* a = files.getArray())
        for (const auto& v : *a)
            collect (v);
    else
        collect (files);

    if (paths.isEmpty())
        return false;

    std::shared_ptr<WeakCallbackHolder> finish;

    // The drag ends long after this method has returned, and its callbacks are copied along the
    // way, so the holder is shared between them and lives as long as the last copy.
    if (scriptPanelIsCallable (finishFunction))
        finish = std::make_shared<WeakCallbackHolder> (makeHolder (finishFunction, 0, false, "dragCallback"));

    // The system drag has to start on the message thread, while a script calls this from its own.
    juce::MessageManager::callAsync (
        [paths, finish]
        {
            // Always offered as copies: a drop target must never move the user's files away.
            juce::DragAndDropContainer::performExternalDragDropOfFiles (paths, false, nullptr,
                                                                        [finish]
                                                                        {
                                                                            if (finish != nullptr)
                                                                                finish->callSyncWithArgs (nullptr, 0);
                                                                        });
        });

    return true;
}

// Reference check ----------------------------------------------------------------------------------

bool Panel::collectReferences (ReferenceCheckState& state, const juce::Identifier& id)
{
    const juce::var self (this);

    // Both values that can hold script objects are walked under names such as "Panel1.data". The
    // first test that fails, or a stop asked for by the state, ends the walk with false.
    for (const auto& [value, name] : { std::pair<juce::var, const char*>{ data, "data" }, { popupData, "popupData" } })
    {
        const juce::Identifier childId (id.toString() + "." + name);

        if (!state.recordReference (self, getName(), value, childId) || !state.checkValue (value, childId) ||
            state.shouldStop())
            return false;
    }

    return true;
}

// Popups and children ------------------------------------------------------------------------------

void Panel::setPopupData (const juce::var& d, const juce::var& position)
{
    // A copy: the popup is built from it on the message thread while the script may go on
    // changing its own object on another.
    popupData = d.clone();

    juce::String error;
    popupBounds = VarConversions::toRectangleInt (position, &error);

    // The position's error leaves as a thrown juce::String, so a caller has to catch that type.
    // The new data is already stored by then.
    if (error.isNotEmpty())
        throw error;
}

void Panel::showAsPopup (bool closeOtherPopups)
{
    // The flag has to be set before the repaint, because a popup panel that does not count as
    // showing would have its recording skipped.
    shownAsPopup = true;
    getContent().addPanelPopup (this, closeOtherPopups);
    repaintWithChildren();
    sendViewUpdate();
}

void Panel::closeAsPopup()
{
    shownAsPopup = false;
    repaintWithChildren();
    sendViewUpdate();
}

juce::Array<Panel*> Panel::childPanelsBelow()
{
    // The panel itself comes first, so the result is never empty and repaintWithChildren needs no
    // extra call for it.
    juce::Array<Panel*> panels{ this };

    for (auto* c : getChildComponents())
        if (auto* panel = dynamic_cast<Panel*> (c))
            panels.add (panel);

    return panels;
}

void Panel::repaintWithChildren()
{
    // The panels placed below this one in the interface (at any depth), then the ones made with
    // addChildPanel (not in the interface's list; hidden with this one, they skipped their
    // paint too).
    for (auto* p : childPanelsBelow())
        p->repaint();

    for (auto* c : childPanels)
        c->repaintWithChildren();
}

juce::StringArray Panel::getPopupMenuItems() const
{
    // Only empty lines go: a line of spaces is an item, and the result numbers after it count it.
    auto items = juce::StringArray::fromLines (getPropertyValue (panelId (popupMenuItems)).toString());
    // For the lines "A", an empty one, one space and "B", three items remain, and "B" is the
    // third.
    items.removeEmptyStrings (false);
    return items;
}

// The parent's list holds the counted reference that keeps the child alive; the returned pointer
// does not. The listeners are told last, when the child is listed and registered and can already
// record its paint.
Panel* Panel::addChildPanel()
{
    auto* child = new ScriptPanel (*this);
    childPanels.add (child);
    child->registered = true;
    addSubComponentChange (child, true);
    return child;
}

bool Panel::removeFromParent()
{
    auto* p = getParentPanel();

    if (p == nullptr || !p->childPanels.contains (this))
        return false;

    // The parent's list may hold the last reference, so removing the panel from it could delete
    // this object in the middle of the method. The listeners are told while the panel is still in
    // the list. A second call finds no parent and returns false.
    const Ptr keep (this);
    parentPanel = nullptr;
    p->addSubComponentChange (this, false);
    p->childPanels.removeObject (this);
    p->childPanels.minimiseStorageOverheads();
    return true;
}

// Animation ----------------------------------------------------------------------------------------

void Panel::setAnimation (const juce::String& text)
{
    if (text.isNotEmpty())
    {
        auto* mc = getMainController();
        animation = std::make_unique<RLottieAnimation> (
            mc != nullptr ? hostOf (mc)->obtainLottieManager().get() : nullptr, text);

        // A failed load is reported, but the animation object stays, so the steps below run for it
        // as well.
        if (const auto& r = animation->getLoadResult(); r.failed())
            reportScriptError ("setAnimation: " + r.getErrorMessage());

        animation->setScaleFactor (2.0f);
        animation->setSize ((int) getPropertyValue (getBaseId (width)), (int) getPropertyValue (getBaseId (height)));
    }
    else
        animation = nullptr;

    if (animation != nullptr)
    {
        // The frame is set before the data object is updated, since that reads the current frame
        // back from the animation.
        animation->setFrame (0);
        updateAnimationData();
        graphics->getDrawHandler().flush();
    }

    sendAnimationChange();
}

void Panel::setAnimationFrame (int numFrame)
{
    if (animation == nullptr)
        return;

    animation->setFrame (numFrame);
    updateAnimationData();
    graphics->getDrawHandler().flush();
}

juce::var Panel::getAnimationData()
{
    updateAnimationData();
    return animationData;
}

void Panel::updateAnimationData()
{
    // One object is made once and then updated in place, so a script that stored the result of
    // getAnimationData sees the later frames without asking again.
    if (!animationData.isObject())
        animationData = new juce::DynamicObject();

    auto* obj = animationData.getDynamicObject();
    obj->setProperty ("active", isAnimationActive());
    obj->setProperty ("currentFrame", animation != nullptr ? animation->getCurrentFrame() : 0);
    obj->setProperty ("numFrames", animation != nullptr ? animation->getNumFrames() : 0);
    obj->setProperty ("frameRate", animation != nullptr ? juce::var (animation->getFrameRate()) : juce::var (0));
}

void Panel::sendAnimationChange()
{
    for (auto& l : animationListeners)
        if (auto* listener = l.get())
            listener->animationChanged();
}

// Undo ---------------------------------------------------------------------------------------------

void Panel::setPanelValueWithUndo (const juce::var& oldValue, const juce::var& newValue)
{
    auto* mc = getMainController();

    // Found by name, as a script sees its panels; a first component of that name that is not
    // this panel would have its value changed instead, so the panel then counts as unlisted.
    const auto byName = getContent().getComponentIndex (getName());
    // If two components share a name at places 3 and 7 and this panel is the one at 7, the lookup
    // finds 3 and the result is -1. A child panel outside the list gets -1 too.
    const auto index = byName == getIndex() ? byName : -1;

    std::unique_ptr<juce::UndoableAction> action;

    // Objects and arrays do not fit in a float, so they get an action that addresses the panel
    // itself and works without an index. Plain values need a valid index; for an unlisted panel no
    // action is made and the call changes nothing.
    if (oldValue.isObject() || oldValue.isArray() || newValue.isObject() || newValue.isArray())
        action = std::make_unique<PanelComplexDataUndoEvent> (*this, index, oldValue, newValue);
    else if (index >= 0)
    {
        // A non-finite value would reach the host parameter; it is 0.
        const auto toFloat = [] (const juce::var& v)
        {
            const auto f = (float) readDoubleOf (v);
            return std::isfinite (f) ? f : 0.0f;
        };

        // The attribute of the panel's index gives it the value and runs its callback.
        action = std::make_unique<UndoableControlEvent> (dynamic_cast<Processor*> (getContent().getScriptProcessor()),
                                                         index, toFloat (oldValue), toFloat (newValue));
    }

    if (action == nullptr)
        return;

    // Without a controller there is no undo history, so the change is made directly and the action
    // is deleted on return.
    if (mc == nullptr)
    {
        action->perform();
        return;
    }

    // The undo manager takes ownership of the action and runs it, so it must not be performed here
    // as well.
    hostOf (mc)->getControlUndoManager()->perform (action.release());
}

juce::Rectangle<int> Panel::getPaintedArea() const
{
    return { 0, 0, (int) getPropertyValue ("width"), (int) getPropertyValue ("height") };
}

} // namespace vezu::ScriptingApi

namespace vezu
{

// Both values are deep copies. Otherwise the script could go on changing its object and the stored
// old and new states would change with it.
PanelComplexDataUndoEvent::PanelComplexDataUndoEvent (ScriptingApi::Content::ScriptPanel& p, int i, const juce::var& o,
                                                      const juce::var& n)
    : oldValue (o.clone()), newValue (n.clone()), panel (&p), index (i)
{
}

bool PanelComplexDataUndoEvent::apply (const juce::var& v)
{
    auto* p = dynamic_cast<ScriptingApi::Content::ScriptPanel*> (panel.get());

    // The history can outlive the panel, so the target may be gone; false reports that nothing was
    // applied.
    if (p == nullptr)
        return false;

    p->setValue (v);
    // Setting the value alone does not tell anyone, so the change is announced afterwards, when
    // the new value can already be read.
    p->changed();
    return true;
}

} // namespace vezu
