// The wrapper of a script web view.

#include "control/ModuleHost.h"
#include "control/ModuleHostOf.h"
#include "scripting/content/ScriptWebView.h"
#include "ui/scriptcomponents/ScriptContentComponent.h"
#include "ui/scriptcomponents/ScriptCreatedComponentWrappers.h"
#include "ui/webview/WebViewWrapper.h"

namespace vezu::ScriptCreatedComponentWrappers
{

// Builds the web view from the script component's data and makes it follow the global scale factor
// and the zoom of the viewport around it. A component that is no script web view gives a view with
// a null data pointer.
WebViewWrapper::WebViewWrapper (ScriptContentComponent& content, ScriptComponent* webView)
    : ScriptCreatedComponentWrapper (content, webView)
{
    auto* wv = dynamic_cast<ScriptingApi::Content::ScriptWebView*> (getScriptComponent());
    auto view = std::make_unique<vezu::WebViewWrapper> (wv != nullptr ? wv->getDataPtr() : WebViewData::Ptr());

    if (wv != nullptr)
        view->setName (wv->getName().toString());

    setComponent (std::move (view));

    if (auto* mc = getMainController())
    {
        settings = hostOf (mc)->getGlobalSettings();

        if (settings != nullptr)
            settings->addScaleFactorListener (this);
    }

    // Looked up only here, so the content must already sit inside its viewport for zoom changes to
    // arrive.
    viewport = content.findParentComponentOfClass<ZoomableViewport>();

    if (viewport != nullptr)
        viewport->addZoomListener (this);
}

// Both sources hold a plain pointer to this wrapper and must drop it before it goes.
WebViewWrapper::~WebViewWrapper()
{
    if (viewport != nullptr)
        viewport->removeZoomListener (this);

    if (settings != nullptr)
        settings->removeScaleFactorListener (this);
}

// The vezu:: prefix picks the widget class; the bare name means this wrapper.
vezu::WebViewWrapper* WebViewWrapper::getWebView() const
{
    return dynamic_cast<vezu::WebViewWrapper*> (getComponent());
}

void WebViewWrapper::scaleFactorChanged (float newScaleFactor)
{
    if (auto* view = getWebView())
        view->refreshBounds (newScaleFactor);
}

void WebViewWrapper::zoomFactorChanged (float newZoomFactor)
{
    scaleFactorChanged (newZoomFactor);
}

} // namespace vezu::ScriptCreatedComponentWrappers
