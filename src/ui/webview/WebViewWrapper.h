// The on-screen web view of a web view data object: it makes the platform browser with the data's
// options, replays the data's start-up scripts, kept calls and bound functions into it, shows the
// browser's window as its child and keeps the page's scale in step with the interface.
//
// Threads: message thread; made elsewhere, it makes its browser once the message thread runs.
#pragma once

#include "engine/webview/WebViewData.h"
#include "ui/webview/PlatformWebView.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vezu
{

class WebViewWrapper : public juce::Component, public WebViewData::View
{
public:
    explicit WebViewWrapper (WebViewData::Ptr data, PlatformWebView::Factory factory = &PlatformWebView::create);
    ~WebViewWrapper() override;

    /** Deletes the browser and its child and lets go of the data: the component stays empty. */
    void clear() override;

    /** (Re)makes the browser from what the data holds now. Nothing after clear(). */
    void refresh();

    /** Zooms the page by the scale (or resizes its window, as the data says) in every view of
        the data, and makes pages loaded later start with the same scale. */
    void refreshBounds (float scale);

    void resized() override;

    /** Runs the text in this component's page; nothing without a browser. */
    void evaluate (const juce::String& script);

    bool hasLiveWebView() const override { return webView != nullptr; }
    void evaluateInWebView (const juce::String& script) override { evaluate (script); }

    WebViewData* getData() const noexcept { return data.get(); }
    PlatformWebView* getWebView() const noexcept { return webView.get(); }
    juce::Component* getNativeChild() const noexcept { return nativeChild.get(); }

    /** The text refreshBounds evaluates for a scale. */
    static juce::String createScaleScript (bool zoom, float scale, int width, int height);

private:
    WebViewData::Ptr data;
    PlatformWebView::Factory factory;
    std::unique_ptr<PlatformWebView> webView;
    std::unique_ptr<juce::Component> nativeChild;

    JUCE_DECLARE_NON_COPYABLE (WebViewWrapper)
};

} // namespace vezu
