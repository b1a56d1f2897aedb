// A script web view on the interface: its wrapper shows a web view of the component's data, and
// compiling the script again closes the old views before the new interface opens its own.

#include "support/MessageLoop.h"

#include "engine/scripting/GlobalScriptCompileBroadcaster.h"
#include "scripting/content/ScriptWebView.h"
#include "scripting/processor/JavascriptMidiProcessor.h"
#include "ui/scriptcomponents/ScriptContentComponent.h"
#include "ui/scriptcomponents/ScriptCreatedComponentWrappers.h"
#include "ui/webview/WebViewWrapper.h"
#include "ui/widgets/ZoomableViewport.h"
#include "support/ScriptedInterface.h"

#include <gtest/gtest.h>

namespace vezu::test
{

TEST (ScriptWebViewWrapper, ShowsAViewOfTheComponentsDataAndRecompilingClosesIt)
{
    HeadlessModuleHost mc;
    JavascriptMidiProcessor module{ mc.controller(), "Interface" };
    const juce::String script = "const wv = Content.addWebView(\"WV\", 10, 10);\n"
                                "wv.set(\"width\", 300); wv.set(\"height\", 200);\n";
    compileScript (module, script);

    auto ui = std::make_unique<ScriptContentComponent> (&module);
    ui->setSize (600, 400);

    auto* wrapper = dynamic_cast<ScriptCreatedComponentWrappers::WebViewWrapper*> (ui->getWrapperFor ("WV"));
    ASSERT_NE (wrapper, nullptr);
    EXPECT_EQ (wrapper->getIndex(), -1);
    auto* view = wrapper->getWebView();
    ASSERT_NE (view, nullptr);

    auto& data = mc.host()->getScriptCompileBroadcaster().findOrAddWebViewData ("WV");
    EXPECT_EQ (view->getData(), &data);
    EXPECT_TRUE (data.hasWebViews());
    EXPECT_EQ (view->getBounds(), juce::Rectangle<int> (10, 10, 300, 200));

    // The interface is rebuilt after the compilation; the old view was closed on the way.
    module.compileScript();
    ASSERT_TRUE (module.getLastResult().wasOk());
    ASSERT_TRUE (pumpUntil (
        [&] {
            return dynamic_cast<ScriptCreatedComponentWrappers::WebViewWrapper*> (ui->getWrapperFor ("WV")) != nullptr;
        }));
    EXPECT_TRUE (data.hasWebViews());

    ui = nullptr;
    EXPECT_FALSE (data.hasWebViews());
}

TEST (ScriptWebViewWrapper, ThePageFollowsTheZoomOfTheViewportTheInterfaceSitsIn)
{
    HeadlessModuleHost mc;
    JavascriptMidiProcessor module{ mc.controller(), "Interface" };
    compileScript (module, "const wv = Content.addWebView(\"WV\", 0, 0);\n");

    auto& data = mc.host()->getScriptCompileBroadcaster().findOrAddWebViewData ("WV");
    data.setScaleFactorToZoom (true);

    auto* ui = new ScriptContentComponent (&module);
    ui->setSize (600, 400);
    ZoomableViewport viewport (ui);
    viewport.setSize (800, 600);

    // The interface built its views before it had a parent: the rebuild after a compilation
    // finds the viewport.
    module.compileScript();
    ASSERT_TRUE (module.getLastResult().wasOk());
    ASSERT_TRUE (pumpUntil (
        [&] {
            return dynamic_cast<ScriptCreatedComponentWrappers::WebViewWrapper*> (ui->getWrapperFor ("WV")) != nullptr;
        }));

    for (const auto zoom : { 1.5f, 0.75f })
    {
        viewport.applyZoom (zoom);
        EXPECT_EQ (data.getPersistentCalls()["scaleFactor"], vezu::WebViewWrapper::createScaleScript (true, zoom, 0, 0))
            << zoom;
    }
}

} // namespace vezu::test
