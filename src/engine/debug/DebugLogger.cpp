#include "engine/debug/DebugLogger.h"

#include "control/ModuleHost.h"
#include "processors/core/Processor.h"
#include "processors/state/ModuleStateTree.h"
#include "processors/synth/ModulatorSynthChain.h"
#include "runtime/threading/DesktopOpener.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <locale>
#include <sstream>
#include <unistd.h>

namespace vezu
{

namespace
{
constexpr const char* lineEnd = "**  \n";

juce::String bold (const juce::String& label, const juce::String& value)
{
    return label + "**" + value + lineEnd;
}

/** A stream's general notation with six significant digits: 44100 stays 44100, 0.5 stays 0.5. */
juce::String general (double value)
{
    std::ostringstream out;
    out.imbue (std::locale::classic());
    out << value;
    return out.str();
}

juce::String getNoteOrNumber (const VezuEvent& e)
{
    if (e.isNoteOn() || e.isNoteOff())
        return juce::MidiMessage::getMidiNoteName (e.getNoteNumber(), true, true, 3);

    return juce::String (e.getNoteNumber());
}

/** Physical memory in MiB as the log has always shown it: bytes shifted right by 20, plus 1. */
juce::int64 getMemorySize()
{
    const auto pages = (juce::int64)::sysconf (_SC_PHYS_PAGES);
    const auto pageSize = (juce::int64)::sysconf (_SC_PAGE_SIZE);
    return pages > 0 && pageSize > 0 ? ((pages * pageSize) >> 20) + 1 : 0;
}

template <typename T, typename Queue> std::vector<T> drain (Queue& queue)
{
    std::vector<T> items;
    T item;

    while (queue.tryPop (item))
        items.push_back (std::move (item));

    return items;
}
} // namespace

// Records ---------------------------------------------------------------------------------------

juce::String DebugLogger::Message::getTimeLine() const
{
    return "- Time: **" + juce::String (time, 2) + "**   / CallbackIndex: **" + juce::String (callbackIndex) + "**  \n";
}

juce::String DebugLogger::Message::getLocationLine() const
{
    juce::String s ("- Location: `");

    if (auto* p = processor.get())
        s << p->getId() << "::";

    if (!locationText.isNull())
        s << locationText.toString() << "::";

    s << getLocationName (location) << "`  \n";
    return s;
}

juce::String DebugLogger::StringMessage::toString (int) const
{
    return text + "(CI: `" + juce::String (callbackIndex) + "`)  ";
}

juce::String DebugLogger::Event::toString (int) const
{
    juce::String s;
    s << "**" << event.getTypeName() << "** CI: `" << callbackIndex << "` ID: `" << (int) event.getEventId()
      << "` TS: `" << event.getTimeStamp() << "` V1: `" << getNoteOrNumber (event) << "`, V2: `" << event.getValue()
      << "`, Ch: `" << event.getChannel() << "`  ";
    return s;
}

juce::String DebugLogger::AudioSettingChange::toString (int) const
{
    juce::String s;
    s << "### " << getFailureName (failureType) << "\n" << getTimeLine();

    if (failureType == SampleRateChange || failureType == BufferSizeChange)
        s << "- Old: **" << general (oldValue) << "**  \n- New: **" << general (newValue) << "**  \n\n";

    return s;
}

juce::String DebugLogger::PerformanceWarning::toString (int) const
{
    juce::String s;
    s << "### PerformanceWarning\n"
      << getTimeLine() << getLocationLine() << "- Voice Amount: **" << voiceAmount << "**  \n"
      << "- Limit: `" << juce::String (limit * 100.0, 1) << "%` Avg: `" << juce::String (average, 2) << "%`, Peak: `"
      << juce::String (peak, 1) << "%`  ";
    return s;
}

juce::String DebugLogger::ParameterChange::toString (int) const
{
    return "**Parameter Change** ID: `" + locationText.toString() + "` value: `" + value.toString() + "`  CI: `" +
           juce::String (callbackIndex) + "`  ";
}

juce::String DebugLogger::Failure::toString (int index) const
{
    if (failureType == Empty)
        return "All OK";

    juce::String s ("### ");

    // The logger's own description numbers an index of 0 or more; the records' description
    // numbers any index but -1. The logger owns its records, so a negative index stays unnumbered.
    if (index >= 0)
        s << "#" << index << ": ";

    s << getFailureName (failureType) << "\n" << getTimeLine() << getLocationLine();

    if (additionalInfo != 0.0)
        s << "- AdditionalInfo: **" << juce::String (additionalInfo, 3) << "**  \n";

    return s << "\n";
}

// Life cycle ------------------------------------------------------------------------------------

DebugLogger::DebugLogger (MainController* m) : mc (m)
{
    textMessages.reserve (roomPerKind);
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
    if (const auto r = DesktopOpener::revealFile (getLogFolder()); r.failed())
        juce::Logger::writeToLog (r.getErrorMessage());
}

void DebugLogger::startLogging()
{
    auto folder = getLogFolder();
    auto file = folder.getChildFile ("Debuglog.txt");

    for (int i = 2; file.existsAsFile(); ++i)
        file = folder.getChildFile ("Debuglog (" + juce::String (i) + ").txt");

    logFile = file;
    errorCount = 0;
    callbackCount = 0;
    lastSampleRate = -1.0;
    lastBlockSize = -1;
    startTime = juce::Time::getMillisecondCounterHiRes();
    logging = true;

    // An unwritable file is no error: the log simply stays empty.
    if (juce::FileOutputStream out (logFile, 16384); out.openedOk())
        out.writeText (getHeaderText() + getSystemText(), false, false, nullptr);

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

juce::String DebugLogger::getHeaderText()
{
    juce::String s;
    s << "# Debug Log file\n\n"
      << "\n"
      << bold ("Product: ", "Quorvane - Orvallis") << bold ("Version: ", "1.0.1")
      << bold ("Time created: ", juce::Time::getCurrentTime().formatted ("%d.%B %Y - %H:%M:%S")) << "\n";
    return s;
}

juce::String DebugLogger::getSystemText()
{
    const auto host = juce::File::getSpecialLocation (juce::File::hostApplicationPath);

    juce::String s;
    // The platform this runs on: this build exists for Linux only, and naming another would make
    // the report lie about the system it describes.
    s << "## System specification\n\n"
      << bold ("Device: ", "Linux (Desktop)") << bold ("User name: ", juce::SystemStats::getLogonName())
      << bold ("CPU vendor: ", juce::SystemStats::getCpuVendor())
      << bold ("CPU cores: ", juce::String (juce::SystemStats::getNumCpus()))
      << bold ("CPU speed: ", juce::String (juce::SystemStats::getCpuSpeedInMegahertz()))
      << bold ("Memory size: ", juce::String (getMemorySize()))
      << bold ("Page size: ", juce::String (juce::SystemStats::getPageSize()))
      << bold ("OS: ", juce::SystemStats::getOperatingSystemName() + " 64bit");

    switch (juce::PluginHostType::getPluginLoadedAs())
    {
    case juce::AudioProcessor::wrapperType_AudioUnit:
        s << "Plugin Format: **AU**  \n";
        break;
    case juce::AudioProcessor::wrapperType_AAX:
        s << "Plugin Format: **AAX**  \n";
        break;
    case juce::AudioProcessor::wrapperType_VST:
        s << "Plugin Format: **VST**  \n";
        break;
    default:
        break;
    }

    s << bold ("Host: ", juce::PluginHostType().getHostDescription()) << bold ("Host Path: ", host.getFullPathName())
      << bold ("Process bit architecture: ", "64 bit") << bold ("Sandboxed: ", " No") << "\n";
    return s;
}

// Entries ---------------------------------------------------------------------------------------

double DebugLogger::getSecondsSinceStart() const noexcept
{
    return (juce::Time::getMillisecondCounterHiRes() - startTime.load (std::memory_order_relaxed)) * 0.001;
}

void DebugLogger::stamp (Message& m, Processor* p, int location, const juce::Identifier& text) noexcept
{
    m.number = entryNumber.fetch_add (1, std::memory_order_relaxed);
    m.callbackIndex = callbackCount.load (std::memory_order_relaxed);
    m.time = getSecondsSinceStart();
    m.location = location;
    m.locationText = text;
    // Every processor holds its weak-reference handle from its construction: taking one here
    // only counts a reference.
    m.processor = p;
}

void DebugLogger::logMessage (const juce::String& text)
{
    StringMessage m;
    stamp (m, nullptr, EmptyLocation, {});
    m.text = text;

    const juce::ScopedLock sl (messageLock);
    textMessages.push_back (std::move (m));
}

void DebugLogger::logParameterChange (Processor* p, const juce::Identifier& componentName, const juce::var& value)
{
    if (!isLogging() || componentName.isNull())
        return;

    const auto* front = dynamic_cast<const FrontInterfaceSource*> (p);

    if (front == nullptr || !front->isFrontInterface())
        return;

    ParameterChange c;
    stamp (c, nullptr, EmptyLocation, componentName);
    c.value = value;

    const juce::ScopedLock sl (entryLock);

    for (auto& existing : parameterChanges)
    {
        if (existing.locationText == componentName)
        {
            existing.callbackIndex = c.callbackIndex;
            existing.location = c.location;
            existing.time = c.time;
            existing.value = c.value;
            existing.processor = nullptr;
            return;
        }
    }

    parameterChanges.push_back (std::move (c));
}

void DebugLogger::setPendingStackTrace (const juce::String& trace)
{
    auto previous = trace;

    {
        const juce::SpinLock::ScopedLockType sl (traceLock);
        pendingStackTrace.swapWith (previous);
    }
}

void DebugLogger::pushFailure (int type, Processor* p, int location, double info, const juce::Identifier& text,
                               int callbackIndex) noexcept
{
    Failure f;
    stamp (f, p, location, text);
    f.callbackIndex = callbackIndex;
    f.failureType = type;
    f.additionalInfo = info;
    failures.tryPush (std::move (f));
}

void DebugLogger::logFailure (Processor* p, int location, bool suppress, double additionalInfo) noexcept
{
    if (!isLogging() || suppress)
        return;

    pushFailure (Assertion, p, location, additionalInfo, {}, callbackCount.load (std::memory_order_relaxed));
}

bool DebugLogger::checkSampleDataForBursts (Processor* p, int location, bool isLeftChannel, const float* data,
                                            int numSamples, const juce::Identifier& text) noexcept
{
    if (!isLogging() || data == nullptr || numSamples <= 0)
        return true;

    constexpr float limit = 32.0f;
    const auto range = juce::FloatVectorOperations::findMinAndMax (data, numSamples);
    int count = 0;
    float peak = 0.0f;

    if (range.getEnd() > limit)
    {
        for (int i = 0; i < numSamples; ++i)
            count += data[i] > limit ? 1 : 0;

        peak = range.getEnd();
    }

    if (range.getStart() < -limit)
    {
        for (int i = 0; i < numSamples; ++i)
            count += data[i] < -limit ? 1 : 0;

        peak = range.getStart();
    }

    if (count == 0)
        return true;

    lastLocation.store (location, std::memory_order_relaxed);
    const auto type = isLeftChannel ? (count == 1 ? ClickLeft : BurstLeft) : (count == 1 ? ClickRight : BurstRight);
    pushFailure (type, p, location, peak, text, callbackCount.load (std::memory_order_relaxed));
    return false;
}

void DebugLogger::checkPriorityInversion (juce::CriticalSection& lock) noexcept
{
    if (!isLogging())
        return;

    if (lock.tryEnter())
    {
        lock.exit();
        return;
    }

    pushFailure (PriorityInversion, nullptr, MainRenderCallback, 0.0, {},
                 callbackCount.load (std::memory_order_relaxed) - 1);

    // Only into an empty trace: the audio thread never releases the last reference to a text.
    if (const juce::SpinLock::ScopedTryLockType sl (traceLock); sl.isLocked() && stackTrace.isEmpty())
        stackTrace = pendingStackTrace;
}

void DebugLogger::checkPriorityInversion (juce::SpinLock& lock, Processor* p, int location,
                                          const juce::Identifier& text) noexcept
{
    if (!isLogging())
        return;

    if (lock.tryEnter())
    {
        lock.exit();
        return;
    }

    pushFailure (PriorityInversion, p, location, 0.0, text, callbackCount.load (std::memory_order_relaxed));
}

void DebugLogger::checkNodePriorityInversion (std::atomic<int>& flag, Processor* p,
                                              const juce::Identifier& text) noexcept
{
    if (!isLogging())
        return;

    auto expected = 0;

    if (flag.compare_exchange_strong (expected, 1))
    {
        flag.store (0);
        return;
    }

    pushFailure (PriorityInversion, p, DspInstanceRendering, 0.0, text, callbackCount.load (std::memory_order_relaxed));
}

void DebugLogger::checkAudioSettings (double sampleRate, int blockSize) noexcept
{
    if (!isLogging())
        return;

    callbackCount.fetch_add (1, std::memory_order_relaxed);
    lastLocation.store (0, std::memory_order_relaxed);

    auto addChange = [this] (int type, double oldValue, double newValue)
    {
        AudioSettingChange c;
        stamp (c, nullptr, EmptyLocation, {});
        c.failureType = type;
        c.oldValue = oldValue;
        c.newValue = newValue;
        audioSettingChanges.tryPush (std::move (c));
    };

    if (const auto old = lastSampleRate.load(); old != sampleRate)
    {
        addChange (SampleRateChange, old, sampleRate);
        lastSampleRate = sampleRate;
    }

    if (const auto old = lastBlockSize.load(); old != blockSize)
    {
        addChange (BufferSizeChange, old, blockSize);
        lastBlockSize = blockSize;
    }
}

void DebugLogger::logPerformanceWarning (const PerformanceWarningData& data) noexcept
{
    if (!isLogging())
        return;

    PerformanceWarning w;
    stamp (w, data.processor, data.location, {});
    w.entryTime = w.time;
    w.peak = data.peak;
    w.average = data.average;
    w.limit = data.limit;

    if (auto* chain = mc != nullptr ? hostOf (mc)->getMainSynthChain() : nullptr)
        w.voiceAmount = chain->getNumActiveVoices();

    performanceWarnings.tryPush (std::move (w));
}

bool DebugLogger::addPerformanceWarning (const PerformanceWarning& w) noexcept
{
    return performanceWarnings.tryPush (w);
}

bool DebugLogger::addFailure (const Failure& f) noexcept
{
    return failures.tryPush (f);
}

// Settings --------------------------------------------------------------------------------------

void DebugLogger::setWarningLevel (int level)
{
    logMessage ("New Warning level selected: " + juce::String (level));
    warningLevel = level;
}

double DebugLogger::getWarningFactor() const noexcept
{
    const auto level = warningLevel.load (std::memory_order_relaxed);
    return level == 0 ? 3.0 : level == 1 ? 2.0 : 1.0;
}

juce::String DebugLogger::getErrorSummary() const
{
    return "# Errors: " + juce::String (errorCount.load()) + ", Last Error Type: " + lastErrorType;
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
    flushFlag = false;

    // Entries wait for a file: a stopped logger keeps them for the next start.
    if (!logging)
        return;

    auto warnings = drain<PerformanceWarning> (performanceWarnings);
    auto failed = drain<Failure> (failures);
    auto changes = drain<AudioSettingChange> (audioSettingChanges);
    std::vector<StringMessage> messages;
    std::vector<ParameterChange> parameters;

    {
        const juce::ScopedLock sl (entryLock);
        parameters.swap (parameterChanges);
    }

    {
        const juce::ScopedLock sl (messageLock);
        messages.swap (textMessages);
        textMessages.reserve (roomPerKind);
    }

    entryNumber = 0;

    if (warnings.empty() && failed.empty() && messages.empty() && changes.empty() && parameters.empty())
        return;

    if (juce::FileOutputStream out (logFile, 512); out.openedOk())
    {
        out.setNewLineString ("\r\n");

        auto write = [&out] (const Message& m) { out << m.toString (-1) << juce::newLine; };

        for (const auto& w : warnings)
            write (w);

        for (const auto& f : failed)
        {
            write (f);

            if (!f.wantsStackTrace())
                continue;

            juce::String trace;

            {
                const juce::SpinLock::ScopedLockType sl (traceLock);
                trace.swapWith (stackTrace);
            }

            if (trace.isNotEmpty())
                out << "#### Stack back trace" << juce::newLine << juce::newLine << "```" << juce::newLine << trace
                    << "```" << juce::newLine << juce::newLine;
        }

        for (const auto& m : messages)
            write (m);

        for (const auto& c : changes)
            write (c);

        for (const auto& p : parameters)
            write (p);
    }

    if (const auto numErrors = (int) (failed.size() + warnings.size()); numErrors > 0)
    {
        callListeners ([] (Listener& l) { l.errorDetected(); });
        errorCount += numErrors;
    }
}

} // namespace vezu
