// The on-screen web view with a recording browser: what it replays into a new browser, how the
// interface scale reaches the page, and what clearing and deferred creation leave behind.

#include "support/MessageLoop.h"

#include "ui/webview/WebViewWrapper.h"

#include <gtest/gtest.h>

#include <thread>

namespace vezu::test
{
namespace
{

// Stands in for the platform's browser and writes what it is told into a shared Log. The log
// outlives the browser, so tests can still read it after the view has deleted or replaced its
// browser.
struct RecordingBrowser final : public PlatformWebView
{
    struct Log
    {
        juce::StringArray documentScripts, evaluated, bound;
        int navigations = 0, created = 0;
        juce::String fragment;
        std::map<juce::String, BoundFunction> functions;
        Options options;
    };

    explicit RecordingBrowser (std::shared_ptr<Log> l) : log (std::move (l)) {}

    void addDocumentCreationScript (const juce::String& script, const juce::String& key) override
    {
        if (key.isNotEmpty())
        {
            if (auto it = keyed.find (key); it != keyed.end())
            {
                log->documentScripts.set (it->second, script);
                return;
            }

            // The index is noted before the script is appended, so it is the place the script is
            // about to take. A later script with the same key overwrites that place, and the list
            // neither grows nor changes order.
            keyed[key] = log->documentScripts.size();
        }

        log->documentScripts.add (script);
    }

    void evaluate (const juce::String& script) override { log->evaluated.add (script); }
    void bind (const juce::String& name, BoundFunction f) override
    {
        log->bound.add (name);
        log->functions[name] = std::move (f);
    }
    void navigateToRoot (const juce::String& fragment) override
    {
        ++log->navigations;
        log->fragment = fragment;
    }
    juce::String getResourceOrigin() const override { return "test://origin"; }
    std::unique_ptr<juce::Component> createNativeChild() override { return std::make_unique<juce::Component>(); }

    std::shared_ptr<Log> log;
    std::map<juce::String, int> keyed;

