/*
 * Keeps a record for each component that draws itself with OpenGL and, on the context's thread,
 * turns those records into renderer callbacks. The message thread writes a client's visible flag
 * and area as it moves, shows or hides; the next pass compares the flag with the client's state
 * and starts, draws or closes it. Removal hides the client first, lets a pass close it if it was
 * started, and only then drops the record. The window part owns the holder and finds it for a
 * component by walking up the parents.
 */
#include "runtime/gui/OpenGLWindow.h"

#include <cmath>
#include <limits>

namespace vezu
{

GlContextHolder::GlContextHolder (juce::Component& topLevel) : topLevelComponent (topLevel)
{
    // JUCE wants the renderer and the painting flag set before the context is attached. Attaching
    // comes last because the context's thread may call back into the holder from then on.
    context.setRenderer (this);
    context.setContinuousRepainting (true);
    context.setComponentPaintingEnabled (true);
    context.attachTo (topLevelComponent);
    attached = true;
}

GlContextHolder::~GlContextHolder()
{
    // Detaching precedes clearing the records: the closing pass reads them to find the renderers
    // that still need their closing callback.
    detach();

    const juce::ScopedLock cl (clientLock);
    clients.clear();
    // From here on a Registration that outlives the holder gets null from its weak reference, and
    // its destructor does nothing.
    masterReference.clear();
}

void GlContextHolder::detach()
{
    {
        const juce::ScopedLock cl (clientLock);

        for (auto& client : clients)
            if (client.component != nullptr)
                client.component->removeComponentListener (this);
    }

    if (attached)
    {
        // clientLock has to be free here: detaching waits for the context's thread, whose closing
        // pass takes that lock.
        context.detach();
        attached = false;
    }
}

// Clients (message thread) ----------------------------------------------------------------------

GlContextHolder::Registration::Registration (GlContextHolder& h, juce::Component& c) : holder (&h), component (&c) {}

GlContextHolder::Registration::~Registration()
{
    if (auto* h = holder.get())
        h->unregisterOpenGlRenderer (component);
}

// Callers hold clientLock, and the index is good only until they release it, since a removal
// shifts the records behind it.
int GlContextHolder::indexOf (const juce::Component* c) const
{
    for (int i = 0; i < clients.size(); ++i)
        if (clients.getReference (i).component == c)
            return i;

    return -1;
}

std::unique_ptr<GlContextHolder::Registration> GlContextHolder::registerOpenGlRenderer (juce::Component* c)
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto* renderer = dynamic_cast<juce::OpenGLRenderer*> (c);

    if (renderer == nullptr)
        return nullptr;

    {
        const juce::ScopedLock cl (clientLock);

        // A second registration must not get a handle of its own: deleting that handle would
        // remove the record the first one still relies on.
        if (indexOf (c) >= 0)
            return nullptr;

        Client client;
        client.component = c;
        client.renderer = renderer;
        clients.add (client);
    }

    // The new record starts hidden, so a pass that runs before this call leaves the client alone.
    // From here the next pass may start it.
    updateClient (*c);

    if (attached)
        c->addComponentListener (this);

    return std::make_unique<Registration> (*this, *c);
}

void GlContextHolder::unregisterOpenGlRenderer (juce::Component* c)
{
    removeClient (c, true);
}

void GlContextHolder::removeClient (juce::Component* c, bool runClosingPass)
{
    JUCE_ASSERT_MESSAGE_THREAD
    bool initialised = false;

    {
        const juce::ScopedLock cl (clientLock);
        const auto index = indexOf (c);

        if (index < 0)
            return;

        const juce::ScopedLock hl (holderLock);
        // Hiding the client is what makes the closing pass below pick it up. The scope then ends,
        // because that pass takes both locks on the other thread while this one waits for it.
        clients.getReference (index).visible = false;
        initialised = clients.getReference (index).state == 1;
    }

    c->removeComponentListener (this);

    // The pass on the context's thread closes the hidden client while its component is whole. A
    // context that does not run (never created, or gone) holds nothing of it: no waiting then.
    if (runClosingPass && initialised && attached && contextLive.load())
        context.executeOnGLThread ([this] (juce::OpenGLContext&) { renderAll (false, false); }, true);

    const juce::ScopedLock cl (clientLock);

    // Looked up again, as the locks were released in between and the earlier index may no longer
    // fit.
    if (const auto index = indexOf (c); index >= 0)
        clients.remove (index);
}

int GlContextHolder::getNumClients() const
{
    const juce::ScopedLock cl (clientLock);
    return clients.size();
}

bool GlContextHolder::isClientVisible (const juce::Component* c) const
{
    const juce::ScopedLock cl (clientLock);
    const juce::ScopedLock hl (holderLock);
    const auto index = indexOf (c);
    return index >= 0 && clients.getReference (index).visible;
}

void GlContextHolder::updateClient (juce::Component& c)
{
    const auto shown = topLevelComponent.isParentOf (&c) && c.isVisible();
    const auto area = shown ? topLevelComponent.getLocalArea (&c, c.getLocalBounds()) : juce::Rectangle<int>();

    const juce::ScopedLock cl (clientLock);
    const juce::ScopedLock hl (holderLock);

    if (const auto index = indexOf (&c); index >= 0)
    {
        auto& client = clients.getReference (index);
        client.visible = shown;
        client.area = area;
    }
}

