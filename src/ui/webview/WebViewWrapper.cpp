/*
 * Ties one browser to the shared data object for as long as the component holds that data. The
 * central step is refresh: it drops the old browser, asks the factory for a new one, fills it from
 * the data and only then navigates, so the first page already finds its scripts and functions. The
 * scale travels by two routes in refreshBounds, into pages now open and into pages created later.
 * After clear has dropped browser, child and data, refresh and refreshBounds return at once.
 */
#include "ui/webview/WebViewWrapper.h"

#include <cstdio>

namespace vezu
{

namespace
{
const char* scaleFactorId = "scaleFactor";

// Creation scripts run before the document has a body, so text that touches document.body has to
// wait for this event. A script f(); with a suffix of one space becomes function() {f(); }.
juce::String onContentLoaded (const juce::String& prefix, const juce::String& script, const juce::String& suffix)
{
    return "document.addEventListener('DOMContentLoaded', function() {" + prefix + script + suffix + "}, false);";
}
} // namespace

WebViewWrapper::WebViewWrapper (WebViewData::Ptr d, PlatformWebView::Factory f)
    : data (std::move (d)), factory (std::move (f))
{
    if (data != nullptr)
        data->registerWebView (this);

    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        refresh();
        return;
    }

    // refresh asserts the message thread, so other threads queue it; the safe pointer turns the
    // queued call into nothing if the component is deleted first.
    juce::MessageManager::callAsync (
        [safe = juce::Component::SafePointer<WebViewWrapper> (this)]
        {
            if (safe != nullptr)
                safe->refresh();
        });
}

WebViewWrapper::~WebViewWrapper()
{
    // Deregistering needs the data, so it comes before clear, which lets go of it; after an
    // earlier clear it is skipped.
    if (data != nullptr)
        data->deregisterWebView (this);

    clear();
}

void WebViewWrapper::clear()
{
    nativeChild = nullptr;
    webView = nullptr;
    data = nullptr;
}

void WebViewWrapper::refresh()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (data == nullptr)
        return;

    // A safe pointer, since the focused component may be the old child deleted just below, or may
    // die during the 100 ms wait.
    juce::Component::SafePointer<juce::Component> focused (juce::Component::getCurrentlyFocusedComponent());

    PlatformWebView::Options options;
    options.debugMode = data->debugMode;
    options.fetchResource = [d = data] (const juce::String& path) { return d->fetchForWebView (path); };

    nativeChild = nullptr;
    webView = nullptr;
    webView = factory != nullptr ? factory (options) : nullptr;

    if (webView != nullptr)
    {
        data->setResourceOrigin (webView->getResourceOrigin());

        for (const auto& s : data->getStartupScripts())
            webView->addDocumentCreationScript (s);

        if (data->isPersistent())
        {
            const auto& calls = data->getPersistentCalls();

            for (const auto& key : calls.getAllKeys())
                webView->addDocumentCreationScript (onContentLoaded ({}, calls[key], " "));
        }

        // By name: the page reaches whatever function the data holds under it when it calls.
        for (const auto* c : data->getCallbacks())
        {
            if (c->function == nullptr)
                continue;

            webView->bind (c->name,
                           [d = data, name = c->name] (const juce::String& arguments)
                           {
                               for (const auto* item : d->getCallbacks())
                                   if (item->name == name)
                                       return item->call (arguments);

                               // Reached when the data no longer lists the name: the page's
                               // promise then resolves with a void value.
                               return juce::var();
                           });
        }

        nativeChild = webView->createNativeChild();
    }

    // Without a browser an empty component stands in, so the lines below have a child to add and
    // size.
    if (nativeChild == nullptr)
        nativeChild = std::make_unique<juce::Component>();

    addAndMakeVisible (*nativeChild);
    refreshBounds ((float) juce::Component::getApproximateScaleFactorForComponent (this));

    if (focused != nullptr)
        juce::Timer::callAfterDelay (100,
                                     [focused]
                                     {
                                         if (focused != nullptr)
                                             focused->grabKeyboardFocus();
                                     });

    // The page's URL carries the token its WebSocket handshake presents.
    if (webView != nullptr)
        webView->navigateToRoot (data->getPageFragment());
}

juce::String WebViewWrapper::createScaleScript (bool zoom, float scale, int width, int height)
{
    if (zoom)
    {
        char number[32];
        std::snprintf (number, sizeof (number), "%g", (double) scale);
        return "document.body.style.zoom = " + juce::String (number) + ";";
    }

    return "window.resizeTo(" + juce::String (width) + ", " + juce::String (height) + ");";
}

void WebViewWrapper::refreshBounds (float scale)
{
    if (data == nullptr)
        return;

    auto w = getWidth(), h = getHeight();

    if (nativeChild != nullptr)
    {
        // A new child has no size yet and takes the wrapper's: in a 600 by 400 wrapper the
        // unzoomed script reads window.resizeTo(600, 400);.
        if (nativeChild->getWidth() <= 0 || nativeChild->getHeight() <= 0)
            nativeChild->setBounds (0, 0, w, h);

        w = nativeChild->getWidth();
        h = nativeChild->getHeight();
    }

    const auto script = createScaleScript (data->shouldScaleFactorBeZoom(), scale, w, h);
    data->evaluate (scaleFactorId, script);

    // Replaces the script of the last scale, so that pages start with this one: adding one per
    // call would grow the page's start-up scripts without bound over a session of resizes.
    if (webView != nullptr)
        webView->addDocumentCreationScript (onContentLoaded (" ", script, {}), scaleFactorId);

    resized();
}

void WebViewWrapper::resized()
{
    if (nativeChild != nullptr)
        nativeChild->setBounds (getLocalBounds());
}

void WebViewWrapper::evaluate (const juce::String& script)
{
    if (webView != nullptr)
        webView->evaluate (script);
}

} // namespace vezu
