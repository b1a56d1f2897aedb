// The hosted plug-in's editor on screen, read back from the X server: the plug-in's view is a
// child window of the host's, so a snapshot of the host's components does not contain it.
// Shared by the render tool's screenshots and the host test.

#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace vezu::hosting
{

// JUCE's windows need a window manager: starts one (openbox) when the display has none and
// stops it again when it goes. Message thread.
class WindowManagerScope
{
public:
    WindowManagerScope();
    ~WindowManagerScope();

    // Why there is no usable display or window manager; empty when there is one.
    const juce::String& getError() const noexcept { return error; }

private:
    std::unique_ptr<juce::ChildProcess> process;
    juce::String error;
};

// The pixels of a component as the X server shows them, with the windows of other processes
// embedded in it; invalid when it is not on screen. Message thread.
juce::Image readFromScreen (const juce::Component& c);

// The editor of a plug-in in a window of the host, for as long as it lives. Message thread.
class EditorWindow
{
public:
    explicit EditorWindow (juce::AudioPluginInstance& plugin);
    ~EditorWindow();

    juce::AudioProcessorEditor* getEditor() const noexcept { return editor.get(); }

    // The window's area on the screen, in X's pixels.
    juce::Rectangle<int> getScreenArea() const;

    // Waits (running the message loop) until the editor has painted: three reads in a row, 100 ms
    // apart, that agree, with the window at one size for a second. False after the timeout (a
    // machine busy with parallel builds once took over 16 s).
    bool waitUntilPainted (juce::Image& result, int timeoutMs = 40000);

    // The editor's pixels as the X server shows them now.
    juce::Image read() const;

    // A real pointer drag through the X server (XTest), in editor coordinates; whileHeld runs
    // at the end point before the button is released.
    juce::Result drag (juce::Point<int> from, juce::Point<int> to, int steps = 10,
                       const std::function<void()>& whileHeld = {});

private:
    struct Holder;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::unique_ptr<Holder> holder;
};

// Opens the editor, waits until it has painted and writes its picture as PNG (through a
// temporary file beside the target). Message thread; needs a display with a window manager
// (a WindowManagerScope made before the plug-in was loaded).
juce::Result writeEditorScreenshot (juce::AudioPluginInstance& plugin, const juce::File& target);

} // namespace vezu::hosting
