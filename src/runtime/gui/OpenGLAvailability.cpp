// Whether the display can give an OpenGL context at all. JUCE's context carries on without a
// window when the display offers no frame-buffer configuration (a server without GLX) and then
// moves that missing window, which ends the process through Xlib's error handler: the window
// asks here first.

#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "runtime/gui/OpenGLWindow.h"

#if JUCE_LINUX || JUCE_BSD
#include <GL/glx.h>
#endif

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

    juce::XWindowSystemUtilities::ScopedXLock xLock;
    int errorBase = 0, eventBase = 0;

    if (!glXQueryExtension (display, &errorBase, &eventBase))
        return false;

    const int attributes[] = { GLX_RENDER_TYPE, GLX_RGBA_BIT, GLX_DOUBLEBUFFER, True, None };
    int numConfigs = 0;
    auto* configs =
        glXChooseFBConfig (display, juce::X11Symbols::getInstance()->xDefaultScreen (display), attributes, &numConfigs);

    if (configs != nullptr)
        juce::X11Symbols::getInstance()->xFree (configs);

    return numConfigs > 0;
#else
    return true;
#endif
}

} // namespace vezu
