// OpenGL for a top-level window: a context that repaints the window's components continuously,
// switched on by the window (the plug-in editor when the settings ask for it).
#pragma once

#include <juce_opengl/juce_opengl.h>

#include <memory>

namespace vezu
{

/** Owns a context attached to one component, which renders through it. */
class GlContextHolder : public juce::OpenGLRenderer
{
public:
    explicit GlContextHolder (juce::Component& topLevelComponent);
    ~GlContextHolder() override;

    /** Detaches the context; the holder may be deleted afterwards. */
    void detach();

    bool isAttached() const noexcept { return attached; }
    juce::OpenGLContext& getContext() noexcept { return context; }

    void newOpenGLContextCreated() override {}
    void renderOpenGL() override {}
    void openGLContextClosing() override {}

private:
    juce::OpenGLContext context;
    bool attached = false;

    JUCE_DECLARE_NON_COPYABLE (GlContextHolder)
};

class TopLevelWindowWithOptionalOpenGL
{
public:
    virtual ~TopLevelWindowWithOptionalOpenGL();

    /** A new context for the component; a previous one is deleted. Message thread. */
    void setEnableOpenGL (juce::Component* topLevelComponent);

    /** Detaches the context (the holder stays until the window goes or OpenGL is set again). */
    void detachOpenGl();

    GlContextHolder* getGlContextHolder() const noexcept { return holder.get(); }

private:
    std::unique_ptr<GlContextHolder> holder;
};

} // namespace vezu
