// A component that shows one image with the CSS of its sheet (margin, padding, "object-fit",
// borders and shadows). The image comes ready-made or from a URL: loaded URLs are kept in a
// cache that every CSS image shares, and a miss downloads and decodes on a "Load image"
// thread, which hands its image back to the message thread.
//
// Threads: message thread, except LoadThread::run.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <utility>
#include <vector>

namespace vezu::simple_css
{

/** Images by URL, read and written on the message thread only. */
struct UrlImageCache
{
    using Ptr = juce::SharedResourcePointer<UrlImageCache>;

    /** The image of the first entry with this URL; null when it has none or a null one. */
    juce::Image getImage (const juce::URL& url) const;

    /** Appends the pair unless the first entry with this URL already holds an image. A failed
        load is recorded too, but does not count as a hit. */
    void addImage (const juce::URL& url, const juce::Image& image);

    std::vector<std::pair<juce::URL, juce::Image>> entries;
};

class CSSImage : public juce::Component
{
public:
    /** Downloads and decodes one URL, then gives the image to its parent on the message thread
        and has the parent delete it. */
    class LoadThread : public juce::Thread, private juce::AsyncUpdater
    {
    public:
        LoadThread (CSSImage& parent, const juce::URL& url);

        /** Waits for run to return and drops a pending hand-over. */
        ~LoadThread() override;

        void run() override;

        /** The picture in the bytes (PNG, JPEG or GIF); null for bytes of no known format and
            for a damaged file. */
        static juce::Image decode (const juce::MemoryBlock& bytes);

    private:
        void handleAsyncUpdate() override;

        CSSImage& parent;
        juce::Image image;
        const juce::URL url;
    };

    static constexpr int connectionTimeoutMs = 500;

    CSSImage();
    ~CSSImage() override;

    /** From the cache, else from a new load that replaces a running one. */
    void setImage (const juce::URL& url);

    /** Shows the image and repaints. */
    void setImage (const juce::Image& newImage);

    const juce::Image& getImage() const noexcept { return image; }
    bool isLoading() const noexcept { return loadThread != nullptr; }

    /** Draws through the sheet of the enclosing CSS root; nothing without one. */
    void paint (juce::Graphics& g) override;

private:
    juce::Image image;
    UrlImageCache::Ptr cache;
    std::unique_ptr<LoadThread> loadThread;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CSSImage)
};

} // namespace vezu::simple_css
