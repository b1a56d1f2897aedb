// Opening what a user clicks: web and mail links in the system's browser, folders in its file
// manager. JUCE's URL::launchInDefaultBrowser, File::revealToUser and Process::openDocument run
// /bin/sh -c with the address inside the command (and run an executable file itself), so a
// backtick or a closing quote in a link or a folder name runs code. Here xdg-open is started with
// the address as its one argument and no shell, and only link schemes are opened.
#pragma once

#include <juce_core/juce_core.h>

namespace vezu
{

struct DesktopOpener
{
    /** Longer addresses are refused (the system takes at most 128 kB per argument). */
    static constexpr int maxAddressLength = 65536;

    /** Ok for an address a link may open: "http://" or "https://" with a host, or "mailto:" with
        a recipient, without spaces or control characters. Otherwise a message that says why. */
    static juce::Result checkAddress (const juce::String& address);

    /** Opens a checked address in the system's browser or mail program. The message thread or
        any other: it returns once xdg-open has started. */
    static juce::Result openAddress (const juce::String& address);

    /** Shows a folder, or the folder that holds a file, in the system's file manager. */
    static juce::Result revealFile (const juce::File& file);

    /** Opens an existing file or folder with the system's program for its type (a folder in the
        file manager). An executable file is opened as a document, never run. */
    static juce::Result openFile (const juce::File& file);
};

} // namespace vezu
