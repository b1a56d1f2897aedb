// The editor of the built Orvallis.vst3, opened through JUCE's VST3 hosting on an X display and
// read back from the X server (the plug-in's view is a child window that no component snapshot
// holds). JUCE's windows need a window manager that runs before anything in the process talks to
// the display, so these tests run in a process of their own on a display of their own (the
// "frontend_editor" test); in the other runs they are skipped.

#include "support/TestPaths.h"
#include "EditorTestSupport.h"
#include "FrontendTestSupport.h"
#include "hosting/EditorCapture.h"
#include "hosting/PluginLoader.h"
#include "orvallis-render/Renderer.h"
#include "runtime/gui/OpenGLWindow.h"
#include "support/ReferenceImages.h"
#include "support/ScopedTemporaryHome.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{

const juce::File& bundle()
{
    static const juce::File file (ORVALLIS_VST3_PATH);
    return file;
}

double rmsOf (juce::AudioPluginInstance& plugin, int numBlocks)
{
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    double sum = 0.0;
    juce::int64 n = 0;

    for (int block = 0; block < numBlocks; ++block)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (
                    ch, i,
                    0.1f * (float) std::sin (juce::MathConstants<double>::twoPi * 110.0 * (block * 512 + i) / 44100.0));

        plugin.processBlock (buffer, midi);

        // The first blocks carry the ramps of a changed gain.
        if (block >= numBlocks / 2)
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < buffer.getNumSamples(); ++i, ++n)
                    sum += (double) buffer.getSample (ch, i) * buffer.getSample (ch, i);
    }

    return std::sqrt (sum / (double) juce::jmax ((juce::int64) 1, n));
}

struct HostEditor : vezu::test::EditorDisplayTest
{
    void SetUp() override
    {
        EditorDisplayTest::SetUp();

        if (IsSkipped() || HasFatalFailure())
            return;

        vezu::hosting::LoadedPlugin loaded;
        const auto r = vezu::hosting::loadVst3 (bundle(), 44100.0, 512, loaded);
        ASSERT_TRUE (r.wasOk()) << r.getErrorMessage();
        plugin = std::move (loaded.instance);
    }

    std::unique_ptr<juce::AudioPluginInstance> plugin;
};

} // namespace

TEST_F (HostEditor, ShowsTheInterfaceAtItsSizeAsTheRenderToolDoes)
{
    ASSERT_TRUE (plugin->hasEditor());
    juce::Image shot;

    {
        vezu::hosting::EditorWindow window (*plugin);
        ASSERT_NE (window.getEditor(), nullptr);
        ASSERT_TRUE (window.waitUntilPainted (shot));
    }

    vezu::test::writePng (shot, vezu::test::editorArtefacts().getChildFile ("editor.png"));
    EXPECT_EQ (shot.getWidth(), 1000);
    EXPECT_EQ (shot.getHeight(), 600);

    // Against the kept picture of the interface; a pixel may match one beside it, where font
    // hinting moves a glyph edge.
    vezu::test::expectMatchesReference (shot, juce::File (VEZU_TEST_DATA_DIR), "editor", 0.001, 32, 1);

    // The render tool opens the same editor in a process of its own. Its picture goes to a file
    // of this process only: copies of this program run side by side on one artefact folder.
    const juce::TemporaryFile rendered (".png");
    juce::ChildProcess tool;
    ASSERT_TRUE (
        tool.start (juce::StringArray{ ORVALLIS_RENDER_PATH, "--screenshot", rendered.getFile().getFullPathName(),
                                       "--plugin", bundle().getFullPathName() }));
    const auto output = tool.readAllProcessOutput();
    ASSERT_EQ (tool.getExitCode(), 0u) << output;

    const auto fromTool = juce::ImageFileFormat::loadFrom (rendered.getFile());
    ASSERT_TRUE (fromTool.isValid()) << output;
    vezu::test::writePng (fromTool, vezu::test::editorArtefacts().getChildFile ("editor-render-tool-reference.png"));
    vezu::test::expectMatchesImage (shot, fromTool, "editor-render-tool-reference");
}

