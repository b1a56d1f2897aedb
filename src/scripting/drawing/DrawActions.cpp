/*
 * Records drawing actions into nested layers, publishes them as a list and replays that list into
 * a graphics context. Recording calls fill the pending list, with the layer stack choosing where
 * each action goes; flush swaps the list in and triggers an asynchronous notice. Replay draws
 * straight into the context when no action needs an image. Otherwise it goes through an offscreen
 * image in physical pixels, on which layers run their effects and blending before the result is
 * drawn back. Noise images come from a cache shared by the handlers.
 */
#include "scripting/drawing/DrawActions.h"

#include "runtime/gui/ImageBlending.h"

namespace vezu::DrawActions
{

// Brings flush notices to the message thread. AsyncUpdater merges triggers, so several flushes
// before the message thread gets here give one call, with the flags as they stand at that moment.
struct Handler::Notifier final : juce::AsyncUpdater
{
    explicit Notifier (Handler& h) : owner (h) {}

    void handleAsyncUpdate() override
    {
        const auto flags = owner.getListenerFlags();

        // In list order, over a copy: a listener may add or remove listeners while it is told.
        const auto toTell = owner.listeners;

        for (const auto& w : toTell)
            if (auto* l = w.get())
                l->newPaintActionsAvailable (flags);

        owner.listeners.removeIf ([] (const juce::WeakReference<Listener>& w) { return w.get() == nullptr; });
    }

    Handler& owner;
};

// Noise ---------------------------------------------------------------------------------------

namespace
{
juce::SpinLock noiseCacheLock;
// Weak, so the cache itself keeps nothing alive; the handlers' shared pointers do.
std::weak_ptr<NoiseMapManager> noiseCache;

juce::Image makeNoise (int w, int h, bool monochromatic)
{
    // The image is not cleared, because the loops write every pixel.
    juce::Image image (juce::Image::ARGB, w, h, false);
    juce::Random r;

    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixelAt (x, y,
                              monochromatic ? juce::Colour (0.0f, 0.0f, r.nextFloat(), 1.0f)
                                            : juce::Colour ((juce::uint32) r.nextInt()));

    return image;
}
} // namespace

NoiseMapManager::Ptr NoiseMapManager::getShared()
{
    // Held across the test and the creation, so two threads cannot each make a cache.
    const juce::SpinLock::ScopedLockType sl (noiseCacheLock);
    auto cache = noiseCache.lock();

    if (cache == nullptr)
    {
        cache = std::make_shared<NoiseMapManager>();
        noiseCache = cache;
    }

    return cache;
}

NoiseMapManager::Ptr NoiseMapManager::getSharedIfAlive()
{
    const juce::SpinLock::ScopedLockType sl (noiseCacheLock);
    return noiseCache.lock();
}

// Searches for an exact match of size and kind, and otherwise makes the image under the lock, so
// one combination is stored once. The returned juce::Image shares its pixels with the cached one,
// so callers must not draw into it.
juce::Image NoiseMapManager::getNoiseMap (int width, int height, bool monochromatic)
{
    const std::lock_guard<std::mutex> sl (lock);
    for (const auto& m : maps)
        if (m.width == width && m.height == height && m.monochromatic == monochromatic)
            return m.image;

    maps.push_back ({ width, height, monochromatic, makeNoise (width, height, monochromatic) });
    return maps.back().image;
}

size_t NoiseMapManager::getNumNoiseMaps() const
{
    const std::lock_guard<std::mutex> sl (lock);
    return maps.size();
}

void NoiseMapManager::drawNoise (juce::Graphics& g, juce::Rectangle<int> area, float alpha, bool monochromatic,
                                 float noiseScale)
{
    const auto scaled = noiseScale != 1.0f;
    // An area of 200 by 100 at scale 0.5 uses a 100 by 50 noise image stretched over the area. The
    // lower bound of 1 keeps a tiny scale from giving an empty image.
    const auto w = scaled ? juce::jmax (1, juce::roundToInt ((float) area.getWidth() * noiseScale)) : area.getWidth();
    const auto h = scaled ? juce::jmax (1, juce::roundToInt ((float) area.getHeight() * noiseScale)) : area.getHeight();

    if (w <= 0 || h <= 0)
        return;

    const auto noise = getNoiseMap (w, h, monochromatic);

    const juce::Graphics::ScopedSaveState ss (g);
    // Images are drawn with the opacity of the current colour, so only the alpha counts here, not
    // the black. Low quality resampling takes the nearest pixel, which keeps stretched grains
    // hard-edged.
    g.setColour (juce::Colours::black.withAlpha (juce::jlimit (0.0f, 1.0f, alpha)));
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);

    if (scaled)
        g.drawImage (noise, area.toFloat());
    else
        g.drawImageAt (noise, area.getX(), area.getY());
}

