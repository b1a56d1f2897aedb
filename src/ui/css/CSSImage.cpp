/*
 * Finds the image for a URL, first in the shared cache and otherwise through a background load,
 * and paints it through the root's sheet. A load runs in one direction: run downloads and decodes,
 * triggerAsyncUpdate moves to the message thread, and handleAsyncUpdate fills the cache, sets the
 * parent's image and deletes the thread object. The worker never touches the cache, which
 * therefore has no lock.
 */
#include "ui/css/CSSImage.h"

#include "ui/css/Renderer.h"

#include "runtime/gui/ImageDecoding.h"
#include "runtime/text/UrlComparison.h"

namespace vezu::simple_css
{

juce::Image UrlImageCache::getImage (const juce::URL& url) const
{
    for (const auto& [u, img] : entries)
        if (isSameRequest (u, url))
            return img;

    return {};
}

void UrlImageCache::addImage (const juce::URL& url, const juce::Image& image)
{
    for (const auto& [u, img] : entries)
    {
        if (isSameRequest (u, url))
        {
            if (img.isValid())
                return;

            break;
        }
    }

    entries.emplace_back (url, image);
}

CSSImage::LoadThread::LoadThread (CSSImage& p, const juce::URL& u) : juce::Thread ("Load image"), parent (p), url (u)
{
    startThread (juce::Thread::Priority::normal);
}

CSSImage::LoadThread::~LoadThread()
{
    // Bounded by the connection time-out, not by the download.
    stopThread (-1);
    // Only once the thread has ended can it trigger no further update, so the cancel comes second.
    cancelPendingUpdate();
}

juce::Image CSSImage::LoadThread::decode (const juce::MemoryBlock& bytes)
{
    // Bytes from a URL come from anywhere: a damaged picture must not take the process down.
    return ImageDecoding::decode (bytes.getData(), bytes.getSize());
}

void CSSImage::LoadThread::run()
{
    const auto options = juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inAddress)
                             .withConnectionTimeoutMs (connectionTimeoutMs);

    // A failed connection leaves the image null, yet the update below is still triggered, so the
    // parent is told and the loader removed.
    if (auto stream = url.createInputStream (options))
    {
        juce::MemoryBlock bytes;
        stream->readIntoMemoryBlock (bytes);

        // A load that is being replaced skips the decoding.
        if (!threadShouldExit())
            image = decode (bytes);
    }

    triggerAsyncUpdate();
}

void CSSImage::LoadThread::handleAsyncUpdate()
{
    parent.cache->addImage (url, image);
    parent.setImage (image);

    // Deletes this object: nothing may touch it afterwards.
    parent.loadThread.reset();
}

CSSImage::CSSImage() = default;

CSSImage::~CSSImage()
{
    // The thread holds a reference to this object, so it has to end before the members go.
    loadThread.reset();
}

void CSSImage::setImage (const juce::URL& url)
{
    if (auto cached = cache->getImage (url); cached.isValid())
    {
        // Images compare by their shared pixel data, not pixel by pixel, so the test is cheap.
        if (cached != image)
        {
            image = cached;
            repaint();
        }

        return;
    }

    // The old load ends before the new one starts, so only the newest URL arrives.
    loadThread.reset();
    loadThread = std::make_unique<LoadThread> (*this, url);
}

void CSSImage::setImage (const juce::Image& newImage)
{
    if (newImage != image)
        image = newImage;

    repaint();
}

void CSSImage::paint (juce::Graphics& g)
{
    auto* root = CSSRootComponent::findRootComponent (this);

    if (root == nullptr)
        return;

    auto sheet = root->css.getForComponent (this);

    if (sheet == nullptr)
        return;

    Renderer r (this, root->stateTracker);
    const auto state = r.getPseudoClassState();
    root->stateTracker.checkChanges (CurrentComponentInfo (this), sheet, state);
    r.drawImage (g, image, getLocalBounds().toFloat(), sheet, true);
}

} // namespace vezu::simple_css
