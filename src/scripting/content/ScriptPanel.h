// The script panel: a component drawn by a recorded paint routine or a fixed image, with a
// message-thread timer, mouse, file-drop and loading callbacks, a custom cursor, popups, child
// panels and a Lottie animation.
//
// Threads: script methods run on the thread that runs the script. repaint is safe from every
// thread: the audio thread (and threads of no known kind) only push a weak reference into the
// pool's deferred-paint queue, which the scripting thread turns into a paint job. Timer ticks,
// mouse and file events arrive on the message thread and only queue jobs. Paint routines run
// on the scripting thread (or at once where the pool's rules say so) and publish their
// recording with one flush of the graphics object's handler, which the on-screen panel
// replays on the message thread.
#pragma once

#include "engine/SampleManager.h"
#include "engine/scripting/JavascriptThreadPool.h"
#include "runtime/scripting/DebugableObjectBase.h"
#include "runtime/updaters/LambdaBroadcaster.h"
#include "runtime/updaters/SuspendableTimer.h"
#include "scripting/api/core/WeakCallbackHolder.h"
#include "scripting/content/ScriptingContent.h"
#include "scripting/drawing/GraphicsObject.h"
#include "scripting/drawing/RLottieAnimation.h"
#include "scripting/interpreter/VezuJavascriptEngine.h"
#include "pools/pools/SharedPool.h"

namespace vezu::ScriptingApi
{

class Content::ScriptPanel final : public Content::ScriptComponent,
                                   public SuspendableTimer,
                                   public SampleManager::PreloadListener,
                                   public DeferredRepaintTarget,
                                   public ScriptingObjects::GraphicsObject::ImageProvider,
                                   public VezuJavascriptEngine::CyclicReferenceCheckBase
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<ScriptPanel>;

    enum Properties
    {
        borderSize = numBaseProperties,
        borderRadius,
        opaque,
        allowDragging,
        allowCallbacks,
        popupMenuItems,
        popupOnRightClick,
        popupMenuAlign,
        selectedPopupIndex,
        stepSize,
        enableMidiLearn,
        holdIsRightClick,
        isPopupPanel,
        bufferToImage,
        numPanelProperties
    };

    struct MouseCursorInfo
    {
        MouseCursorInfo() = default;
        explicit MouseCursorInfo (int standardType) : type (standardType) {}

        int type = 2; // NormalCursor
        juce::Path path;
        juce::uint32 colour = 0xFFFFFFFF;
        juce::Point<float> hitPoint;
    };

    /** The on-screen panel: told about animation and paint-routine changes. */
    class AnimationListener
    {
    public:
        virtual ~AnimationListener() { masterReference.clear(); }
        virtual void animationChanged() = 0;
        virtual void paintRoutineChanged() = 0;

    private:
        JUCE_DECLARE_WEAK_REFERENCEABLE (AnimationListener)
    };

    /** The six mouse callback levels, in index order. */
    static const juce::StringArray& getCallbackLevels();

    /** A panel of the content. */
    ScriptPanel (Content& content, const juce::Identifier& name, juce::ValueTree properties);

    /** A nameless child panel of addChildPanel. */
    explicit ScriptPanel (ScriptPanel& parentPanel);

    ~ScriptPanel() override;

    juce::Identifier getObjectTypeName() const override { return "ScriptPanel"; }

    /** The debugger's entries below the panel, made on the first request for the count:
        "data" (when it holds a property), "childPanels" (when there is one), "paintRoutine"
        (when set), then the callbacks still alive. Each is named "%PARENT%." and the member,
        the first three read their value on demand. cancelPendingCallbacks drops the list. */
    int getNumChildElements() const override;
    DebugInformationBase::Ptr getChildElement (int index) override;

    // Component overrides ----------------------------------------------------------------------

    juce::StringArray getOptionsForProperty (const juce::Identifier& id) const override;

    /** "data" is a constant: an assignment leaves the one object in place. */
    void setProperty (const juce::Identifier& id, const juce::var& v) override;
    void setScriptObjectPropertyWithChangeMessage (const juce::Identifier& id, const juce::var& v,
                                                   bool notify = true) override;
    void resetValueToDefault() override;

