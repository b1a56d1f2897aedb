// The browser behind an on-screen web view, by the operations the web view component needs: page
// scripts run at document creation, scripts run now, named functions the page may call, and a
// local resource server whose root the page loads. On Linux it is a helper process hosting
// WebKitGTK (PlatformWebViewLinux.cpp), never GTK in the host's own process.
//
// Threads: every operation on the message thread; the resource callback runs wherever the
// browser asks for a resource.
#pragma once

#include "engine/webview/WebViewData.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace vezu
{

class PlatformWebView
{
public:
    struct Options
    {
        bool debugMode = false;
        std::function<WebViewData::Resource (const juce::String& path)> fetchResource;
    };

    /** Takes the JSON text of the page's arguments (an array) and returns the value the page's
        promise resolves with. */
    using BoundFunction = std::function<juce::var (const juce::String& argumentsAsJson)>;

    using Factory = std::function<std::unique_ptr<PlatformWebView> (const Options&)>;

    virtual ~PlatformWebView() = default;

    /** A script every document runs as it is created. A non-empty key replaces the script added
        earlier with the same key (it keeps its place), so repeated settings do not pile up. */
    virtual void addDocumentCreationScript (const juce::String& script, const juce::String& key = {}) = 0;

    /** Runs the text in the current page without waiting for a result. */
    virtual void evaluate (const juce::String& script) = 0;

    /** Installs a function of that name in every page; it returns a promise. */
    virtual void bind (const juce::String& name, BoundFunction f) = 0;

    /** Loads the resource server's root, which the resource callback answers for "/", with the
        fragment (no "#"; letters, digits and "=&_-" only) in the URL the page sees. */
    virtual void navigateToRoot (const juce::String& fragment) = 0;

    /** The origin of the pages the resource server serves (as a WebSocket handshake names it). */
    virtual juce::String getResourceOrigin() const = 0;

    /** The component that shows the browser's window; it stays empty while there is none. */
    virtual std::unique_ptr<juce::Component> createNativeChild() = 0;

    /** The browser of this platform; null when it cannot be made (no library, no display). */
    static std::unique_ptr<PlatformWebView> create (const Options& options);
};

} // namespace vezu
