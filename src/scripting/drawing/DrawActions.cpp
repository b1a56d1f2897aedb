#include "scripting/drawing/DrawActions.h"

namespace vezu::DrawActions
{

struct Handler::Notifier final : juce::AsyncUpdater
{
    explicit Notifier (Handler& h) : owner (h) {}

    void handleAsyncUpdate() override
    {
        const auto count = owner.getFlushCount();

        for (int i = owner.listeners.size(); --i >= 0;)
            if (auto* l = owner.listeners[i].get())
                l->newPaintActionsAvailable (count);
            else
                owner.listeners.remove (i);
    }

    Handler& owner;
};

Handler::Listener::~Listener()
{
    masterReference.clear();
}

Handler::Handler() : notifier (std::make_unique<Notifier> (*this)) {}

Handler::~Handler()
{
    notifier->cancelPendingUpdate();
}

void Handler::clearPending()
{
    pending.clearQuick();
}

void Handler::addDrawAction (ActionBase* action)
{
    if (action != nullptr)
        pending.add (action);
}

void Handler::flush()
{
    {
        const juce::SpinLock::ScopedLockType sl (publishLock);
        published.swapWith (pending);
    }

    // The old list is released here, outside the lock.
    pending.clear();
    ++flushCount;
    notifier->triggerAsyncUpdate();
}

ActionBase::List Handler::getPublishedActions() const
{
    const juce::SpinLock::ScopedLockType sl (publishLock);
    return published;
}

void Handler::draw (juce::Graphics& g) const
{
    const auto actions = getPublishedActions();

    for (auto* a : actions)
        a->perform (g);
}

juce::Image Handler::drawToImage (int width, int height, float pixelScale) const
{
    const auto w = juce::jmax (1, juce::roundToInt ((float) width * pixelScale));
    const auto h = juce::jmax (1, juce::roundToInt ((float) height * pixelScale));
    juce::Image image (juce::Image::ARGB, w, h, true, juce::SoftwareImageType());

    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (pixelScale));
    draw (g);
    return image;
}

void Handler::addListener (Listener* l)
{
    listeners.addIfNotAlreadyThere (l);
}

void Handler::removeListener (Listener* l)
{
    listeners.removeAllInstancesOf (l);
}

} // namespace vezu::DrawActions