    /** The widgets repaint, and the paint routine runs again. */
    void sendRepaintMessage() override;

    /** A panel's value can drive a host parameter. */
    bool isAutomatable() const override { return true; }
    void cancelPendingCallbacks() override;

    /** Before a recompilation: the paint routine, the loading callback and the "data" object's
        members go with the other callbacks, so nothing of the old script stays reachable. */
    void prepareForRebuild();
    bool isShowing (bool checkParents) const override;
    void stopComponentTimer() override { SuspendableTimer::stopTimer(); }

    // Painting ---------------------------------------------------------------------------------

    /** Any thread; see the design note. While no interface shows the content, the panel only
        notes the request (its script callbacks and timers run on). */
    void repaint();

    /** After the processor handed the panel's value to the module it is connected to: on the
        scripting thread a repaint at once, elsewhere a low-priority job that repaints. */
    void repaintAfterValueChange();

    /** Runs the paint routine into the graphics object and flushes it. Always true; a script
        error lands in errorMessage. Scripting thread (or where the pool runs jobs at once). */
    bool recordPaintRoutine (bool force, juce::String& errorMessage);

    void setPaintRoutine (const juce::var& f);
    void setImage (const juce::String& imageName, int xOffset, int yOffset);
    void loadImage (const juce::String& reference, const juce::String& displayName);
    void unloadAllImages() { loadedImages.clear(); }
    bool isImageLoaded (const juce::String& displayName) const;
    juce::Image getLoadedImage (const juce::String& displayName) const override;
    juce::Rectangle<int> getPaintedArea() const override;

    DrawActions::Handler* getDrawActionHandler() { return graphics != nullptr ? &graphics->getDrawHandler() : nullptr; }
    ScriptingObjects::GraphicsObject* getGraphics() const noexcept { return graphics.get(); }
    bool hasPaintRoutine() const;
    bool hasFixedImage() const noexcept { return fixedImage; }

    float getCanvasScale() const;
    juce::Rectangle<int> getCanvasBounds() const;

    // Timer and callbacks ----------------------------------------------------------------------

    void setTimerCallback (const juce::var& f);
    void startTimerFromScript (int intervalMs);
    void stopTimerFromScript();
    void timerCallback() override;

    void setMouseCallback (const juce::var& f);
    void setFileDropCallback (const juce::String& level, const juce::String& wildcard, const juce::var& f);
    void setLoadingCallback (const juce::var& f);
    void preloadStateChanged (bool isPreloading) override;

    /** Message thread: forward one event to the script as a high-priority job. */
    void runMouseCallback (const juce::var& event);
    void runFileDropCallback (const juce::var& event);

    juce::String getFileCallbackLevel() const;
    juce::String getFileWildcard() const;

    void setMouseCursor (const juce::var& icon, const juce::var& colour, const juce::var& hitPoint);
    MouseCursorInfo getMouseCursor() const { return cursor; }
    LambdaBroadcaster<MouseCursorInfo>& getCursorBroadcaster() noexcept { return cursorBroadcaster; }

    juce::Rectangle<int> getDraggingBoundsRect() const;
    /** The files are always offered as copies; the script's second argument is not used. */
    bool startExternalFileDrag (const juce::var& files, const juce::var& finishFunction);

    // Popups and children ----------------------------------------------------------------------

    void setPopupData (const juce::var& data, const juce::var& position);
    void showAsPopup (bool closeOtherPopups);
    void closeAsPopup();
    bool isShownAsPopup() const noexcept { return shownAsPopup; }

    /** The on-screen overlay's own mark; it sends nothing. */
    void markShownAsPopup (bool b) noexcept { shownAsPopup = b; }

    /** This panel and every panel of the content whose parent chain leads to it, in content order. */
    juce::Array<ScriptPanel*> childPanelsBelow();

    /** Repaints this panel and every panel below it. */
    void repaintWithChildren();
    bool isModalPopup() const noexcept { return modalPopup; }
    juce::var getPopupData() const { return popupData; }
    juce::Rectangle<int> getPopupBounds() const noexcept { return popupBounds; }
    juce::StringArray getPopupMenuItems() const;

