// OpenGL for a top-level window: a context that repaints the window's components continuously,
// switched on by the window (the plug-in editor when the settings ask for it). Components that
// are also OpenGL renderers register with the window's holder and are rendered into their own
// viewport each frame, before the components are painted over it.
#pragma once

#include <juce_opengl/juce_opengl.h>

#include <atomic>
#include <memory>

namespace vezu
{

/** Owns a context attached to one component, which renders through it.

    Threads: registration, visibility and detaching on the message thread; the render pass on the
    context's thread. clientLock guards the records, holderLock their visible flags and the pass,
    always taken in that order. */
class GlContextHolder : public juce::ComponentListener, public juce::OpenGLRenderer
{
public:
    explicit GlContextHolder (juce::Component& topLevelComponent);
    ~GlContextHolder() override;

    /** Detaches the context and stops listening to the clients; the holder may be deleted
        afterwards. */
    void detach();

    bool isAttached() const noexcept { return attached; }

    /** Message thread. Whether the display offers OpenGL (its server has GLX). */
    static bool isOpenGlAvailable();

    /** Whether the context came up and has not closed since (a machine without OpenGL never
        gets there; the components then simply paint as they would without it). */
    bool isContextRunning() const noexcept { return contextLive.load(); }
    juce::OpenGLContext& getContext() noexcept { return context; }

    /** Unregisters its component from the holder when deleted, if the holder still exists. */
    class Registration
    {
    public:
        Registration (GlContextHolder& holder, juce::Component& component);
        ~Registration();

    private:
        juce::WeakReference<GlContextHolder> holder;
        juce::Component* component;

        JUCE_DECLARE_NON_COPYABLE (Registration)
    };

    /** Message thread. Adds the component (which must also be a juce::OpenGLRenderer) as a
        client, not yet initialised; null for any other component or one already registered. */
    std::unique_ptr<Registration> registerOpenGlRenderer (juce::Component* c);

    /** Message thread. A client that was initialised gets its closing callback on the context's
        thread first (while the context runs); then its record goes. Renderers unregister
        before their destructor ends (the registration does): a client merely deleted gets no
        closing callback. */
    void unregisterOpenGlRenderer (juce::Component* c);

    int getNumClients() const;

    /** Whether the client counts as shown: inside the top-level component and visible itself. */
    bool isClientVisible (const juce::Component* c) const;

    /** Context thread. Starts clients that became visible, closes those that went, and with
        draw set renders every shown client into its viewport, cleared to black first. */
    void renderAll (bool closing, bool draw);

    void newOpenGLContextCreated() override;
    void renderOpenGL() override;
    void openGLContextClosing() override;

    void componentVisibilityChanged (juce::Component& c) override;
    void componentParentHierarchyChanged (juce::Component& c) override;
    void componentMovedOrResized (juce::Component& c, bool wasMoved, bool wasResized) override;
    void componentBeingDeleted (juce::Component& c) override;

private:
    struct Client
    {
        juce::Component* component = nullptr;
        juce::OpenGLRenderer* renderer = nullptr;
        int state = 0; // 1 once its new-context callback ran
        bool visible = false;
        juce::Rectangle<int> area; // in the top-level component, kept by the message thread
    };

    void updateClient (juce::Component& c);
    void removeClient (juce::Component* c, bool runClosingPass);
    int indexOf (const juce::Component* c) const;

    juce::OpenGLContext context;
    juce::Component& topLevelComponent;
    juce::CriticalSection clientLock, holderLock;
    juce::Array<Client> clients;
    juce::Colour backgroundColour{ juce::Colours::black };
    std::atomic<bool> contextLive{ false };
    bool attached = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (GlContextHolder)
    JUCE_DECLARE_NON_COPYABLE (GlContextHolder)
};

class TopLevelWindowWithOptionalOpenGL
{
public:
    virtual ~TopLevelWindowWithOptionalOpenGL();

    /** A new context for the component; a previous one is deleted. On a display without
        OpenGL nothing changes: the window paints as it would with OpenGL off. Message thread. */
    void setEnableOpenGL (juce::Component* topLevelComponent);

    /** Detaches the context (the holder stays until the window goes or OpenGL is set again). */
    void detachOpenGl();

    GlContextHolder* getGlContextHolder() const noexcept { return holder.get(); }

    /** The first ancestor of the component (not itself) that is such a window, or null. */
    static TopLevelWindowWithOptionalOpenGL* findParent (const juce::Component* c);

    /** The component (an OpenGL renderer) registered with the holder of its window; null when
        it sits in no window that renders through OpenGL. Message thread. */
    static std::unique_ptr<GlContextHolder::Registration> registerAtParent (juce::Component* c);

private:
    std::unique_ptr<GlContextHolder> holder;
};

} // namespace vezu
