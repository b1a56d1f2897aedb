/*
 * Puts a plug-in's editor in a real top-level window, reads its pixels back from the X root window
 * and can drag the pointer across it. A screenshot runs from writeEditorScreenshot through the
 * EditorWindow constructor to waitUntilPainted, which polls read; that finds the area with
 * screenAreaOf and fetches it with readScreenArea. X calls go over short-lived connections, while
 * the window belongs to JUCE, so the message loop has to run between reads for painting to go on.
 * A missing window or display travels as an empty rectangle or an invalid image, and the outer
 * calls turn that into a failure.
 */
#include "hosting/EditorCapture.h"

#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace vezu::hosting
{

namespace
{
// A connection of our own: JUCE's is private to its windowing code.
struct Connection
{
    // A null name makes Xlib take the display from the DISPLAY variable. The pointer is null when
    // that fails, so users test it before making X calls.
    Connection() : display (XOpenDisplay (nullptr)) {}
    ~Connection()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    ::Display* display;
};

bool hasWindowManager (::Display* d)
{
    // With only-if-exists set, the lookup yields None when no client has ever interned the name,
    // and then no window manager has announced itself.
    const auto atom = XInternAtom (d, "_NET_SUPPORTING_WM_CHECK", True);

    if (atom == None)
        return false;

    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const auto ok = XGetWindowProperty (d, DefaultRootWindow (d), atom, 0, 1, False, XA_WINDOW, &type, &format, &count,
                                        &after, &data) == Success;
    // An absent property still returns Success, with type None and no items, so the type and the
    // count decide.
    const bool found = ok && type == XA_WINDOW && count == 1;

    if (data != nullptr)
        XFree (data);

    return found;
}

// Callbacks, timers and paints run inside this call, so state held by the caller can change across
// it.
void runLoopFor (int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}
} // namespace

WindowManagerScope::WindowManagerScope()
{
    Connection c;

    if (c.display == nullptr)
    {
        error = "no X display (run under xvfb-run)";
        return;
    }

    // process stays null here, so the destructor leaves a window manager it did not start running.
    if (hasWindowManager (c.display))
        return;

    process = std::make_unique<juce::ChildProcess>();

    if (!process->start ("openbox --sm-disable", 0))
    {
        process = nullptr;
        error = "the display has no window manager and openbox can't be started";
        return;
    }

    // Polls for at most 500 x 10 ms = 5 s, until the new process has announced itself on the root
    // window.
    for (int i = 0; i < 500 && !hasWindowManager (c.display); ++i)
        juce::Thread::sleep (10);

    // process is kept even on this failure, so the destructor still ends the late starter.
    if (!hasWindowManager (c.display))
        error = "openbox did not start";
}

WindowManagerScope::~WindowManagerScope()
{
    if (process != nullptr)
        process->kill();
}

struct EditorWindow::Holder final : public juce::DocumentWindow
{
    Holder() : juce::DocumentWindow ("Orvallis", juce::Colours::black, 0, true) { setUsingNativeTitleBar (true); }

    // The window's life is EditorWindow's, so a close request does nothing.
    void closeButtonPressed() override {}
};

// Without an editor the holder stays hidden and empty; callers find out through getEditor. The
// plug-in must outlive this object, because the editor refers to it.
EditorWindow::EditorWindow (juce::AudioPluginInstance& plugin)
    : editor (plugin.createEditorIfNeeded()), holder (std::make_unique<Holder>())
{
    if (editor == nullptr)
        return;

    // Non-owned, since the editor member already owns the component; true makes the window take
    // the editor's size and follow it.
    holder->setContentNonOwned (editor.get(), true);
    holder->setTopLeftPosition (20, 20);
    holder->setVisible (true);
    // Pixels are read from the root window, so a window lying on top would be captured instead.
    holder->toFront (true);
}

EditorWindow::~EditorWindow()
{
    // Detach the editor, destroy the window, then the editor: the window must not be left pointing
    // at a deleted component.
    if (holder != nullptr)
        holder->clearContentComponent();

    holder = nullptr;
    editor = nullptr;
}

namespace
{
juce::Rectangle<int> screenAreaOf (const juce::Component& c)
{
    auto* peer = c.getPeer();

    if (peer == nullptr)
        return {};

    Connection conn;

    if (conn.display == nullptr)
        return {};

    // The component's position in the top-level window, then the window's place on the root.
    const auto window = (::Window) (juce::pointer_sized_int) peer->getNativeHandle();
    const auto inWindow = peer->getComponent().getLocalArea (&c, c.getLocalBounds());
    const auto scale = juce::Desktop::getInstance().getDisplays().getDisplayForRect (c.getScreenBounds())->scale;

    int x = 0, y = 0;
    ::Window child = 0;
    XTranslateCoordinates (conn.display, window, DefaultRootWindow (conn.display), 0, 0, &x, &y, &child);
    // The scale applies to the offset and size inside the window; x and y are X pixels already. At
    // scale 2, a 400 x 300 component at (10, 30) in a window at (100, 50) gives 800 x 600 at (120,
    // 110).
    return (inWindow.toDouble() * scale).toNearestInt() + juce::Point<int> (x, y);
}

juce::Image readScreenArea (juce::Rectangle<int> area)
{
    if (area.isEmpty())
        return {};

    Connection c;

    if (c.display == nullptr)
        return {};

    XSync (c.display, False);
    auto* xi = XGetImage (c.display, DefaultRootWindow (c.display), area.getX(), area.getY(),
                          (unsigned int) area.getWidth(), (unsigned int) area.getHeight(), AllPlanes, ZPixmap);

    if (xi == nullptr)
        return {};

    // Left uncleared because the loop below sets each pixel.
    juce::Image img (juce::Image::RGB, area.getWidth(), area.getHeight(), false, juce::SoftwareImageType());
    const juce::Image::BitmapData bits (img, juce::Image::BitmapData::writeOnly);

    // Moves a colour mask's bits down and stretches them to 0..255, whatever the visual's depth.
    // For mask 0x07e0 the shift is 5 and max is 63, so a raw 31 becomes 31 * 255 / 63 = 125.
    const auto channel = [] (unsigned long pixel, unsigned long mask)
    {
        // A zero mask has no lowest set bit, and the search below would not end.
        if (mask == 0)
            return (juce::uint8) 0;

        int shift = 0;
        while (((mask >> shift) & 1) == 0)
            ++shift;

        const auto max = mask >> shift;
        return (juce::uint8) (((pixel & mask) >> shift) * 255 / max);
    };

    for (int y = 0; y < area.getHeight(); ++y)
        for (int x = 0; x < area.getWidth(); ++x)
        {
            const auto p = XGetPixel (xi, x, y);
            bits.setPixelColour (
                x, y,
                juce::Colour (channel (p, xi->red_mask), channel (p, xi->green_mask), channel (p, xi->blue_mask)));
        }

    XDestroyImage (xi);
    return img;
}
} // namespace

juce::Image readFromScreen (const juce::Component& c)
{
    return readScreenArea (screenAreaOf (c));
}

juce::Rectangle<int> EditorWindow::getScreenArea() const
{
    return editor != nullptr ? screenAreaOf (*editor) : juce::Rectangle<int>();
}

juce::Image EditorWindow::read() const
{
    // The area is looked up anew for each read, as the plug-in may have resized the window since.
    return readScreenArea (getScreenArea());
}

bool EditorWindow::waitUntilPainted (juce::Image& result, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    juce::Image last;

    const auto sameImage = [] (const juce::Image& a, const juce::Image& b)
    {
        // An invalid image matches nothing, so the first read, compared with an empty last, leaves
        // agreeing at 0.
        if (!a.isValid() || !b.isValid() || a.getBounds() != b.getBounds())
            return false;

        // Every second pixel of every second row, a quarter of the picture, keeps the comparison
        // quick.
        for (int y = 0; y < a.getHeight(); y += 2)
            for (int x = 0; x < a.getWidth(); x += 2)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;

        return true;
    };

    // Painting is done once three reads in a row agree and the window has kept its size for a
    // second: a host window shows at a size of its own before the plug-in's view resizes it,
    // and on a busy machine that can outlast three reads, or the second. That first size is
    // 128 x 128 at most, smaller than any view of ours, so it never counts as painted.
    constexpr int placeholderSize = 128;
    int agreeing = 0;
    juce::Rectangle<int> lastBounds;
    auto sizeSince = juce::Time::getMillisecondCounter();

    while (juce::Time::getMillisecondCounter() < end)
    {
        runLoopFor (100);
        auto now = read();

        if (now.getBounds() != lastBounds)
        {
            lastBounds = now.getBounds();
            sizeSince = juce::Time::getMillisecondCounter();
        }

        // Counts agreeing pairs: two in a row mean three equal reads.
        agreeing = sameImage (now, last) ? agreeing + 1 : 0;

        // An invalid image is 0 x 0 and falls under this too, so an editor that is off screen runs
        // into the timeout.
        const auto placeholder = now.getWidth() <= placeholderSize && now.getHeight() <= placeholderSize;

        if (agreeing >= 2 && !placeholder && juce::Time::getMillisecondCounter() - sizeSince >= 1000)
        {
            result = now;
            return true;
        }

        last = now;
    }

    // On a timeout the caller still gets the last read, which may be half painted or invalid.
    result = last;
    return false;
}

juce::Result EditorWindow::drag (juce::Point<int> from, juce::Point<int> to, int steps,
                                 const std::function<void()>& whileHeld)
{
    const auto area = getScreenArea();

    // Also covers a missing editor, whose area is empty, so editor can be dereferenced below.
    if (area.isEmpty())
        return juce::Result::fail ("the editor is not on screen");

    Connection c;
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;

    if (c.display == nullptr || !XTestQueryExtension (c.display, &eventBase, &errorBase, &major, &minor))
        return juce::Result::fail ("the X server has no XTest extension");

    const auto scale = editor->getDesktopScaleFactor();
    // Editor at (120, 110), scale 1.5: the point (10, 20) lands on (135, 140).
    const auto toScreen = [&] (juce::Point<int> p) { return area.getPosition() + (p.toFloat() * scale).roundToInt(); };

    const auto move = [&] (juce::Point<int> p)
    {
        const auto s = toScreen (p);
        // Screen -1 is the one the pointer is on; the last argument is a delay, and CurrentTime is
        // 0, so none.
        XTestFakeMotionEvent (c.display, -1, s.x, s.y, CurrentTime);
        // Without the flush the event would sit in Xlib's buffer while the loop waits for its
        // effect.
        XFlush (c.display);
        runLoopFor (30);
    };

    move (from);
    XTestFakeButtonEvent (c.display, 1, True, CurrentTime);
    XFlush (c.display);
    runLoopFor (50);

    // Multiplying before dividing keeps short drags moving: 5 pixels in 10 steps give 0, 1, 1, 2,
    // 2 and so on, and the last step lands exactly on the end point.
    for (int i = 1; i <= steps; ++i)
        move (from + (to - from) * i / steps);

    if (whileHeld)
        whileHeld();

    XTestFakeButtonEvent (c.display, 1, False, CurrentTime);
    XFlush (c.display);
    runLoopFor (100);
    return juce::Result::ok();
}

juce::Result writeEditorScreenshot (juce::AudioPluginInstance& plugin, const juce::File& target)
{
    if (!plugin.hasEditor())
        return juce::Result::fail ("the plug-in has no editor");

    EditorWindow window (plugin);

    if (window.getEditor() == nullptr)
        return juce::Result::fail ("the plug-in made no editor");

    juce::Image shot;

    if (!window.waitUntilPainted (shot))
        return juce::Result::fail ("the editor never finished painting");

    // Deleted by its destructor on the early returns, so a failed write leaves the target as it
    // was.
    juce::TemporaryFile temp (target, juce::TemporaryFile::useHiddenFile);

    {
        juce::FileOutputStream out (temp.getFile());
        juce::PNGImageFormat png;

        if (out.failedToOpen() || !png.writeImageToStream (shot, out))
            return juce::Result::fail ("can't write " + target.getFullPathName());

        // Buffered bytes may fail only now, so the status is read after the flush. The block then
        // closes the stream before the file is moved.
        out.flush();

        if (out.getStatus().failed())
            return juce::Result::fail ("can't write " + target.getFullPathName() + ": " +
                                       out.getStatus().getErrorMessage());
    }

    if (!temp.overwriteTargetFileWithTemporary())
        return juce::Result::fail ("can't replace " + target.getFullPathName());

    return juce::Result::ok();
}

} // namespace vezu::hosting