// Handler -------------------------------------------------------------------------------------

Handler::Listener::~Listener()
{
    masterReference.clear();
}

Handler::Handler() : notifier (std::make_unique<Notifier> (*this)) {}

Handler::~Handler()
{
    // The notifier refers back to this handler, so no update may remain queued once it goes.
    notifier->cancelPendingUpdate();
    masterReference.clear();
}

void Handler::clearPendingActions()
{
    pending.clearQuick();
    // An open layer belongs to the list just dropped; if it stayed on the stack, new actions would
    // go into it and never be published.
    layerStack.clearQuick();
}

void Handler::addDrawAction (ActionBase* action)
{
    if (action == nullptr)
        return;

    if (auto* layer = getCurrentLayer())
        layer->addDrawAction (action);
    else
        pending.add (action);
}

void Handler::beginLayer (bool drawOnParent)
{
    // The Ptr holds the new layer while it is handed over; it also types it as ActionBase, hence
    // the cast below.
    ActionLayer::Ptr layer (new ActionLayer (drawOnParent));
    // Added before it is pushed: once on the stack it would be the current layer and be added to
    // itself.
    addDrawAction (layer.get());
    layerStack.add (static_cast<ActionLayer*> (layer.get()));
}

// The mode is the name's index in the list. After false no layer was pushed, so a matching
// endLayer would close the layer around it instead.
bool Handler::beginBlendLayer (const juce::String& modeName, float alpha)
{
    const auto mode = BlendingLayer::getModeNames().indexOf (modeName);

    if (mode == -1)
        return false;

    ActionBase::Ptr layer (new BlendingLayer (mode, alpha));
    addDrawAction (layer.get());
    layerStack.add (static_cast<ActionLayer*> (layer.get()));
    return true;
}

// Only the stack entry goes. The layer stays in the list it was added to, with its children.
void Handler::endLayer()
{
    if (!layerStack.isEmpty())
        layerStack.removeLast();
}

bool Handler::addPostAction (PostActionBase* effect)
{
    // Takes a reference at once, so a new effect that finds no open layer is freed on return
    // instead of leaking. The caller's raw pointer is then no longer valid unless something else
    // holds the effect.
    const PostActionBase::Ptr keep (effect);

    if (auto* layer = getCurrentLayer(); layer != nullptr && effect != nullptr)
    {
        layer->addPostAction (effect);
        return true;
    }

    return false;
}

void Handler::flush (int flags)
{
    {
        const juce::SpinLock::ScopedLockType sl (publishLock);
        published.swapWith (pending);
    }

    // The old list is released here, outside the lock; open layers are closed.
    pending.clear();
    // Without this, later actions would land in a layer that is already published and may be
    // replaying.
    layerStack.clear();
    ++flushCount;

    // Zero leaves the flags of an earlier flush in place.
    if (flags != 0)
        listenerFlags.store (flags);

    // Triggered after the swap, so a listener that repaints finds the new list.
    notifier->triggerAsyncUpdate();
}

// Copies the pointers and raises their counts; the actions themselves are shared with other copies
// of the list.
ActionBase::List Handler::getPublishedActions() const
{
    const juce::SpinLock::ScopedLockType sl (publishLock);
    return published;
}

namespace
{
// Looks at the top level only; layers answer for their children.
bool anyNeedsImage (const ActionBase::List& actions)
{
    for (auto* a : actions)
        if (a->needsLayerImage())
            return true;

    return false;
}

// Starts fully transparent and is at least 1 by 1, so an empty area still gives a valid image. The
// software type keeps the pixels in main memory.
juce::Image makeImage (int w, int h)
{
    return juce::Image (juce::Image::ARGB, juce::jmax (1, w), juce::jmax (1, h), true, juce::SoftwareImageType());
}
} // namespace

void Handler::replay (const ActionBase::List& actions, juce::Graphics& g, const juce::Image& target, float scale)
{
    for (auto* a : actions)
    {
        a->setScaleFactor (scale);

        if (!a->needsLayerImage())
        {
            a->draw (g);
            continue;
        }

        if (a->drawsOnParent())
        {
            // The action works directly on the target, so its effects also change what earlier
            // actions drew there.
            a->setLayerImages (target, target);
            a->draw (g);
            continue;
        }

        // A fresh image of the target's size, drawn over the target afterwards.
        auto layer = makeImage (target.getWidth(), target.getHeight());
        a->setLayerImages (layer, target);
        a->draw (g);

        const juce::Graphics::ScopedSaveState save (g);
        // The layer is in physical pixels while g is scaled. At scale 2 the factor 0.5 cancels g's
        // 2, so layer pixels map one to one.
        g.addTransform (juce::AffineTransform::scale (1.0f / scale));
        g.drawImageAt (layer, 0, 0);
    }
}