    ScriptPanel* addChildPanel();
    bool removeFromParent();
    int getNumChildPanels() const noexcept { return childPanels.size(); }
    ScriptPanel* getChildPanel (int index) const { return childPanels[index].get(); }
    ScriptPanel* getParentPanel() const;

    // Animation --------------------------------------------------------------------------------

    void setAnimation (const juce::String& data);
    void setAnimationFrame (int numFrame);
    juce::var getAnimationData();
    RLottieAnimation* getAnimation() const noexcept { return animation.get(); }
    bool isAnimationActive() const { return animation != nullptr && animation->isValid(); }
    void addAnimationListener (AnimationListener* l) { animationListeners.addIfNotAlreadyThere (l); }
    void removeAnimationListener (AnimationListener* l) { animationListeners.removeAllInstancesOf (l); }

    // Undo -------------------------------------------------------------------------------------

    void setPanelValueWithUndo (const juce::var& oldValue, const juce::var& newValue);

    /** The "data" object: the same object on every access. */
    juce::var getDataObject() const { return data; }

    /** The cyclic-reference check walks the "data" object and the popup data as children of
        the panel. */
    bool collectReferences (ReferenceCheckState& state, const juce::Identifier& id) override;

    /** The text of the last failed check (also written to the console). */
    const juce::String& getLastReportedError() const noexcept { return lastError; }

private:
    void init();
    void addPanelMethods();
    void repaintDeferred() override { repaint(); }
    bool isRegisteredOrListed() const;
    JavascriptProcessor* getProcessor() const;
    MainController* getMainController() const;
    WeakCallbackHolder makeHolder (const juce::var& f, int numArgs, bool highPriority, const char* name);
    void updateAnimationData();
    void sendAnimationChange();
    void sendPaintRoutineChange();
    void reportScriptError (const juce::String& message);

    juce::String lastError;

    bool shownAsPopup = false, modalPopup = false, fixedImage = false, registered = true;

    MouseCursorInfo cursor;
    LambdaBroadcaster<MouseCursorInfo> cursorBroadcaster;

    // Replaced on the scripting thread, read on the message thread.
    mutable juce::SpinLock fileTextLock;
    juce::String fileLevel, fileWildcard;

    std::unique_ptr<RLottieAnimation> animation;
    juce::var animationData;
    juce::Array<juce::WeakReference<AnimationListener>> animationListeners;

    juce::var popupData;
    juce::Rectangle<int> popupBounds;

    ScriptingObjects::GraphicsObject::Ptr graphics;
    juce::var paintRoutine;
    juce::var data;

    WeakCallbackHolder timerHolder, loadingHolder, mouseHolder, fileDropHolder;
    std::shared_ptr<std::atomic<bool>> timerCallPending = std::make_shared<std::atomic<bool>> (false);

    juce::var draggingBounds;

    juce::WeakReference<ScriptComponent> parentPanel;
    juce::ReferenceCountedArray<ScriptPanel> childPanels;

    mutable juce::ReferenceCountedArray<DebugInformationBase> debugChildren;
    mutable bool debugChildrenBuilt = false;

    struct LoadedImage
    {
        PoolEntryHandle<juce::Image> handle;
        juce::String displayName;
        juce::int64 referenceHash = 0;
    };

    juce::Array<LoadedImage> loadedImages;
};

} // namespace vezu::ScriptingApi

namespace vezu
{

/** The undoable change of a panel value that is an object or an array: perform sets the new
    value and runs the panel's changed, undo the old one. Both false once the panel is gone. */
class PanelComplexDataUndoEvent final : public juce::UndoableAction
{
public:
    PanelComplexDataUndoEvent (ScriptingApi::Content::ScriptPanel& panel, int index, const juce::var& oldValue,
                               const juce::var& newValue);

    bool perform() override { return apply (newValue); }
    bool undo() override { return apply (oldValue); }

    /** The panel's place in its content's list (-1 when it is not listed under its name). */
    int getIndex() const noexcept { return index; }

private:
    bool apply (const juce::var& v);

    const juce::var oldValue, newValue;
    juce::WeakReference<ScriptingApi::Content::ScriptComponent> panel;
    const int index;
};

} // namespace vezu
