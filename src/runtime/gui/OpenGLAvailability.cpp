// Whether the display can give an OpenGL context at all. JUCE's context carries on without a
// window when the display offers no frame-buffer configuration (a server without GLX) and then
// moves that missing window, which ends the process through Xlib's error handler: the window
// asks here first whether the server has GLX.

#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "runtime/gui/OpenGLWindow.h"

namespace vezu
{

bool GlContextHolder::isOpenGlAvailable()
{
#if JUCE_LINUX || JUCE_BSD
    auto* windowSystem = juce::XWindowSystem::getInstance();

    if (windowSystem == nullptr || !windowSystem->isX11Available())
        return false;

    auto* display = windowSystem->getDisplay();

    if (display == nullptr)
        return false;

    // Asked of the server alone: a GLX call would load the OpenGL driver into every process
    // that merely checks.
    juce::XWindowSystemUtilities::ScopedXLock xLock;
    int opcode = 0, eventBase = 0, errorBase = 0;
    return juce::X11Symbols::getInstance()->xQueryExtension (display, "GLX", &opcode, &eventBase, &errorBase) != 0;
#else
    return true;
#endif
}

} // namespace vezu
