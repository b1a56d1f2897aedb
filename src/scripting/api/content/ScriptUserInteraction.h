// The one road from scripts to the user's desktop: question and message windows, the web
// browser and the clipboard. Scripts only post requests; the windows open on the message thread
// and never run a modal loop, so a host's message thread is never held. While a host restores
// the plug-in's state, requests wait until the restore is over. Tests and the command-line
// runner replace the desktop side with their own answers.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace vezu
{

class MainController;

class ScriptUserInteraction
{
public:
    /** The desktop side. Every method runs on the message thread. */
    class Desktop
    {
    public:
        virtual ~Desktop() = default;

        /** Shows an OK/Cancel question and calls answer (true for "OK") once it is answered. */
        virtual void askOkCancel (const juce::String& title, const juce::String& markdownMessage,
                                  std::function<void (bool)> answer) = 0;

        /** Icon 0 information, 1 warning, 2 question, 3 error; others show no icon. */
        virtual void showMessageBox (const juce::String& title, const juce::String& markdownMessage, int iconType) = 0;

        /** Opens an http or https address in the default browser. */
        virtual void openUrl (const juce::URL& url) = 0;

        virtual juce::String getClipboardText() = 0;
        virtual void copyToClipboard (const juce::String& text) = 0;

        /** Shows a file or folder dialog with juce::FileBrowserComponent flags, then calls
            chosen once with the chosen paths (none when it was cancelled). JUCE's asynchronous
            file chooser unless overridden. */
        virtual void browseForFiles (const juce::String& title, const juce::File& startFolder,
                                     const juce::String& wildcard, int flags,
                                     std::function<void (const juce::Array<juce::File>&)> chosen);
    };

    /** The current desktop side: JUCE's asynchronous windows, browser and clipboard unless
        replaced. */
    static Desktop& getDesktop();

    /** Replaces the desktop side for the whole process; null returns to the default one. Message
        thread. */
    static void setDesktop (std::unique_ptr<Desktop> newDesktop);

    using DesktopFactory = std::unique_ptr<Desktop> (*)();

    /** Any thread. What getDesktop makes when none is set: an interface layer registers its own
        windows here; without one, JUCE's. */
    static void setDefaultDesktopFactory (DesktopFactory factory);

    /** Any thread. Runs f on the message thread once the instance restores no host state (it is
        dropped when the instance is gone). */
    static void postToMessageThread (MainController* mc, std::function<void (Desktop&)> f);

    /** Any thread. Opens the address 300 ms later on the message thread. Only http and https
        addresses are opened: anything else gives false and nothing is launched. */
    static bool openWebsiteLater (MainController* mc, const juce::String& urlText);

    /** Whether a text is an http or https address with a host. */
    static bool isWebAddress (const juce::String& urlText);
};

} // namespace vezu
