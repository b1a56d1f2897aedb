#include "engine/debug/DebugLogger.h"

#include "processors/core/Processor.h"

namespace vezu
{

namespace
{
constexpr const char* lineEnd = "  \n";

juce::String bold (const juce::String& label, const juce::String& value)
{
    return label + "**" + value + "**" + lineEnd;
}
} // namespace

DebugLogger::DebugLogger (MainController* m) : mc (m)
{
    failures.reserve (256);
    textMessages.reserve (256);
}

DebugLogger::~DebugLogger()
{
    stopTimer();
}

juce::File DebugLogger::getLogFolder()
{
    auto folder = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                      .getChildFile ("VEZU")
                      .getChildFile ("Logs");
    folder.createDirectory();
    return folder;
}

void DebugLogger::revealLogFolder() const
{
    getLogFolder().revealToUser();
}

void DebugLogger::startLogging()
{
    auto folder = getLogFolder();
    auto file = folder.getChildFile ("Debuglog.txt");

    for (int i = 2; file.existsAsFile(); ++i)
        file = folder.getChildFile ("Debuglog (" + juce::String (i) + ").txt");

    logFile = file;
    logging = true;
    errorCount = 0;
    callbackCount = 0;
    startTime = juce::Time::getMillisecondCounterHiRes();

    // An unwritable file is no error: the log simply stays empty.
    if (juce::FileOutputStream out (logFile, 16384); out.openedOk())
        out.writeText (getHeaderText(), false, false, nullptr);

    startTimer (200);
    callListeners ([] (Listener& l) { l.loggingStarted(); });
}

void DebugLogger::stopLogging()
{
    logging = false;
    stopTimer();
    callListeners ([] (Listener& l) { l.loggingStopped(); });
}

void DebugLogger::restartLogging()
{
    if (isLogging())
        stopLogging();

    startLogging();
}

juce::String DebugLogger::getHeaderText() const
{
    juce::String s;
    s << "# Debug Log file\n\n"
      << "\n"
      << bold ("Product: ", "Quorvane - Orvallis") << bold ("Version: ", "1.0.1")
      << bold ("Time created: ", juce::Time::getCurrentTime().formatted ("%d.%B %Y - %H:%M:%S")) << "\n";

    s << "## This machine\n\n"
      << bold ("Device: ", "Linux (Desktop)") << bold ("User name: ", juce::SystemStats::getLogonName())
      << bold ("CPU vendor: ", juce::SystemStats::getCpuVendor())
      << bold ("CPU cores: ", juce::String (juce::SystemStats::getNumCpus()))
      << bold ("CPU speed: ", juce::String (juce::SystemStats::getCpuSpeedInMegahertz()))
      << bold ("Memory size: ", juce::String (juce::SystemStats::getMemorySizeInMegabytes()))
      << bold ("OS: ", juce::SystemStats::getOperatingSystemName() + " 64bit")
      << bold ("Host: ", juce::File::getSpecialLocation (juce::File::hostApplicationPath).getFileName())
      << bold ("Host Path: ", juce::File::getSpecialLocation (juce::File::hostApplicationPath).getFullPathName())
      << bold ("Process bit architecture: ", "64 bit") << bold ("Sandboxed: ", " No") << "\n";
    return s;
}

juce::String DebugLogger::getTimeLine() const
{
    const auto t = (juce::Time::getMillisecondCounterHiRes() - startTime) * 0.001;
    return "- Time: **" + juce::String (t, 2) + "**   / CallbackIndex: **" + juce::String (callbackCount) + "**  \n";
}

void DebugLogger::logMessage (const juce::String& text)
{
    const juce::ScopedLock sl (messageLock);
    textMessages.push_back ({ false, text + "(CI: `" + juce::String (callbackCount) + "`)  " });
}

DebugLogger::Entry DebugLogger::makeFailure (Processor* p, int location, float info)
{
    juce::String s;
    s << "### Assertion\n" << getTimeLine() << "- Location: `";

    if (p != nullptr)
        s << p->getId() << "::";

    s << (location == 0 ? "Unknown Location" : juce::String (location)) << "`  \n";

    if (info != 0.0f)
        s << "- AdditionalInfo: **" << juce::String (info, 3) << "**  \n";

    s << "\n";
    return { true, s };
}

void DebugLogger::logFailure (Processor* p, int location, bool suppress, float additionalInfo)
{
    if (!isLogging() || suppress)
        return;

    auto e = makeFailure (p, location, additionalInfo);
    const juce::ScopedLock sl (entryLock);
    failures.push_back (std::move (e));
}

void DebugLogger::setWarningLevel (int level)
{
    logMessage ("New Warning level selected: " + juce::String (level));
    warningLevel = level;
}

double DebugLogger::getWarningFactor() const noexcept
{
    return warningLevel == 0 ? 3.0 : warningLevel == 1 ? 2.0 : 1.0;
}

juce::String DebugLogger::getErrorSummary() const
{
    return "# Errors: " + juce::String (errorCount) + ", Last Error Type: " + lastErrorType;
}

void DebugLogger::addListener (Listener* l)
{
    listeners.addIfNotAlreadyThere (l);
}

void DebugLogger::removeListener (Listener* l)
{
    listeners.removeAllInstancesOf (l);
}

void DebugLogger::flush()
{
    // Entries wait for a file: a stopped logger keeps them for the next start.
    if (!logging)
        return;

    std::vector<Entry> failed, messages;

    {
        const juce::ScopedLock sl (entryLock);
        failed.swap (failures);
        failures.reserve (256);
    }

    {
        const juce::ScopedLock sl (messageLock);
        messages.swap (textMessages);
        textMessages.reserve (256);
    }

    entryNumber = 0;

    if (failed.empty() && messages.empty())
        return;

    if (juce::FileOutputStream out (logFile, 512); out.openedOk())
    {
        out.setNewLineString ("\r\n");

        for (const auto* list : { &failed, &messages })
            for (const auto& e : *list)
                out << e.text << juce::newLine;
    }

    if (!failed.empty())
    {
        callListeners ([] (Listener& l) { l.errorDetected(); });
        errorCount += (int) failed.size();
    }
}

} // namespace vezu
