#include "runtime/gui/OpenGLWindow.h"

namespace vezu
{

GlContextHolder::GlContextHolder (juce::Component& topLevelComponent)
{
    context.setRenderer (this);
    context.setContinuousRepainting (true);
    context.setComponentPaintingEnabled (true);
    context.attachTo (topLevelComponent);
    attached = true;
}

GlContextHolder::~GlContextHolder()
{
    detach();
}

void GlContextHolder::detach()
{
    if (attached)
    {
        context.detach();
        attached = false;
    }
}

TopLevelWindowWithOptionalOpenGL::~TopLevelWindowWithOptionalOpenGL() = default;

void TopLevelWindowWithOptionalOpenGL::setEnableOpenGL (juce::Component* topLevelComponent)
{
    if (topLevelComponent == nullptr)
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

} // namespace vezu
