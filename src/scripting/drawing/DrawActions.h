// Recorded drawing: what a paint routine or a look-and-feel function draws, kept as a list of
// actions that the message thread replays into a juce::Graphics as often as it paints.
//
// Design: the recording thread (normally the scripting thread) appends to a pending list that
// only it touches; flush swaps that list into the published one under a short spin lock and
// tells the listeners on the message thread. Replay copies the published list (reference
// counts only) under the same lock and draws outside it, so a paint never sees a half-made
// recording and a recording never waits for a paint.
#pragma once

#include <juce_events/juce_events.h>
#include <juce_graphics/juce_graphics.h>

#include <atomic>
#include "runtime/gui/ImageEffects.h"

#include <map>
#include <memory>
#include <mutex>
#include <tuple>
#include <vector>

namespace vezu::DrawActions
{

/** One recorded drawing operation. Actions are shared by reference count, so one action may
    stand in several lists; a weak reference sees one go with the last list that held it.

    The script graphics' own description of the actions names the operations draw,
    getActionName, needsLayerImage, drawsOnParent and setLayerImages, and those of the post
    effects apply and needsMaskImage on a PostEffectContext; the handler's description calls
    them perform, getDispatchId, wantsCachedImage, wantsToDrawOnParent, setCachedImage and, for
    post actions, perform and needsStackData on a PostGraphicsRenderer. The actions belong to the
    script graphics, so their names hold; the handler and the noise maps keep the handler's. */
class ActionBase : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<ActionBase>;
    using List = juce::ReferenceCountedArray<ActionBase>;

    ~ActionBase() override = default;

    /** Message thread (or any thread that owns the target). */
    virtual void draw (juce::Graphics& g) = 0;

    /** The operation name (tables of recorded calls, the debugger). */
    virtual juce::Identifier getActionName() const = 0;

    /** True when the replay must give the action an image of its own. */
    virtual bool needsLayerImage() const { return false; }

    /** True when that image is the parent image itself. */
    virtual bool drawsOnParent() const { return false; }

    /** Message thread, before each replay of an action that needs images. */
    virtual void setLayerImages (const juce::Image& layer, const juce::Image& parentImage)
    {
        layerImage = layer;
        parent = parentImage;
    }

    virtual void setScaleFactor (float newScale) { scaleFactor = newScale; }

protected:
    juce::Image layerImage, parent;
    float scaleFactor = 1.0f;

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE (ActionBase)
};

/** What a layer hands its effects for one replay: its image, the scale of the drawing and its
    mask image slots with the next one to use. */
using PostEffectContext = ImageEffects::PostProcessingTarget;

/** An effect that changes a layer's pixels after its children were drawn. */
class PostActionBase : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<PostActionBase>;

    virtual void apply (PostEffectContext& context) = 0;

    /** True when the effect draws into one of the layer's mask image slots. */
    virtual bool needsMaskImage() const { return false; }

    virtual juce::Identifier getName() const = 0;

    /** The recorded arguments. */
    virtual juce::Array<juce::var> getArguments() const { return {}; }
};

/** Children drawn together; post effects then change the layer's pixels. Children are held by
    reference count, so an action may stand in several lists. */
class ActionLayer : public ActionBase
{
public:
    explicit ActionLayer (bool onParent) : drawOnParent (onParent) {}

    void draw (juce::Graphics& g) override;
    juce::Identifier getActionName() const override { return "layer"; }
    bool needsLayerImage() const override;
    bool drawsOnParent() const override { return drawOnParent; }
    void setLayerImages (const juce::Image& layer, const juce::Image& parentImage) override;
    void setScaleFactor (float newScale) override;

    void addDrawAction (ActionBase* a) { children.add (a); }
    void addPostAction (PostActionBase* p) { postActions.add (p); }

    const ActionBase::List& getChildren() const noexcept { return children; }
    const juce::ReferenceCountedArray<PostActionBase>& getPostActions() const noexcept { return postActions; }
    int getNumMaskSlots() const noexcept { return maskSlots.size(); }

protected:
    void drawChildren (juce::Graphics& g);

    /** Applies every post effect to the image, handing out the layer's mask slots. */
    void applyPostActions (const juce::Image& image);

    const bool drawOnParent;
    ActionBase::List children;
    juce::ReferenceCountedArray<PostActionBase> postActions;

    // Kept from one replay to the next.
    ImageEffects::ImageFilterBufferArray maskSlots;
};

/** A layer drawn into an image of its own and blended onto what lies below it. */
class BlendingLayer final : public ActionLayer
{
public:
    /** The 25 mode names, by index. */
    static const juce::StringArray& getModeNames();

    BlendingLayer (int modeIndex, float alpha) : ActionLayer (true), mode (modeIndex), opacity (alpha) {}

    void draw (juce::Graphics& g) override;
    juce::Identifier getActionName() const override { return "blendLayer"; }
    bool needsLayerImage() const override { return true; }

    int getMode() const noexcept { return mode; }

    /** One channel of the mode's formula (values 0..1). */
    static float blend (int mode, float base, float top);

private:
    const int mode;
    const float opacity;
};

/** The noise images of addNoise, one per size and kind, made on first use and never changed.
    One cache serves the process while any handler (or a recorded noise action) holds it; the
    last one to let go frees the images. The handler's own description names it the manager;
    the post effects' summary of it calls it NoiseMapCache, and the owner's name holds. */
class NoiseMapManager
{
public:
    using Ptr = std::shared_ptr<NoiseMapManager>;

    /** Any thread: the process's cache, made when none is alive. */
    static Ptr getShared();

    /** The cache if one is alive, else null (nothing is made). */
    static Ptr getSharedIfAlive();

    /** Message thread: the noise image of that size and kind. */
    juce::Image getNoiseMap (int width, int height, bool monochromatic);