void GlContextHolder::componentVisibilityChanged (juce::Component& c)
{
    updateClient (c);
}

void GlContextHolder::componentParentHierarchyChanged (juce::Component& c)
{
    updateClient (c);
}

void GlContextHolder::componentMovedOrResized (juce::Component& c, bool, bool)
{
    updateClient (c);
}

void GlContextHolder::componentBeingDeleted (juce::Component& c)
{
    // Its renderer part is already gone: no callback may reach it any more.
    removeClient (&c, false);
}

// The render pass (context thread) ---------------------------------------------------------------

void GlContextHolder::newOpenGLContextCreated()
{
    // Raised before the pass, so a removal that finds a client started by it also finds the
    // context running and waits.
    contextLive = true;
    renderAll (false, false);
}

void GlContextHolder::renderOpenGL()
{
    renderAll (false, true);
}

void GlContextHolder::openGLContextClosing()
{
    renderAll (true, false);
    // Lowered after the closing pass has put every state back to 0, so clients start afresh if a
    // context is created again.
    contextLive = false;
}

// Decides under the locks, then works from copies. Starting and drawing happen after the locks are
// released, so the message thread can move or hide a client during a slow frame; one hidden after
// the copy is still drawn once and closed by the next pass. Closing callbacks run inside the locks
// and so must not wait for the message thread, which may itself be waiting for them.
void GlContextHolder::renderAll (bool closing, bool draw)
{
    juce::Array<juce::OpenGLRenderer*> started;
    juce::Array<std::pair<juce::OpenGLRenderer*, juce::Rectangle<int>>> toDraw;

    {
        const juce::ScopedLock cl (clientLock);
        const juce::ScopedLock hl (holderLock);

        for (auto& client : clients)
        {
            if (client.component == nullptr)
                continue;

            const auto shown = !closing && client.visible;

            if (client.state == 0 && shown)
                started.add (client.renderer);
            else if (client.state == 1 && shown)
                toDraw.add ({ client.renderer, client.area });
            else if (client.state == 1)
                client.renderer->openGLContextClosing();

            // Set before the new-context callback below has run. A client started in this pass is
            // not in toDraw, so its first drawing comes with a later pass.
            client.state = shown ? 1 : 0;
        }
    }

    for (auto* r : started)
        r->newOpenGLContextCreated();

    if (!draw || toDraw.isEmpty())
        return;

    using namespace juce::gl;
    const auto s = (double) context.getRenderingScale();
    const auto height = (double) topLevelComponent.getHeight() * s;
    const auto toInt = [] (double v)
    {
        // Limited before the cast, because converting a double outside the integer's range is
        // undefined in C++.
        return (GLint) juce::jlimit ((double) std::numeric_limits<GLint>::min(),
                                     (double) std::numeric_limits<GLint>::max(), v);
    };

    for (const auto& [renderer, r] : toDraw)
    {
        // Edges are rounded outwards so that no partly covered pixel is lost, and y is flipped
        // because OpenGL counts from the bottom. At scale 1.5 in a component 200 high, the area
        // (11, 21, 101, 51) gives left 16, right 168, top 31 and bottom 108, so the viewport is
        // (16, 192, 152, 77).
        const auto left = std::floor (r.getX() * s), right = std::ceil (r.getRight() * s);
        const auto top = std::floor (r.getY() * s), bottom = std::ceil (r.getBottom() * s);
        glViewport (toInt (left), toInt (height - bottom), toInt (right - left), toInt (bottom - top));
        glClearColor (backgroundColour.getFloatRed(), backgroundColour.getFloatGreen(), backgroundColour.getFloatBlue(),
                      backgroundColour.getFloatAlpha());
        glClear (GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        renderer->renderOpenGL();
    }
}

// The window -------------------------------------------------------------------------------------

TopLevelWindowWithOptionalOpenGL::~TopLevelWindowWithOptionalOpenGL() = default;

void TopLevelWindowWithOptionalOpenGL::setEnableOpenGL (juce::Component* topLevelComponent)
{
    // Returns before the old holder is touched, so a context already in use carries on.
    if (topLevelComponent == nullptr || !GlContextHolder::isOpenGlAvailable())
        return;

    // The old context lets go of the component before the new one takes it.
    holder.reset();
    holder = std::make_unique<GlContextHolder> (*topLevelComponent);
}

void TopLevelWindowWithOptionalOpenGL::detachOpenGl()
{
    if (holder != nullptr)
        holder->detach();
}

TopLevelWindowWithOptionalOpenGL* TopLevelWindowWithOptionalOpenGL::findParent (const juce::Component* c)
{
    // Starts at the parent, so a window passed in is not its own result. The window class is no
    // Component, hence the dynamic cast across to it.
    for (auto* p = c != nullptr ? c->getParentComponent() : nullptr; p != nullptr; p = p->getParentComponent())
        if (auto* w = dynamic_cast<TopLevelWindowWithOptionalOpenGL*> (p))
            return w;

    return nullptr;
}

std::unique_ptr<GlContextHolder::Registration> TopLevelWindowWithOptionalOpenGL::registerAtParent (juce::Component* c)
{
    // A detached holder still exists but is refused here, since its context makes no more passes.
    if (auto* w = findParent (c))
        if (auto* h = w->getGlContextHolder(); h != nullptr && h->isAttached())
            return h->registerOpenGlRenderer (c);

    return nullptr;
}

} // namespace vezu
