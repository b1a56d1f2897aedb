/*
 * Validates links, files and folders and passes each as a single argument to a detached xdg-open.
 * Every public opener does its own checks first and then goes through startOpener, the one place
 * that launches the process. Failures come back as messages in a juce::Result, and success means
 * only that xdg-open was started, not that anything was shown.
 */
#include "runtime/threading/DesktopOpener.h"

#include "runtime/threading/PipedProcess.h"

namespace vezu
{

namespace
{
// Shortens an address for messages only, since a refused one may be thousands of characters long;
// the full text is what gets checked and opened.
juce::String shownAddress (const juce::String& address)
{
    constexpr int shownLength = 80;
    return address.length() > shownLength ? address.substring (0, shownLength) + "..." : address;
}

juce::Result startOpener (const juce::String& argument)
{
    if (!PipedProcess::startDetached ({ "xdg-open", argument }))
        return juce::Result::fail ("Can't open " + shownAddress (argument) + ": xdg-open could not be started");

    return juce::Result::ok();
}
} // namespace

juce::Result DesktopOpener::checkAddress (const juce::String& address)
{
    const auto refused = [&address] (const juce::String& why)
    { return juce::Result::fail ("Refused to open \"" + shownAddress (address) + "\": " + why); };

    if (address.isEmpty())
        return juce::Result::fail ("Refused to open an empty address");

    if (address.length() > maxAddressLength)
        return refused ("the address is longer than " + juce::String (maxAddressLength) + " characters");

    // Everything up to and including the space is refused, which covers tabs and line breaks, and
    // 0x7f is the one ASCII control character above that range.
    for (auto p = address.getCharPointer(); !p.isEmpty(); ++p)
        if (const auto c = *p; c <= ' ' || c == 0x7f)
            return refused ("the address holds a space or a control character");

    const auto scheme = address.upToFirstOccurrenceOf (":", false, false).toLowerCase();
    const auto rest = address.fromFirstOccurrenceOf (":", false, false);

    // The colon is tested separately because upToFirstOccurrenceOf returns the whole text when
    // there is none: a bare "http" would otherwise pass as a scheme.
    if (!address.containsChar (':') || (scheme != "http" && scheme != "https" && scheme != "mailto"))
        return refused ("only http, https and mailto addresses are opened");

    if (scheme == "mailto")
        return rest.isEmpty() ? refused ("the mail address has no recipient") : juce::Result::ok();

    // Without "//" the host stays empty, so "http:name" is refused below.
    const auto host = rest.startsWith ("//") ? rest.substring (2).upToFirstOccurrenceOf ("/", false, false) : "";

    if (host.upToFirstOccurrenceOf ("?", false, false).upToFirstOccurrenceOf ("#", false, false).isEmpty())
        return refused ("the web address has no host");

    return juce::Result::ok();
}

juce::Result DesktopOpener::openAddress (const juce::String& address)
{
    if (const auto r = checkAddress (address); r.failed())
        return r;

    return startOpener (address);
}

juce::Result DesktopOpener::revealFile (const juce::File& file)
{
    if (file == juce::File())
        return juce::Result::fail ("Can't show a file without a path");

    // A file that no longer exists still leads to its parent folder, so only a missing folder is
    // an error.
    const auto folder = file.isDirectory() ? file : file.getParentDirectory();

    if (!folder.isDirectory())
        return juce::Result::fail ("Can't show " + file.getFullPathName() + ": its folder does not exist");

    return startOpener (folder.getFullPathName());
}

juce::Result DesktopOpener::openFile (const juce::File& file)
{
    // The empty File is tested on its own, as it has no path to look up.
    if (file == juce::File() || !file.exists())
        return juce::Result::fail ("Can't open " + file.getFullPathName() + ": it does not exist");

    // An absolute path starts with "/", so xdg-open never reads it as an option.
    return startOpener (file.getFullPathName());
}

} // namespace vezu
