// Switching OpenGL on and off for a window's component, and the components that render through
// the window's context.

#include "runtime/gui/OpenGLWindow.h"

#include <gtest/gtest.h>

namespace vezu
{
namespace
{

struct Window : public TopLevelWindowWithOptionalOpenGL
{
};

TEST (OpenGLWindow, AContextPerSwitchDetachedOnRequestAndWithTheWindow)
{
    juce::ScopedJuceInitialiser_GUI gui;
    juce::Component content;
    content.setSize (100, 100);

    auto window = std::make_unique<Window>();
    EXPECT_EQ (nullptr, window->getGlContextHolder());

    if (!GlContextHolder::isOpenGlAvailable())
    {
        window->setEnableOpenGL (&content);
        EXPECT_EQ (nullptr, window->getGlContextHolder()) << "no context where the display has no OpenGL";
        GTEST_SKIP() << "the display offers no OpenGL";
    }

    window->setEnableOpenGL (&content);
    auto* first = window->getGlContextHolder();
    ASSERT_NE (nullptr, first);
    EXPECT_EQ (&content, first->getContext().getTargetComponent());

    // A second switch replaces the holder; the component has one context at a time.
    window->setEnableOpenGL (&content);
    ASSERT_NE (nullptr, window->getGlContextHolder());
    EXPECT_EQ (&content, window->getGlContextHolder()->getContext().getTargetComponent());

    window->detachOpenGl();
    EXPECT_NE (nullptr, window->getGlContextHolder()) << "the holder stays";
    EXPECT_FALSE (window->getGlContextHolder()->isAttached());
    EXPECT_EQ (nullptr, window->getGlContextHolder()->getContext().getTargetComponent());

    window->setEnableOpenGL (nullptr);
    EXPECT_NE (nullptr, window->getGlContextHolder()) << "no component, no change";

    window.reset();
    EXPECT_EQ (nullptr, juce::OpenGLContext::getContextAttachedTo (content));
}

/** A renderer that counts the context's calls. */
struct Client : public juce::Component, public juce::OpenGLRenderer
{
    void newOpenGLContextCreated() override { ++created; }
    void renderOpenGL() override { ++rendered; }
    void openGLContextClosing() override { ++closed; }

    int created = 0, rendered = 0, closed = 0;
};

struct WindowComponent : public juce::Component, public TopLevelWindowWithOptionalOpenGL
{
};

// The context never comes up here (the window is not on screen), so the test drives the render
// passes itself; drawing is left out as it needs a current context.
TEST (OpenGLWindow, ClientsStartWhenShownCloseWhenHiddenOrClosingAndLeaveWithTheirRegistration)
{
    juce::ScopedJuceInitialiser_GUI gui;

    if (!GlContextHolder::isOpenGlAvailable())
        GTEST_SKIP() << "the display offers no OpenGL";

    WindowComponent window;
    window.setSize (200, 100);
    window.setEnableOpenGL (&window);
    auto& holder = *window.getGlContextHolder();

    juce::Component notARenderer;
    EXPECT_EQ (nullptr, holder.registerOpenGlRenderer (&notARenderer));

    Client client;
    client.setVisible (false);
    window.addChildComponent (client);
    auto registration = TopLevelWindowWithOptionalOpenGL::registerAtParent (&client);
    ASSERT_NE (nullptr, registration);
    EXPECT_EQ (nullptr, holder.registerOpenGlRenderer (&client)) << "one record per component";
    EXPECT_EQ (1, holder.getNumClients());

    struct Step
    {
        const char* what;
        std::function<void()> change;
        bool closing;
        bool visible;
        int created, closed;
    };

    const Step steps[] = {
        { "hidden: nothing starts", [] {}, false, false, 0, 0 },
        { "shown: it starts", [&] { client.setVisible (true); }, false, true, 1, 0 },
        { "still shown: no second start", [] {}, false, true, 1, 0 },
        { "the context closes", [] {}, true, true, 1, 1 },
        { "a new context starts it again", [] {}, false, true, 2, 1 },
        { "out of the window: it closes", [&] { window.removeChildComponent (&client); }, false, false, 2, 2 },
        { "back in: it starts", [&] { window.addChildComponent (client); }, false, true, 3, 2 },
        { "hidden again: it closes", [&] { client.setVisible (false); }, false, false, 3, 3 },
    };

    for (const auto& step : steps)
    {
        step.change();
        EXPECT_EQ (step.visible, holder.isClientVisible (&client)) << step.what;
        holder.renderAll (step.closing, false);
        EXPECT_EQ (step.created, client.created) << step.what;
        EXPECT_EQ (step.closed, client.closed) << step.what;
    }

    EXPECT_EQ (0, client.rendered);

    registration = nullptr;
    EXPECT_EQ (0, holder.getNumClients());

    // A client deleted without unregistering leaves no record behind.
    auto other = std::make_unique<Client>();
    window.addAndMakeVisible (*other);
    auto kept = holder.registerOpenGlRenderer (other.get());
    ASSERT_NE (nullptr, kept);
    other = nullptr;
    EXPECT_EQ (0, holder.getNumClients());
    kept = nullptr; // the component it names is gone: nothing is touched

    // Outside any window, or in one without OpenGL, there is nothing to register with.
    Client loose;
    EXPECT_EQ (nullptr, TopLevelWindowWithOptionalOpenGL::registerAtParent (&loose));
    WindowComponent plain;
    plain.addChildComponent (loose);
    EXPECT_EQ (&plain, TopLevelWindowWithOptionalOpenGL::findParent (&loose));
    EXPECT_EQ (nullptr, TopLevelWindowWithOptionalOpenGL::findParent (&plain));
    EXPECT_EQ (nullptr, TopLevelWindowWithOptionalOpenGL::registerAtParent (&loose));
}

} // namespace
} // namespace vezu