TEST_F (HostEditor, OpeningAndClosingTheEditorTwentyTimesKeepsTheAudioRunning)
{
    // Prepared, or the wrapper passes the input through untouched; measured once the responses
    // have loaded, which they do in the background (a busy machine measured before them).
    plugin->prepareToPlay (44100.0, 512);
    ASSERT_TRUE (
        vezu::test::waitForTail (*plugin, vezu::test::referenceProcessor (44100.0, 512)->getTailLengthSeconds()));
    const auto before = rmsOf (*plugin, 40);
    ASSERT_GT (before, 0.0);

    for (int i = 0; i < 20; ++i)
    {
        vezu::hosting::EditorWindow window (*plugin);
        ASSERT_NE (window.getEditor(), nullptr);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        buffer.clear();
        plugin->processBlock (buffer, midi);
    }

    EXPECT_NEAR (rmsOf (*plugin, 40), before, before * 0.01);
}

TEST_F (HostEditor, TheBackgroundPictureShowsWhereNoControlCoversIt)
{
    const auto background =
        juce::ImageFileFormat::loadFrom (juce::File (ORVALLIS_PRODUCT_IMAGES).getChildFile ("background.png"));
    ASSERT_TRUE (background.isValid());

    juce::Image shot;
    {
        vezu::hosting::EditorWindow window (*plugin);
        ASSERT_TRUE (window.waitUntilPainted (shot));
    }

    // The top corners and edge, the gap between the control strip and the grille, the grille's
    // right edge and two of its slots.
    const juce::Point<int> points[] = { { 10, 10 },  { 990, 10 },  { 500, 8 },   { 500, 318 },
                                        { 45, 320 }, { 975, 450 }, { 560, 345 }, { 950, 340 } };

    for (auto pt : points)
    {
        const auto a = shot.getPixelAt (pt.x, pt.y);
        const auto b = background.getPixelAt (pt.x, pt.y);
        const auto d = std::max ({ std::abs ((int) a.getRed() - (int) b.getRed()),
                                   std::abs ((int) a.getGreen() - (int) b.getGreen()),
                                   std::abs ((int) a.getBlue() - (int) b.getBlue()) });
        EXPECT_LE (d, 6) << pt.toString() << ": " << a.toDisplayString (false) << " against "
                         << b.toDisplayString (false);
    }
}

TEST_F (HostEditor, APointerDragOnAKnobIsAHostEditAndChangesTheSound)
{
    auto find = [this] (const juce::String& name)
    {
        for (auto* p : plugin->getParameters())
            if (p->getName (64) == name)
                return p;

        return (juce::AudioProcessorParameter*) nullptr;
    };

    struct Counter : juce::AudioProcessorParameter::Listener
    {
        void parameterValueChanged (int, float) override { ++changes; }
        void parameterGestureChanged (int, bool) override {}
        std::atomic<int> changes{ 0 };
    };

    // Knob centres on the 1000 x 600 layout; an upward drag turns a knob up.
    const std::pair<const char*, juce::Point<int>> knobs[] = { { "Input", { 96, 160 } }, { "Output", { 906, 160 } } };

    plugin->prepareToPlay (44100.0, 512);
    vezu::hosting::EditorWindow window (*plugin);
    juce::Image shot;
    ASSERT_TRUE (window.waitUntilPainted (shot));

    for (const auto& [name, centre] : knobs)
    {
        SCOPED_TRACE (name);
        auto* parameter = find (name);
        ASSERT_NE (parameter, nullptr);

        const auto levelBefore = rmsOf (*plugin, 40);
        const auto valueBefore = parameter->getValue();
        Counter counter;
        parameter->addListener (&counter);

        const auto r = window.drag (centre, centre - juce::Point<int> (0, 60));
        ASSERT_TRUE (r.wasOk()) << r.getErrorMessage();

        const auto deadline = juce::Time::getMillisecondCounter() + 20000;
        while (counter.changes == 0 && juce::Time::getMillisecondCounter() < deadline)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

        parameter->removeListener (&counter);
        EXPECT_GT (counter.changes.load(), 0);
        EXPECT_GT (parameter->getValue(), valueBefore + 0.05f);
        EXPECT_GT (rmsOf (*plugin, 40), levelBefore * 1.2) << levelBefore;
    }
}

