// Switching OpenGL on and off for a window's component.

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

} // namespace
} // namespace vezu