    static PlatformWebView::Factory factory (std::shared_ptr<Log> log)
    {
        // A new browser starts with an empty keyed map, so the script list its indices point into
        // is emptied too, along with the bindings. The evaluated scripts and the two counters are
        // kept and run on from one browser to the next.
        return [log] (const Options& o) -> std::unique_ptr<PlatformWebView>
        {
            log->documentScripts.clear();
            log->bound.clear();
            log->functions.clear();
            log->options = o;
            ++log->created;
            return std::make_unique<RecordingBrowser> (log);
        };
    }
};

// Start of the wrapper expected around kept calls and the scale. The scale touches document.body,
// which does not exist yet when document creation scripts run.
const juce::String loaded = "document.addEventListener('DOMContentLoaded', function() {";

} // namespace

TEST (WebViewWrapper, ANewBrowserGetsTheStartupScriptsKeptCallsAndBoundFunctionsInOrder)
{
    WebViewData::Ptr data (new WebViewData ({}));
    data->debugMode = true;
    data->setHtmlContent ("<p>page</p>");
    data->getStartupScripts().add ("boot();");
    data->evaluate ("init", "start();");
    // This kept scale of 3 is replayed as well, but the view's own scale of 1 comes after it, so
    // the page ends at 1.
    data->evaluate ("scaleFactor", "document.body.style.zoom = 3;");
    data->addCallback ("answer", [] (const juce::var& args) { return juce::var ((int) args[0] + 1); });
    data->addCallback ("empty", nullptr);

    auto log = std::make_shared<RecordingBrowser::Log>();
    // Qualified: the script components have a wrapper class of the same name.
    vezu::WebViewWrapper view (data, RecordingBrowser::factory (log));
    view.setSize (600, 400);

    ASSERT_NE (view.getWebView(), nullptr);
    EXPECT_TRUE (log->options.debugMode);
    EXPECT_EQ (data->getResourceOrigin(), "test://origin");
    EXPECT_EQ (log->navigations, 1);
    EXPECT_EQ (log->fragment, "token=" + data->getPageToken());

    // Start-up scripts, then the kept calls in their order, then this scale.
    ASSERT_GE (log->documentScripts.size(), 4);
    EXPECT_EQ (log->documentScripts[0], "boot();");
    EXPECT_EQ (log->documentScripts[1], loaded + "start(); }, false);");
    EXPECT_EQ (log->documentScripts[2], loaded + "document.body.style.zoom = 3; }, false);");
    EXPECT_EQ (log->documentScripts[3], loaded + " document.body.style.zoom = 1;}, false);");

    // Only functions that exist are bound; the page's call reaches the data's function.
    EXPECT_EQ (log->bound, juce::StringArray ({ "answer" }));
    // The arguments arrive as the text of a JSON array: "[41]" makes args[0] 41, and the answer is
    // 42.
    EXPECT_EQ ((int) log->functions["answer"]("[41]"), 42);

    // A function replaced later answers in its place; one added later waits for a refresh.
    data->addCallback ("answer", [] (const juce::var&) { return juce::var ("new"); });
    data->addCallback ("later", [] (const juce::var&) { return juce::var (1); });
    // The browser still holds the function bound at the start, so that one has to go through the
    // data at the time of the call to give the new answer.
    EXPECT_EQ (log->functions["answer"]("[]").toString(), "new");
    EXPECT_FALSE (log->bound.contains ("later"));
    // The refresh makes a new browser, for which the factory has emptied the list, so "answer"
    // appears once and not twice.
    view.refresh();
    EXPECT_EQ (log->bound, juce::StringArray ({ "answer", "later" }));

    // The resource callback serves the data.
    EXPECT_EQ (log->options.fetchResource ("/").data.toString(), "<p>page</p>");
}

TEST (WebViewWrapper, ScaleChangesReplaceThePagesStartingScaleAndReachEveryView)
{
    WebViewData::Ptr data (new WebViewData ({}));
    auto first = std::make_shared<RecordingBrowser::Log>(), second = std::make_shared<RecordingBrowser::Log>();
    vezu::WebViewWrapper a (data, RecordingBrowser::factory (first)), b (data, RecordingBrowser::factory (second));
    a.setSize (600, 400);
    b.setSize (600, 400);

    // Drops what the views evaluated while being set up, so that the lists below hold the scale
    // changes alone.
    first->evaluated.clear();
    second->evaluated.clear();
    const auto scriptsBefore = first->documentScripts.size();

    a.refreshBounds (1.5f);
    a.refreshBounds (2.0f);

    EXPECT_EQ (first->evaluated,
               juce::StringArray ({ "document.body.style.zoom = 1.5;", "document.body.style.zoom = 2;" }));
    // Only a was rescaled; the scale travels through the shared data, so b's page gets the same
    // scripts.
    EXPECT_EQ (second->evaluated, first->evaluated);
    EXPECT_EQ (data->getPersistentCalls()["scaleFactor"], "document.body.style.zoom = 2;");

    // One starting scale, the latest, however often the scale changes.
    EXPECT_EQ (first->documentScripts.size(), scriptsBefore);
    EXPECT_EQ (first->documentScripts.joinIntoString ("\n").indexOf ("zoom = 1.5"), -1);
    EXPECT_TRUE (first->documentScripts.contains (loaded + " document.body.style.zoom = 2;}, false);"));

    // Without zoom the page's window takes the view's size.
    data->setScaleFactorToZoom (false);
    a.refreshBounds (1.5f);
    // The third entry follows the two zoom scripts. It carries the view's own 600 x 400, and the
    // factor of 1.5 does not enter.
    EXPECT_EQ (first->evaluated[2], "window.resizeTo(600, 400);");
}

TEST (WebViewWrapper, AClearedOrDeletedViewMakesNoBrowser)
{
    WebViewData::Ptr data (new WebViewData ({}));
    auto log = std::make_shared<RecordingBrowser::Log>();

    {
        vezu::WebViewWrapper view (data, RecordingBrowser::factory (log));
        EXPECT_TRUE (data->hasWebViews());

        // Closing detaches the view from its data, so the refresh, scale and evaluate calls below
        // have nothing to work on and must not bring a browser back.
        data->closeAllWebViews();
        EXPECT_FALSE (data->hasWebViews());
        EXPECT_EQ (view.getWebView(), nullptr);
        EXPECT_EQ (view.getNativeChild(), nullptr);
        EXPECT_EQ (view.getData(), nullptr);

        view.refresh();
        view.refreshBounds (2.0f);
        view.evaluate ("x();");
        EXPECT_EQ (view.getWebView(), nullptr);
    }

    // Made on another thread and deleted before the message thread runs: no browser at all.
    log->created = 0;
    // join() makes sure the view is deleted before pumpPosted() runs whatever it posted, so a
    // request that comes late must not make a browser for it. The counter was set to 0 because the
    // first view shares this log.
    std::thread maker ([&] { vezu::WebViewWrapper view (data, RecordingBrowser::factory (log)); });
    maker.join();

    pumpPosted();
    EXPECT_EQ (log->created, 0);
    EXPECT_FALSE (data->hasWebViews());
}

TEST (WebViewWrapper, WithoutABrowserTheViewStaysEmptyAndScalesStillReachTheData)
{
    WebViewData::Ptr data (new WebViewData ({}));
    // A factory may return null. The native child exists all the same and fills the view.
    vezu::WebViewWrapper view (data,
                               [] (const PlatformWebView::Options&) { return std::unique_ptr<PlatformWebView>(); });
    view.setSize (300, 200);

    EXPECT_FALSE (view.hasLiveWebView());
    ASSERT_NE (view.getNativeChild(), nullptr);
    EXPECT_EQ (view.getNativeChild()->getBounds(), juce::Rectangle<int> (0, 0, 300, 200));

    view.refreshBounds (1.25f);
    // No browser could run the script, yet the scale is kept in the data, from where a browser
    // made later gets it with the other kept calls.
    EXPECT_EQ (data->getPersistentCalls()["scaleFactor"], "document.body.style.zoom = 1.25;");
}

} // namespace vezu::test