TEST_F (HostEditor, TurningAKnobShowsItsValueInAPopupAboveIt)
{
    plugin->prepareToPlay (44100.0, 512);
    vezu::hosting::EditorWindow window (*plugin);
    juce::Image before;
    ASSERT_TRUE (window.waitUntilPainted (before));

    // "Output" (870, 124, 72 x 72): the popup sits centred over it, its top 25 above the knob's.
    const juce::Point<int> centre (906, 160);
    const juce::Rectangle<int> popupArea (906 - 30, 124 - 25, 60, 20);

    const auto differsFromBefore = [&] (const juce::Image& now)
    {
        int changed = 0;

        for (int y = popupArea.getY(); y < popupArea.getBottom(); ++y)
            for (int x = popupArea.getX(); x < popupArea.getRight(); ++x)
                if (now.getPixelAt (x, y) != before.getPixelAt (x, y))
                    ++changed;

        return changed;
    };

    // Amber edge and light text on the dark box (the product's popup look).
    const auto countNear = [&] (const juce::Image& img, juce::Colour c, int tolerance)
    {
        int n = 0;

        for (int y = popupArea.getY(); y < popupArea.getBottom(); ++y)
            for (int x = popupArea.getX(); x < popupArea.getRight(); ++x)
            {
                const auto p = img.getPixelAt (x, y);
                if (std::abs (p.getRed() - c.getRed()) <= tolerance &&
                    std::abs (p.getGreen() - c.getGreen()) <= tolerance &&
                    std::abs (p.getBlue() - c.getBlue()) <= tolerance)
                    ++n;
            }

        return n;
    };

    juce::Image held;
    const auto r = window.drag (centre, centre - juce::Point<int> (0, 40), 10,
                                [&]
                                {
                                    const auto deadline = juce::Time::getMillisecondCounter() + 20000;

                                    do
                                    {
                                        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
                                        held = window.read();
                                    } while ((!held.isValid() || differsFromBefore (held) < 200 ||
                                              countNear (held, juce::Colour (0xFFEEEEEE), 40) < 5) &&
                                             juce::Time::getMillisecondCounter() < deadline);
                                });
    ASSERT_TRUE (r.wasOk()) << r.getErrorMessage();
    ASSERT_TRUE (held.isValid());
    vezu::test::writePng (held, vezu::test::editorArtefacts().getChildFile ("editor-value-popup.png"));

    EXPECT_GE (differsFromBefore (held), 200);
    EXPECT_GE (countNear (held, juce::Colour (0xFFCB6C23), 40), 20);
    EXPECT_GE (countNear (held, juce::Colour (0xFFEEEEEE), 40), 5);

    // After the release it fades and goes: the place shows the interface again.
    const auto deadline = juce::Time::getMillisecondCounter() + 20000;
    juce::Image after;

    do
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        after = window.read();
    } while (differsFromBefore (after) > 20 && juce::Time::getMillisecondCounter() < deadline);

    EXPECT_LE (differsFromBefore (after), 20);
}

TEST_F (HostEditor, TheOutputMeterRisesWithASecondOfTheTestSignal)
{
    plugin->prepareToPlay (44100.0, 512);
    vezu::hosting::EditorWindow window (*plugin);
    juce::Image before;
    ASSERT_TRUE (window.waitUntilPainted (before));
    vezu::test::writePng (before, vezu::test::editorArtefacts().getChildFile ("editor-silent.png"));

    // The bottom LED of the left output meter: dark while nothing plays, lit once a level
    // arrives.
    const juce::Point<int> meterFoot (970, 214);
    const auto lit = [&] (const juce::Image& img)
    {
        const auto c = img.getPixelAt (meterFoot.x, meterFoot.y);
        return (int) c.getGreen() > 0x60 || (int) c.getRed() > 0x60;
    };
    ASSERT_FALSE (lit (before)) << before.getPixelAt (meterFoot.x, meterFoot.y).toDisplayString (false);

    // The render tool's test signal at the pace a host plays it, on a thread of its own.
    const auto signal = vezu::render::makeTestSignal (44100.0, 4.0);
    std::atomic<bool> stop{ false };
    std::thread player (
        [&]
        {
            juce::AudioBuffer<float> block (2, 512);
            juce::MidiBuffer midi;
            auto next = std::chrono::steady_clock::now();

            for (int pos = 0; !stop; pos = (pos + 512) % (signal.getNumSamples() - 512))
            {
                for (int ch = 0; ch < 2; ++ch)
                    block.copyFrom (ch, 0, signal, juce::jmin (ch, signal.getNumChannels() - 1), pos, 512);

                plugin->processBlock (block, midi);
                next += std::chrono::microseconds (512 * 1000000 / 44100);
                std::this_thread::sleep_until (next);
            }
        });

    // A second of playing, then the meter is read while the signal still runs.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (1000);
    juce::Image after;
    const auto deadline = juce::Time::getMillisecondCounter() + 20000;

    do
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
        after = window.read();
    } while (!lit (after) && juce::Time::getMillisecondCounter() < deadline);

    stop = true;
    player.join();
    vezu::test::writePng (after, vezu::test::editorArtefacts().getChildFile ("editor-playing.png"));
    EXPECT_TRUE (lit (after)) << after.getPixelAt (meterFoot.x, meterFoot.y).toDisplayString (false);
}