    /** Message thread: the noise over the area at alpha; a scale other than 1 stretches a noise
        image of the scaled size over the area. */
    void drawNoise (juce::Graphics& g, juce::Rectangle<int> area, float alpha, bool monochromatic, float noiseScale);

    size_t getNumNoiseMaps() const;

private:
    struct NoiseMap
    {
        int width = 0, height = 0;
        bool monochromatic = false;
        juce::Image image;
    };

    mutable std::mutex lock;
    std::vector<NoiseMap> maps;
};

class Handler
{
public:
    /** Told on the message thread after a flush published a new list. */
    class Listener
    {
    public:
        virtual ~Listener();
        /** With the handler's listener flags (0 unless a flush gave others). */
        virtual void newPaintActionsAvailable (int flags) = 0;

    private:
        JUCE_DECLARE_WEAK_REFERENCEABLE (Listener)
    };

    Handler();
    ~Handler();

    // Recording thread --------------------------------------------------------------------------

    /** Drops what was recorded since the last flush (and the open layers). */
    void clearPendingActions();

    /** Into the innermost open layer, else the pending list. */
    void addDrawAction (ActionBase* action);

    void beginLayer (bool drawOnParent);

    /** False (and nothing opened) for a name that is not one of the 25 modes. */
    bool beginBlendLayer (const juce::String& modeName, float alpha);

    /** Closes the innermost layer; nothing without one. */
    void endLayer();

    /** The innermost open layer, or null. */
    ActionLayer* getCurrentLayer() const { return layerStack.getLast().get(); }

    /** Appends the effect to the innermost open layer; false (nothing kept) without one. */
    bool addPostAction (PostActionBase* effect);

    /** The list recorded since the last flush. */
    const ActionBase::List& getPendingActions() const noexcept { return pending; }

    /** Publishes the pending list (which then starts empty), closes open layers and tells the
        listeners; flags other than 0 become the flags the listeners are told. */
    void flush (int flags = 0);

    int getListenerFlags() const noexcept { return listenerFlags.load(); }

    // Any thread --------------------------------------------------------------------------------

    /** A copy of the last published list. */
    ActionBase::List getPublishedActions() const;

    /** The number of flushes so far. */
    juce::uint64 getFlushCount() const noexcept { return flushCount.load(); }

    /** Replays the published list into the graphics context; a list with layers that need
        images goes through an offscreen image at the context's pixel scale. */
    void draw (juce::Graphics& g) const;

    /** Message thread: replays for the component being painted. Layers that draw on the parent
        start from a snapshot of what lies behind a component that is not opaque; while that
        snapshot is taken the component's own replay draws nothing. Stores the global position
        data first. */
    void draw (juce::Graphics& g, juce::Component& c) const;

    /** A replay cursor over a copy of the published list, taken at construction. */
    class Iterator
    {
    public:
        /** A null handler gives an empty cursor. */
        explicit Iterator (const Handler* h);

        /** The next action, or null at the end. */
        ActionBase* getNextAction();

        bool wantsCachedImage() const;
        bool wantsToDrawOnParent() const;

        /** Message thread: replays the copy for the component being painted (as draw). */
        void render (juce::Graphics& g, juce::Component& c);

    private:
        const Handler* handler;
        ActionBase::List actions;
        int position = 0;
    };

    /** Message thread, for the actions of the replay: the component's area in its top-level
        component's coordinates (scaled by the replay scale), the top-level area and the scale. */
    void setGlobalBounds (juce::Rectangle<int> componentArea, juce::Rectangle<int> topLevelArea, float scale) const;
    juce::Rectangle<int> getGlobalBounds() const noexcept { return globalBounds; }
    juce::Rectangle<int> getTopLevelBounds() const noexcept { return topLevelBounds; }
    /** Any thread: the scale of the last replay for a component (addNoise records with it). */
    float getScaleFactor() const noexcept { return globalScale.load(); }

    /** Any thread: the process's noise cache, which this handler keeps alive. */
    NoiseMapManager& getNoiseMapManager() const noexcept { return *noiseMaps; }

    /** The area scaled by the replay scale, moved by the component's x and measured from the
        top-level component's bottom (y grows upwards). */
    juce::Rectangle<int> getFlippedBounds (juce::Rectangle<int> area) const;

    /** Replays into a new ARGB image of the given logical size; pixelScale scales every action. */
    juce::Image drawToImage (int width, int height, float pixelScale = 1.0f) const;

    // Message thread ----------------------------------------------------------------------------

    void addDrawActionListener (Listener* l);
    void removeDrawActionListener (Listener* l);

private:
    struct Notifier;

    static void replay (const ActionBase::List& actions, juce::Graphics& g, const juce::Image& target, float scale);

    ActionBase::List pending;
    juce::ReferenceCountedArray<ActionLayer> layerStack;

    mutable juce::SpinLock publishLock;
    ActionBase::List published;
    std::atomic<juce::uint64> flushCount{ 0 };
    std::atomic<int> listenerFlags{ 0 };

    juce::Array<juce::WeakReference<Listener>> listeners;
    std::unique_ptr<Notifier> notifier;
    const NoiseMapManager::Ptr noiseMaps = NoiseMapManager::getShared();

    // Message thread: the replay's state.
    mutable bool drawingOnParent = false;
    mutable juce::Rectangle<int> globalBounds, topLevelBounds;

    // Written by the replay, read by the recording thread too.
    mutable std::atomic<float> globalScale{ 1.0f };

    // Panels on screen may outlive the script panel that owns the handler.
    JUCE_DECLARE_WEAK_REFERENCEABLE (Handler)
    JUCE_DECLARE_NON_COPYABLE (Handler)
};

} // namespace vezu::DrawActions