void Handler::draw (juce::Graphics& g) const
{
    const auto actions = getPublishedActions();

    if (!anyNeedsImage (actions))
    {
        for (auto* a : actions)
            a->draw (g);

        return;
    }

    const auto clip = g.getClipBounds();
    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    // The offscreen image covers just the clip: a clip of 100 by 50 at scale 2 gives 200 by 100
    // pixels.
    auto image = makeImage (juce::roundToInt ((float) clip.getWidth() * scale),
                            juce::roundToInt ((float) clip.getHeight() * scale));

    {
        juce::Graphics og (image);
        // Moves the clip's corner to the image origin, then scales. With the clip at (10, 20) and
        // scale 2, the point (15, 20) lands on pixel (10, 0).
        og.addTransform (
            juce::AffineTransform::translation ((float) -clip.getX(), (float) -clip.getY()).scaled (scale));
        replay (actions, og, image, scale);
    }

    const juce::Graphics::ScopedSaveState save (g);
    g.drawImage (image, clip.toFloat());
}

void Handler::setGlobalBounds (juce::Rectangle<int> componentArea, juce::Rectangle<int> topLevelArea, float scale) const
{
    globalBounds = componentArea;
    topLevelBounds = topLevelArea;
    globalScale = scale;
}

// With scale 2, a component at (100, 50) and a top level 600 high, the area (10, 20, 30, 40)
// scales to (20, 40, 60, 80). The result is x = 20 - 100 = -80 and y = 600 + 50 - (40 + 80) = 530,
// with size 60 by 80.
juce::Rectangle<int> Handler::getFlippedBounds (juce::Rectangle<int> area) const
{
    const auto scaled = area.toFloat() * globalScale.load();
    const auto flipped = juce::Rectangle<float> (scaled.getX() - (float) globalBounds.getX(),
                                                 (float) (topLevelBounds.getHeight() + globalBounds.getY()) -
                                                     (scaled.getY() + scaled.getHeight()),
                                                 scaled.getWidth(), scaled.getHeight());
    return flipped.toNearestInt();
}

void Handler::draw (juce::Graphics& g, juce::Component& c) const
{
    Iterator (this).render (g, c);
}

// The list is copied once, so a flush during the replay does not change what this cursor sees.
Handler::Iterator::Iterator (const Handler* h) : handler (h)
{
    if (handler != nullptr)
        actions = handler->getPublishedActions();
}

// The pointer is held by the cursor's list, so it stays valid while the cursor lives.
ActionBase* Handler::Iterator::getNextAction()
{
    return position < actions.size() ? actions.getObjectPointer (position++) : nullptr;
}

bool Handler::Iterator::wantsCachedImage() const
{
    return anyNeedsImage (actions);
}

bool Handler::Iterator::wantsToDrawOnParent() const
{
    for (auto* a : actions)
        if (a->needsLayerImage() && a->drawsOnParent())
            return true;

    return false;
}

void Handler::Iterator::render (juce::Graphics& g, juce::Component& c)
{
    // Inside the snapshot of the parent taken for this replay.
    if (handler == nullptr || handler->drawingOnParent)
        return;

    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    auto* top = c.getTopLevelComponent();
    const auto area = top->getLocalArea (&c, c.getLocalBounds());
    // Stored before any action draws, since actions may ask the handler for these values. The
    // component area is in scaled pixels, while the top-level area stays unscaled.
    handler->setGlobalBounds ((area.toFloat() * scale).toNearestInt(), top->getLocalBounds(), scale);

    if (!wantsCachedImage())
    {
        for (auto* a : actions)
            a->draw (g);

        return;
    }

    const bool onParent = wantsToDrawOnParent();

    juce::Image image;

    // An opaque component hides what lies behind it, so it needs no snapshot and starts from a
    // transparent image.
    if (auto* parent = c.getParentComponent(); parent != nullptr && onParent && !c.isOpaque())
    {
        // The snapshot paints the parent with its children, this component included; the guard
        // makes that nested render return at once instead of recursing.
        const juce::ScopedValueSetter<bool> guard (handler->drawingOnParent, true);
        // getBounds leaves out the component's transform, so it is applied here to find the area
        // really covered.
        const auto inParent = c.isTransformed() ? c.getBounds().transformedBy (c.getTransform()) : c.getBounds();
        image = parent->createComponentSnapshot (inParent, true, scale);
        // A snapshot of an opaque parent has no alpha channel; the layers get ARGB, as from
        // makeImage.
        image = image.convertedToFormat (juce::Image::ARGB);
    }
    else
    {
        image = makeImage (juce::roundToInt ((float) c.getWidth() * scale),
                           juce::roundToInt ((float) c.getHeight() * scale));
    }

    const auto drawScale = juce::jmin (scale, 4.0f);

    // Written as a negation so that NaN returns too; the scale is divided by below.
    if (!(drawScale > 0.0f))
        return;

    {
        juce::Graphics og (image);
        og.addTransform (juce::AffineTransform::scale (drawScale));
        replay (actions, og, image, scale);
    }

    // Back with the inverse of the drawing scale: above 4 the recording fills only part of the
    // image, which stretching the whole image over the component would shrink.
    const juce::Graphics::ScopedSaveState save (g);
    g.addTransform (juce::AffineTransform::scale (1.0f / drawScale));
    g.drawImageAt (image, 0, 0);
}