namespace
{
struct HostEditorWithOpenGL : vezu::test::EditorDisplayTest
{
};
} // namespace

// With OpenGL turned on in the settings the editor's components paint through the context
// (under Xvfb, whatever the software renderer gives), and the interface looks as without it.
TEST_F (HostEditorWithOpenGL, ShowsTheSameInterfaceAsWithoutIt)
{
    vezu::test::ScopedTemporaryHome home;
    ASSERT_TRUE (home.settingsFolder().createDirectory());
    ASSERT_TRUE (home.settingsFolder()
                     .getChildFile ("GeneralSettings.xml")
                     .replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                       "<GLOBAL_SETTINGS OPEN_GL=\"1\"/>\n"));

    vezu::hosting::LoadedPlugin loaded;
    const auto r = vezu::hosting::loadVst3 (bundle(), 44100.0, 512, loaded);
    ASSERT_TRUE (r.wasOk()) << r.getErrorMessage();

    juce::Image shot;
    {
        vezu::hosting::EditorWindow window (*loaded.instance);
        ASSERT_NE (window.getEditor(), nullptr);
        ASSERT_TRUE (window.waitUntilPainted (shot));
    }

    vezu::test::writePng (shot, vezu::test::editorArtefacts().getChildFile ("editor-opengl.png"));
    vezu::test::expectMatchesReference (shot, juce::File (VEZU_TEST_DATA_DIR), "editor", 0.001, 32, 1);
}

// A window of this process on the display, rendering through a context that comes up where the
// display offers OpenGL: a client leaving it while it runs is closed on the context's thread
// before its registration is gone, and the wait for that ends.
TEST_F (HostEditorWithOpenGL, AClientLeavingARunningContextIsClosedOnItsThreadFirst)
{
    if (!vezu::GlContextHolder::isOpenGlAvailable())
        GTEST_SKIP() << "the display offers no OpenGL";

    struct Window : public juce::Component, public vezu::TopLevelWindowWithOptionalOpenGL
    {
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::darkgrey); }
    };

    struct Client : public juce::Component, public juce::OpenGLRenderer
    {
        void newOpenGLContextCreated() override { ++created; }
        void renderOpenGL() override { ++rendered; }
        void openGLContextClosing() override
        {
            closedOnMessageThread = juce::MessageManager::existsAndIsCurrentThread(), ++closed;
        }

        std::atomic<int> created{ 0 }, rendered{ 0 }, closed{ 0 };
        std::atomic<bool> closedOnMessageThread{ true };
    };

    Window window;
    window.setBounds (50, 50, 200, 120);
    window.setEnableOpenGL (&window);
    auto* holder = window.getGlContextHolder();
    ASSERT_NE (holder, nullptr);

    Client client;
    window.addAndMakeVisible (client);
    client.setBounds (10, 10, 80, 60);
    auto registration = holder->registerOpenGlRenderer (&client);
    ASSERT_NE (registration, nullptr);

    window.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    window.setVisible (true);
    ASSERT_TRUE (vezu::test::pumpUntil ([&] { return client.rendered.load() > 2; }))
        << "the context never drew its client";
    EXPECT_EQ (client.created.load(), 1);
    EXPECT_EQ (client.closed.load(), 0);

    registration = nullptr;
    EXPECT_EQ (client.closed.load(), 1) << "closed before the registration went";
    EXPECT_FALSE (client.closedOnMessageThread.load());
    EXPECT_EQ (holder->getNumClients(), 0);

    window.detachOpenGl();
}
