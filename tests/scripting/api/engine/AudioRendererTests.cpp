// The script-side offline renderer: message holders in, progress and the finished channels out
// to a script callback on the scripting thread.

#include "../../processor/ScriptTestModule.h"
#include "scripting/api/engine/AudioRenderer.h"
#include "scripting/api/midi/ScriptingMessageHolder.h"
#include "support/MessageLoop.h"
#include "support/ModuleHostFixtures.h"

#include <mutex>

namespace vezu::test
{

namespace
{
/** "Rendered.report(obj)" keeps what a script callback received. */
class RecorderApi : public ApiClass
{
public:
    // The script calls report on the scripting thread while the test reads from its own, so the
    // list is guarded by the mutex. A report without channels keeps both counts at 0, and the
    // length is taken from the first channel only.
    RecorderApi() : ApiClass (0)
    {
        addFunction1 ("report",
                      [] (ApiClass* o, const juce::var& obj)
                      {
                          auto& self = *static_cast<RecorderApi*> (o);
                          const std::lock_guard<std::mutex> lg (self.mutex);
                          Report r;
                          r.finished = (bool) obj["finished"];
                          r.progress = (double) obj["progress"];

                          if (const auto* channels = obj["channels"].getArray())
                          {
                              r.numChannels = channels->size();

                              if (auto* b = VariantBuffer::fromVar (channels->getFirst()))
                                  r.numSamples = b->size();
                          }

                          self.reports.push_back (r);
                          return juce::var();
                      });
    }

    juce::Identifier getObjectTypeName() const override { return "Rendered"; }

    struct Report
    {
        bool finished = false;
        double progress = -1.0;
        int numChannels = 0, numSamples = 0;
    };

    // Returns a copy made under the lock, so the caller can go through it while more reports
    // arrive.
    std::vector<Report> getReports() const
    {
        const std::lock_guard<std::mutex> lg (mutex);
        return reports;
    }

    mutable std::mutex mutex;
    std::vector<Report> reports;
};

struct RendererFixture
{
    // onRegister has to be set before compileScript, so that the engine knows Rendered when the
    // callback that uses it is compiled and run.
    RendererFixture()
    {
        mc.prepareToPlay (44100.0, 512);
        module.onRegister = [this] (VezuJavascriptEngine& e) { e.registerApiClass (api.get()); };
        module.setText (0, "function done(obj) { Rendered.report(obj); }");
        module.compileScript ([] (const JavascriptProcessor::SnippetResult&) {});
    }

    juce::var message (VezuEvent::Type type, int timeStamp)
    {
        // The juce::var returned owns the holder by reference counting.
        auto* holder = new ScriptingObjects::ScriptingMessageHolder (&module);
        VezuEvent e (type, 60, 100, 1);
        e.setTimeStamp (timeStamp);
        holder->setMessage (e);
        return juce::var (holder);
    }

    RootChainHost mc;
    ScriptTestModule module{ mc.controller() };
    juce::ReferenceCountedObjectPtr<RecorderApi> api{ new RecorderApi() };
};
} // namespace

TEST (AudioRenderer, TheCallbackHearsTheProgressAndThenTheFinishedChannels)
{
    RendererFixture f;
    // The string is no message holder and is passed over. The last time stamp, 3000, sets the
    // requested length.
    const juce::Array<juce::var> messages{ f.message (VezuEvent::Type::NoteOn, 0), juce::var ("not a message"),
                                           f.message (VezuEvent::Type::NoteOff, 3000) };

    AudioRenderer renderer (&f.module, messages, f.module.getScriptEngine()->evaluate ("done"));
    EXPECT_EQ (renderer.getRequestedLength(), 3000);
    // Rendering goes in whole blocks of 512: 3000 samples need 6 blocks, so 3072 are rendered, and
    // the channels handed to the callback are cut back to 3000.
    EXPECT_EQ (renderer.getRenderLength(), 3072);

    // The message loop has to run while waiting. The condition looks at the last report, as
    // progress reports come before the finished one.
    ASSERT_TRUE (runMessageLoopUntil (
        [&]
        {
            const auto reports = f.api->getReports();
            return !reports.empty() && reports.back().finished;
        },
        20000));

    const auto reports = f.api->getReports();
    EXPECT_EQ (reports.front().progress, 0.0);
    EXPECT_FALSE (reports.front().finished);
    EXPECT_EQ (reports.back().progress, 1.0);
    EXPECT_EQ (reports.back().numChannels, 2);
    EXPECT_EQ (reports.back().numSamples, 3000);
    // The finished report must come exactly once; the checks on the first and last report would
    // not notice a second one.
    EXPECT_EQ (std::count_if (reports.begin(), reports.end(), [] (auto& r) { return r.finished; }), 1);
}

TEST (AudioRenderer, WithoutMessagesNothingRendersAndNothingIsCalled)
{
    RendererFixture f;
    // The number 3 is no message holder either, so no messages are left and the render thread
    // isn't started.
    AudioRenderer renderer (&f.module, juce::Array<juce::var>{ juce::var (3) },
                            f.module.getScriptEngine()->evaluate ("done"));
    EXPECT_FALSE (renderer.isThreadRunning());
    // The condition never holds, so the loop runs for its full time and gives an unwanted callback
    // the chance to arrive before the list is checked.
    runMessageLoopUntil ([] { return false; }, 100);
    EXPECT_TRUE (f.api->getReports().empty());
}

} // namespace vezu::test