// There is no parent here, so layers that draw on the parent work on this transparent image. A
// size of 100 by 50 at pixelScale 2 gives 200 by 100 pixels.
juce::Image Handler::drawToImage (int width, int height, float pixelScale) const
{
    auto image =
        makeImage (juce::roundToInt ((float) width * pixelScale), juce::roundToInt ((float) height * pixelScale));

    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (pixelScale));
    replay (getPublishedActions(), g, image, pixelScale);
    return image;
}

// Layers ------------------------------------------------------------------------------------------

bool ActionLayer::needsLayerImage() const
{
    if (!postActions.isEmpty())
        return true;

    for (auto* c : children)
        if (c->needsLayerImage())
            return true;

    return false;
}

void ActionLayer::setLayerImages (const juce::Image& layer, const juce::Image& parentImage)
{
    ActionBase::setLayerImages (layer, parentImage);

    // Children get this layer's image as both their own and their parent's. A nested plain layer's
    // effects therefore work on all that image holds by then; a blending layer makes its own
    // image.
    for (auto* c : children)
        c->setLayerImages (layer, layer);
}

void ActionLayer::setScaleFactor (float newScale)
{
    ActionBase::setScaleFactor (newScale);

    // The replay sets the scale on top-level actions only, so each layer passes it down.
    for (auto* c : children)
        c->setScaleFactor (newScale);
}

void ActionLayer::drawChildren (juce::Graphics& g)
{
    for (auto* c : children)
        c->draw (g);
}

void ActionLayer::draw (juce::Graphics& g)
{
    // When drawing on the parent, g already targets that image with the replay's transform. A
    // separate image gets a new context, which starts unscaled.
    if (!layerImage.isValid() || drawOnParent)
    {
        drawChildren (g);
    }
    else
    {
        juce::Graphics lg (layerImage);
        lg.addTransform (juce::AffineTransform::scale (scaleFactor));
        drawChildren (lg);
    }

    if (layerImage.isValid())
        applyPostActions (layerImage);
}

void ActionLayer::applyPostActions (const juce::Image& image)
{
    if (postActions.isEmpty())
        return;

    int masks = 0;

    for (auto* p : postActions)
        masks += p->needsMaskImage() ? 1 : 0;

    // Slots are counted before the first effect runs: three effects of which two need masks ask
    // for two slots. The context starts again at slot 0 on each replay, so the buffers are reused.
    ImageEffects::ensureTemporarySlots (maskSlots, masks);
    PostEffectContext context{ maskSlots, 0, image, scaleFactor };

    // Effects run in the order they were added, each on the result of the one before.
    for (auto* p : postActions)
        p->apply (context);
}

// One set of blend formulas for layers and image components.
const juce::StringArray& BlendingLayer::getModeNames()
{
    return ImageBlend::getModeNames();
}

// Rounds to the 8-bit steps the image blending uses, so 0.5 becomes 128 and values outside 0 to 1
// are clamped. The base comes first here but last in ImageBlend::channel.
float BlendingLayer::blend (int m, float a, float b)
{
    const auto byte = [] (float v) { return juce::jlimit (0, 255, juce::roundToInt (v * 255.0f)); };
    return (float) ImageBlend::channel (m, byte (b), byte (a)) / 255.0f;
}

void BlendingLayer::draw (juce::Graphics&)
{
    // A juce::Image copy shares its pixels, so blending into base changes the layer image itself.
    // The context passed in is not used.
    auto base = layerImage;

    if (!base.isValid())
        return;

    auto top = makeImage (base.getWidth(), base.getHeight());

    for (auto* c : children)
        c->setLayerImages (top, top);

    {
        juce::Graphics bg (top);
        bg.addTransform (juce::AffineTransform::scale (scaleFactor));
        drawChildren (bg);
    }

    // Run before blending, so the effects touch only this layer's content and not what lies below.
    applyPostActions (top);

    ImageBlend::apply (base, top, mode, opacity, {});
}

void Handler::addDrawActionListener (Listener* l)
{
    // Adding a listener twice still gives one notice. Entries are weak, and the notifier drops
    // those whose listener has gone.
    listeners.addIfNotAlreadyThere (l);
}

void Handler::removeDrawActionListener (Listener* l)
{
    listeners.removeAllInstancesOf (l);
}

} // namespace vezu::DrawActions
