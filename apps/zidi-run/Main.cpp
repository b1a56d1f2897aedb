// zidi-run: runs a ZidiDoredo file as the onInit of a headless interface script processor
// (its Content makes components only then; --callback runs after onInit has ended) with the
// global objects that exist so far, keeps the Console calls (the plug-in drops them),
// prints Console.print output to standard output, and errors in the engine's located format and
// the reports of API calls ("report: TEXT") to standard error. With --project the file runs as
// the "Interface" script of the embedded project, so calls reach its real modules.

#include "dialogs/multipage/ScriptDialogSupport.h"
#include "engine/CodeHandler.h"
#include "engine/KillStateHandler.h"
#include "engine/SampleManager.h"
#include "engine/scripting/GlobalServer.h"
#include "engine/scripting/JavascriptThreadPool.h"
#include "engine/settings/GlobalSettingManager.h"
#include "engine/userpresets/UserPresetHandler.h"
#include "frontend/FrontendStartup.h"
#include "processors/core/ProcessorHelpers.h"
#include "processors/state/ModuleStateTree.h"
#include "processors/synth/ModulatorSynthChain.h"
#include "runtime/containers/VariantBuffer.h"
#include "runtime/text/JSONReader.h"
#include "scripting/api/content/ScriptUserInteraction.h"
#include "scripting/api/engine/ScriptingApiColours.h"
#include "scripting/api/engine/ScriptBackgroundTask.h"
#include "scripting/api/engine/ScriptingApiEngine.h"
#include "scripting/api/files/ScriptingApiFileSystem.h"
#include "scripting/api/engine/ScriptingConsole.h"
#include "scripting/api/engine/ScriptingDate.h"
#include "scripting/api/midi/ScriptingMessage.h"
#include "scripting/api/modules/ScriptingModuleIds.h"
#include "scripting/api/files/ScriptingServer.h"
#include "scripting/api/engine/ScriptingSettings.h"
#include "scripting/api/engine/ScriptingThreads.h"
#include "scripting/content/ScriptPanel.h"
#include "scripting/content/ScriptingContent.h"
#include "scripting/interpreter/ScriptParser.h"
#include "scripting/interpreter/FunctionNodes.h"
#include "scripting/interpreter/SpecialData.h"
#include "scripting/processor/JavascriptProcessor.h"
#include "scripting/processor/ProcessorWithScriptingContent.h"
#include "ui/markdown/ScriptedMarkdownAction.h"

#include <atomic>
#include <climits>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace
{
using Engine = vezu::VezuJavascriptEngine;
using Parser = Engine::RootObject::ScriptParser;

void printUsage (std::ostream& out)
{
    out << "usage: zidi-run FILE [--callback NAME [--arg VALUE]...] [--compile-timeout SECONDS] "
           "[--callback-timeout SECONDS] [--include-anywhere] [--project] [--user-presets FOLDER] "
           "[--answer OK|Cancel] [--wait MILLISECONDS (at most 60000)] [--paint PANEL=FILE.png]... | --help\n"
           "Runs FILE as initialisation code, then the callback NAME with the given arguments (JSON values).\n"
           "Included files are read from FILE's folder and below unless --include-anywhere is given.\n"
           "--project runs FILE as the embedded project's \"Interface\" script.\n"
           "--user-presets points the user presets at FOLDER (relative to FILE's folder).\n"
           "Question windows and file dialogs get the --answer (Cancel by default; OK chooses a dialog's\n"
           "start folder), message windows, addresses and the\n"
           "clipboard are written to standard error; --wait runs the message loop that long at the end\n"
           "(timers fire only then). An error in a callback that runs later (a timer, a broadcaster\n"
           "listener) is written once and ends the run, which then fails. Reports of API calls are written\n"
           "to standard error as they are made (\"report: Line L, column C: TEXT\" where the call is known).\n"
           "--paint runs the panel's paint routine once the file (and the callback) ran and writes what it drew\n"
           "as a PNG image of the panel's size; an error in the routine fails the run.\n";
}

/** A main controller without a module tree, as the plug-in's would be before its project loads. */
class HeadlessMainController final : public vezu::MainController
{
public:
    /** The user's settings, as the plug-in reads and writes them (no audio device). */
    HeadlessMainController() { setGlobalSettings (&settings); }

    ~HeadlessMainController() override
    {
        stopForShutdown();
        setGlobalSettings (nullptr);
    }

    vezu::ModulatorSynthChain* getMainSynthChain() override { return nullptr; }
    const vezu::ModulatorSynthChain* getMainSynthChain() const override { return nullptr; }
    vezu::EngineModule* getMainSynthChainModule() override { return nullptr; }

    /** The script that runs, once it made itself the front interface: presets hold its controls. */
    vezu::Processor* getFrontInterfaceOutsideTree() override
    {
        auto* front = dynamic_cast<vezu::FrontInterfaceSource*> (script.get());
        return front != nullptr && front->isFrontInterface() ? script.get() : nullptr;
    }

    juce::WeakReference<vezu::Processor> script;

private:
    vezu::AudioProcessorDriver settings;
};

/** The script module the file runs in: no callbacks of its own (--callback calls a function of
    the script), the Console writing to standard output, the Buffer factory and the Engine. */
class RunnerProcessor final : public vezu::Processor,
                              public vezu::JavascriptProcessor,
                              public vezu::ProcessorWithScriptingContent,
                              public vezu::FrontInterfaceSource
{
public:
    explicit RunnerProcessor (vezu::MainController* mc)
        : Processor (mc, interfaceId, 1), JavascriptProcessor (mc), ProcessorWithScriptingContent (mc)
    {
        createContent();
    }

    ~RunnerProcessor() override { releaseScriptResources(); }

    /** The product's interface script id: presets saved by the plug-in store its controls under it. */
    static constexpr const char* interfaceId = "Interface";

    juce::Identifier getType() const override { return "ZidiRunProcessor"; }
    juce::String getDescription() const override { return "zidi-run"; }
    float getAttribute (int) const override { return 0.0f; }
    Processor* getChildProcessor (int) override { return nullptr; }
    const Processor* getChildProcessor (int) const override { return nullptr; }
    int getNumChildProcessors() const override { return 0; }

    void registerApiClasses() override
    {
        auto* engine = getScriptEngine();
        getContent()->beginInitialization();
        engine->registerNativeObject ("Content", juce::var (getContent()));
        engine->registerApiClass (
            new vezu::ScriptingConsole ([] (const juce::String& text) { std::cout << text << std::endl; }, this));
        engine->registerNativeObject ("Buffer", new vezu::VariantBuffer::Factory());
        registerLibraryLoader();
        engine->registerApiClass (new vezu::ScriptingApi::Engine (this));
        engine->registerApiClass (new vezu::ScriptingApi::Colours());
        engine->registerApiClass (new vezu::ScriptingApi::FileSystem (this));
        engine->registerApiClass (new vezu::ScriptingApi::Message (this));
        engine->registerApiClass (new vezu::ScriptingApi::Threads (this));
        engine->registerApiClass (new vezu::ScriptingApi::ModuleIds (nullptr)); // no owner synth here
        engine->registerApiClass (new vezu::ScriptingApi::Settings (this));
        engine->registerApiClass (new vezu::ScriptingApi::Date (this));
        engine->registerApiClass (new vezu::ScriptingApi::Server (this));
    }

    /** Components changed by a callback run no script control callback of their own. */
    int getControlCallbackIndex() const override { return -1; }

    // The script is the interface script: makeFrontInterface makes it the front interface.
    bool makeFrontInterfaceOfContent() override { return frontInterface = true; }
    bool isFrontInterface() const override { return frontInterface; }

    juce::ValueTree exportInterfaceState() const override
    {
        auto* content = getContent();
        return content != nullptr ? content->exportAsValueTree() : juce::ValueTree ("Content");
    }

    void restoreInterfaceState (const juce::ValueTree& v) override
    {
        setRestoredValues (v.createCopy());
        restoreAllControlsFromPreset (v);
    }

    SnippetDocument* getSnippet (int) override { return nullptr; }
    const SnippetDocument* getSnippet (int) const override { return nullptr; }
    int getNumSnippets() const override { return 0; }

protected:
    void applyAttribute (int, float) override {}
    double getBlockLengthMs() const override { return 0.0; }

private:
    bool frontInterface = false;
};

/** The desktop of a terminal: questions get the given answer, the rest is written down. */
struct TerminalDesktop final : public vezu::ScriptUserInteraction::Desktop
{
    explicit TerminalDesktop (bool a) : answer (a) {}

    void askOkCancel (const juce::String& title, const juce::String& message,
                      std::function<void (bool)> respond) override
    {
        std::cerr << "question: " << title << ": " << message << " -> " << (answer ? "OK" : "Cancel") << std::endl;
        respond (answer);
    }

    void showMessageBox (const juce::String& title, const juce::String& message, int iconType) override
    {
        std::cerr << "message box " << iconType << ": " << title << ": " << message << std::endl;
    }

    void openUrl (const juce::URL& url) override { std::cerr << "open: " << url.toString (true) << std::endl; }
    juce::String getClipboardText() override { return clipboard; }

    void copyToClipboard (const juce::String& text) override
    {
        clipboard = text;
        std::cerr << "clipboard: " << text << std::endl;
    }

    /** OK chooses the start folder itself, Cancel closes the dialog. */
    void browseForFiles (const juce::String& title, const juce::File& start, const juce::String& wildcard, int flags,
                         std::function<void (const juce::Array<juce::File>&)> chosen) override
    {
        std::cerr << "file dialog: " << title << " (flags " << flags << ", filter " << wildcard << ") -> "
                  << (answer ? "OK" : "Cancel") << std::endl;
        chosen (answer ? juce::Array<juce::File>{ start } : juce::Array<juce::File>());
    }

    bool answer;
    juce::String clipboard;
};

/** The console of the main controller: reports to standard error, the rest to standard output.
    What is written on the message thread (where the script runs) is printed at once, so a
    report stands before the error it explains, with the line of the call that made it. */
void printConsoleMessages (vezu::MainController& mc, int& numFailedAssertions)
{
    auto print = [&numFailedAssertions] (int level, vezu::EngineModule*, const juce::String& text)
    {
        if (level == 0)
        {
            std::cout << text << std::endl;
            return;
        }

        // A run used as a check fails when one of its Console assertions did.
        if (text.startsWith ("Assertion failure"))
            ++numFailedAssertions;

        const auto location = Engine::getLocationOfRunningNativeCall();
        std::cerr << "report: " << (location.isNotEmpty() ? location + ": " : juce::String()) << text << std::endl;
    };

    mc.getConsoleHandler().setMessageHandler (print);
    mc.getConsoleHandler().setImmediateHandler (print);

    // A script author hears of each call that named a mistake; the plug-in shows none.
    mc.getConsoleHandler().setShowsScriptReports (true);
}

/** The "Interface" script module of the embedded project, or null. */
vezu::JavascriptProcessor* findInterfaceProcessor (vezu::FrontendProcessor& fp)
{
    auto* p = vezu::ProcessorHelpers::findProcessorById (&fp.getRootChain(), RunnerProcessor::interfaceId);
    return dynamic_cast<vezu::JavascriptProcessor*> (p);
}

/** Included scripts are looked up beside the file that runs, and must stay in its folder (links
    resolved) unless anywhere is set. A missing file is an error here: the plug-in reads it as an
    empty script, but a script author wants to hear of a misspelt name. */
struct FolderIncludes : public Parser::IncludeContext
{
    FolderIncludes (const juce::File& main, bool allowAnywhere)
        : folder (resolved (main.getParentDirectory())), mainFile (resolved (main)), anywhere (allowAnywhere)
    {
    }

    static juce::File resolved (const juce::File& file)
    {
        char buffer[PATH_MAX];
        return ::realpath (file.getFullPathName().toRawUTF8(), buffer) != nullptr ? juce::File (buffer) : file;
    }

    bool mayReadFile (const juce::File& file) override
    {
        if (!file.exists())
            throw juce::String ("Cannot include " + file.getFullPathName() + ": there is no such file");

        if (anywhere)
            return true;

        const auto target = resolved (file);
        return target == folder || target.isAChildOf (folder);
    }

    juce::String getEmbeddedScriptText (const juce::String& name) override
    {
        const auto file = folder.getChildFile (name);

        if (!file.exists())
            throw juce::String ("Cannot include " + name + ": there is no such file in " + folder.getFullPathName());

        if (!mayReadFile (file))
            throw juce::String ("Cannot include " + name + ": outside the script's folder (see --include-anywhere)");

        // The file that runs is included already, as a second include of any file runs nothing.
        if (resolved (file) == mainFile)
            return {};

        juce::String text;
        if (const auto r = Parser::readIncludeFile (file, text); r.failed())
            throw r.getErrorMessage();

        return text;
    }

    juce::File folder, mainFile;
    bool anywhere;
};

juce::var parseArgument (const juce::String& text)
{
    // Numbers, booleans, arrays and objects as JSON; any other text as a string. A text that
    // starts as JSON does was most likely meant as JSON: the author hears that it was not.
    juce::var value;

    if (vezu::JSONReader::parseAnyValue (text, value).failed())
    {
        const auto first = text.trimStart()[0];

        if (first == '[' || first == '{' || first == '"' || first == '-' || juce::CharacterFunctions::isDigit (first))
            std::cerr << "zidi-run: --arg '" << text << "' is not JSON: passed as text" << std::endl;

        return juce::var (text);
    }

    return value;
}

/** Objects and arrays of a script that refer to themselves keep each other alive past the
    engine: at the end of a run the values the root variables reach are emptied. A list of
    values still to empty takes the place of recursion: a script may build a chain a million
    levels deep. */
struct ReferenceCutter
{
    explicit ReferenceCutter (Engine& e) : engine (e) {}

    ~ReferenceCutter()
    {
        auto* root = engine.getRootObject();

        if (root == nullptr)
            return;

        std::vector<juce::var> pending;

        for (const auto& p : root->getProperties())
            pending.push_back (p.value);

        while (!pending.empty())
        {
            const auto v = std::move (pending.back());
            pending.pop_back();

            if (auto* a = v.getArray())
            {
                if (!seen.insert (a).second)
                    continue;

                for (const auto& e : *a)
                    pending.push_back (e);

                a->clear();
            }
            else if (auto* o = v.getDynamicObject())
            {
                if (!seen.insert (o).second)
                    continue;

                for (const auto& p : o->getProperties())
                    pending.push_back (p.value);

                o->clear();
            }
        }
    }

    Engine& engine;
    std::set<const void*> seen;
};

/** Errors of script code that ran outside a direct call (timer callbacks, broadcaster listeners,
    other jobs of the scripting thread pool) reach the processor's error broadcaster: each is
    written once to standard error, and the first one ends the run. */
struct CallbackErrors
{
    explicit CallbackErrors (vezu::JavascriptProcessor& p) : processor (p)
    {
        processor.errorBroadcaster.enableQueue();
        processor.errorBroadcaster.addListener (
            this, [] (CallbackErrors& self, const juce::String& text) { self.report (text); }, false);
    }

    ~CallbackErrors() { processor.errorBroadcaster.removeListener (this); }

    void report (const juce::String& text)
    {
        // Nothing runs after the first error (a timer would go on firing).
        processor.getScriptMainController()->getJavascriptThreadPool().refuseCallbacksFromNowOn();

        if (seen.contains (text))
            return;

        seen.add (text);
        std::cerr << text.trimEnd() << std::endl;
    }

    /** Delivers what is still waiting. Message thread. */
    void flush() { processor.errorBroadcaster.sendInternal(); }

    bool any() const { return !seen.isEmpty(); }

    vezu::JavascriptProcessor& processor;
    juce::StringArray seen;

    JUCE_DECLARE_WEAK_REFERENCEABLE (CallbackErrors)
};

/** How long a callback or background task still running when the run ends may take to end. */
constexpr int endGraceMs = 200;

/** Ends a callback still running when the --wait time is over: the message loop cannot end while
    one runs (a timer callback that never returns would hold it to its time limit at every tick).
    A short grace keeps a callback that merely started near the end from being cut. */
class WaitDeadline final : public juce::Thread
{
public:
    WaitDeadline (vezu::MainController& mc, vezu::JavascriptProcessor& p, int ms)
        : juce::Thread ("zidi-run wait"), pool (mc.getJavascriptThreadPool()), processor (p),
          deadline (juce::Time::getMillisecondCounter() + (juce::uint32) (ms + endGraceMs))
    {
        startThread();
    }

    ~WaitDeadline() override { stopThread (1000); }

    void run() override
    {
        while (!threadShouldExit())
        {
            if (juce::Time::getMillisecondCounter() >= deadline)
            {
                ended.store (true);
                pool.refuseCallbacksFromNowOn();
                processor.abortRunningScript();
            }

            wait (10);
        }
    }

    /** Whether the deadline passed before the loop came back. */
    bool endedACallback() const { return ended.load(); }

private:
    vezu::JavascriptThreadPool& pool;
    vezu::JavascriptProcessor& processor;
    const juce::uint32 deadline;
    std::atomic<bool> ended{ false };
};

/** Waits until the scripting thread has run the jobs queued so far (a repaint the script asked
    for): a low-priority job of its own comes after them. False when that took longer than the
    time given. */
bool waitForQueuedJobs (vezu::MainController& mc, vezu::JavascriptProcessor& processor, int timeoutMs)
{
    auto done = std::make_shared<juce::WaitableEvent>();
    vezu::JavascriptThreadPool::Task task (vezu::JavascriptThreadPool::Task::LowPriorityCallback, &processor,
                                           [done] (vezu::JavascriptProcessor*)
                                           {
                                               done->signal();
                                               return juce::Result::ok();
                                           });

    return !mc.getJavascriptThreadPool().enqueue (std::move (task)) || done->wait (timeoutMs);
}

/** The largest panel --paint draws: 256 MB of ARGB pixels. */
constexpr int maxPaintSide = 16384;
constexpr juce::int64 maxPaintPixels = 8192 * 8192;

/** "a knob", "a button", ...: the kind a script made the component as. */
juce::String describeKind (const vezu::ScriptingApi::Content::ScriptComponent& component)
{
    static const std::pair<const char*, const char*> kinds[] = {
        { "ScriptSlider", "a knob" },
        { "ScriptButton", "a button" },
        { "ScriptLabel", "a label" },
        { "ScriptComboBox", "a combo box" },
        { "ScriptImage", "an image" },
        { "ScriptTable", "a table" },
        { "ScriptedViewport", "a viewport" },
        { "ScriptAudioWaveform", "an audio waveform" },
        { "ScriptSliderPack", "a slider pack" },
        { "ScriptFloatingTile", "a floating tile" },
        { "ScriptMultipageDialog", "a multipage dialog" },
        { "ScriptWebView", "a web view" },
        { "ScriptDynamicContainer", "a dynamic container" },
    };

    const auto type = component.getObjectName().toString();

    for (const auto& [name, kind] : kinds)
        if (type == name)
            return kind;

    return "a " + type;
}

/** Runs the panel's paint routine as the interface would and writes what it drew as a PNG
    file; the error text, or empty. Message thread, once onInit has ended. */
juce::String paintPanel (vezu::JavascriptProcessor& processor, const juce::String& request)
{
    const auto panelName = request.upToFirstOccurrenceOf ("=", false, false);
    const auto target =
        juce::File::getCurrentWorkingDirectory().getChildFile (request.fromFirstOccurrenceOf ("=", false, false));

    auto* owner = dynamic_cast<vezu::ProcessorWithScriptingContent*> (&processor);
    auto* content = owner != nullptr ? owner->getContent() : nullptr;
    auto* component = content != nullptr ? content->getComponent (panelName) : nullptr;
    auto* panel = dynamic_cast<vezu::ScriptingApi::Content::ScriptPanel*> (component);

    if (panel == nullptr && component != nullptr)
        return "zidi-run: --paint: " + panelName + " is " + describeKind (*component) + ": only panels paint";

    if (panel == nullptr)
        return "zidi-run: --paint: there is no panel " + panelName;

    // The routine records nothing while onInit runs: a picture then would be blank, not the panel.
    if (!content->isContentInitDone())
        return "zidi-run: --paint: the interface of " + panelName + " is still being defined";

    if (!panel->hasPaintRoutine())
        return "zidi-run: --paint: the panel " + panelName + " has no paint routine";

    // A mistyped size must not take the machine's memory (or end in a crash) before anything ran.
    const auto w = (int) panel->getPropertyValue ("width");
    const auto h = (int) panel->getPropertyValue ("height");

    if (w <= 0 || h <= 0)
        return "zidi-run: --paint: the panel " + panelName + " is " + juce::String (w) + " x " + juce::String (h) +
               " pixels: nothing to paint";

    if (w > maxPaintSide || h > maxPaintSide || (juce::int64) w * h > maxPaintPixels)
        return "zidi-run: --paint: the panel " + panelName + " is " + juce::String (w) + " x " + juce::String (h) +
               " pixels, too big to paint (at most " + juce::String (maxPaintSide) + " on a side and " +
               juce::String (maxPaintPixels) + " pixels)";

    juce::String error;
    panel->recordPaintRoutine (true, error);

    if (error.isNotEmpty())
        return panelName + ": " + error;

    juce::Image image (juce::Image::ARGB, w, h, true);

    {
        juce::Graphics g (image);

        if (auto* handler = panel->getDrawActionHandler())
            handler->draw (g);
    }

    target.deleteFile();
    juce::FileOutputStream out (target);

    if (out.failedToOpen() || !juce::PNGImageFormat().writeImageToStream (image, out))
        return "zidi-run: --paint: cannot write " + target.getFullPathName();

    return {};
}

/** The function a callback name stands for, as the engine holds it once the script ran: a
    function or an inline function of the script, or one of a namespace ("Ui.show"); else void. */
juce::var findCallbackFunction (Engine& engine, const juce::String& name)
{
    auto* root = engine.getRootObject();
    auto& data = root->getSpecialData();
    const auto owner = name.upToFirstOccurrenceOf (".", false, false);
    const auto member = name.fromFirstOccurrenceOf (".", false, false);
    const auto dotted = name.containsChar ('.');

    if (!juce::Identifier::isValidIdentifier (owner) || (dotted && !juce::Identifier::isValidIdentifier (member)))
        return {};

    auto isCallable = [] (const juce::var& v)
    {
        return Engine::RootObject::FunctionObject::fromVar (v) != nullptr ||
               dynamic_cast<Engine::RootObject::InlineFunction::Object*> (v.getObject()) != nullptr;
    };

    if (!dotted)
    {
        // The last definition of the file or of its includes.
        if (const auto f = root->getProperty (juce::Identifier (name)); isCallable (f))
            return f;

        if (auto* f = data.getInlineFunction (juce::Identifier (name)))
            return juce::var (f);

        return {};
    }

    if (auto* ns = data.findNamespace (juce::Identifier (owner)))
        if (auto* f = ns->getInlineFunction (juce::Identifier (member)))
            return juce::var (f);

    // A plain function of a namespace is found as the script's own call would find it.
    try
    {
        if (const auto f = engine.evaluate (name); isCallable (f))
            return f;
    }
    catch (...)
    {
    }

    return {};
}

constexpr int maxWaitMs = 60000;
constexpr double maxTimeoutSeconds = 3600.0;

/** Refuses an option's value, saying what the option takes: exit code 2. */
int refuseValue (const juce::String& option, const juce::String& value, const juce::String& takes)
{
    std::cerr << "zidi-run: " << option << " takes " << takes << ", not '" << value << "'\n";
    return 2;
}

/** The --wait milliseconds: digits only (a typed letter O or an exponent is no number), at most
    maxWaitMs. */
std::optional<int> parseMilliseconds (const juce::String& text)
{
    if (text.isEmpty() || text.length() > 5 || !text.containsOnly ("0123456789"))
        return std::nullopt;

    const auto ms = text.getIntValue();
    return ms <= maxWaitMs ? std::optional<int> (ms) : std::nullopt;
}

/** A time limit in seconds: the whole text a number, at most maxTimeoutSeconds and above 0 (a
    callback limit of 0 or less would end every call at once), or 0 too where allowed. */
std::optional<double> parseSeconds (const juce::String& text, bool mayBeZero)
{
    const auto utf8 = text.trim().toStdString();
    char* end = nullptr;
    const auto seconds = utf8.empty() ? 0.0 : std::strtod (utf8.c_str(), &end);
    const auto inRange = (mayBeZero ? seconds >= 0.0 : seconds > 0.0) && seconds <= maxTimeoutSeconds;

    if (utf8.empty() || end != utf8.c_str() + utf8.size() || !inRange)
        return std::nullopt;

    return seconds;
}

/** What is wrong with a --paint PANEL=FILE.png value, or empty. */
juce::String checkPaintRequest (const juce::String& request)
{
    if (!request.containsChar ('='))
        return "give PANEL=FILE.png";

    if (request.upToFirstOccurrenceOf ("=", false, false).isEmpty())
        return "names no panel before the '=' (give PANEL=FILE.png)";

    const auto fileName = request.fromFirstOccurrenceOf ("=", false, false);

    if (fileName.isEmpty())
        return "names no file after the '=' (give PANEL=FILE.png)";

    // The picture is always PNG data: another extension would name it wrongly.
    if (!fileName.endsWithIgnoreCase (".png"))
        return "the picture is written as PNG: name a .png file";

    return {};
}

/** Waits up to timeoutMs for the processor's background tasks to end their runs; the names of
    those still running then. */
juce::StringArray waitForBackgroundTasks (const vezu::JavascriptProcessor& processor, int timeoutMs)
{
    using Task = vezu::ScriptingObjects::ScriptBackgroundTask;
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (!Task::getRunningTaskNames (&processor).isEmpty() && juce::Time::getMillisecondCounter() < end)
        juce::Thread::sleep (10);

    return Task::getRunningTaskNames (&processor);
}

int fail (const juce::String& text)
{
    std::cerr << text << "\n";
    return 1;
}
} // namespace

int main (int argc, char* argv[])
{
    juce::StringArray args;

    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    juce::String fileName, callbackName;
    juce::Array<juce::var> callbackArguments;
    double compileTimeout = 5.0, callbackTimeout = 5.0;
    bool includeAnywhere = false, useProject = false, answer = false;
    juce::String presetFolder;
    juce::StringArray paintRequests;
    int waitMs = 0;

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& a = args[i];
        const auto hasValue = i + 1 < args.size();

        if (a == "--callback" && hasValue && callbackName.isNotEmpty())
            return std::cerr << "zidi-run: --callback " << callbackName << " and --callback " << args[i + 1]
                             << ": a run calls one callback\n",
                   2;
        else if (a == "--callback" && hasValue)
            callbackName = args[++i];
        else if (a == "--arg" && hasValue)
            callbackArguments.add (parseArgument (args[++i]));
        else if (a == "--compile-timeout" && hasValue)
        {
            // Compiling gets at least its minimum: 0 asks for that.
            const auto seconds = parseSeconds (args[++i], true);

            if (!seconds.has_value())
                return refuseValue (a, args[i], "a number of seconds from 0 to " + juce::String (maxTimeoutSeconds));

            compileTimeout = *seconds;
        }
        else if (a == "--callback-timeout" && hasValue)
        {
            const auto seconds = parseSeconds (args[++i], false);

            if (!seconds.has_value())
                return refuseValue (a, args[i],
                                    "a number of seconds above 0 and at most " + juce::String (maxTimeoutSeconds));

            callbackTimeout = *seconds;
        }
        else if (a == "--include-anywhere")
            includeAnywhere = true;
        else if (a == "--project")
            useProject = true;
        else if (a == "--user-presets" && hasValue)
            presetFolder = args[++i];
        else if (a == "--answer" && hasValue)
        {
            if (args[i + 1] != "OK" && args[i + 1] != "Cancel")
                return refuseValue (a, args[i + 1], "OK or Cancel");

            answer = args[++i] == "OK";
        }
        else if (a == "--paint" && hasValue)
        {
            if (const auto problem = checkPaintRequest (args[i + 1]); problem.isNotEmpty())
                return std::cerr << "zidi-run: --paint " << args[i + 1] << ": " << problem << "\n", 2;

            paintRequests.add (args[++i]);
        }
        else if (a == "--wait" && hasValue)
        {
            const auto ms = parseMilliseconds (args[++i]);

            if (!ms.has_value())
                return refuseValue (a, args[i], "a whole number of milliseconds from 0 to " + juce::String (maxWaitMs));

            waitMs = *ms;
        }
        else if (a == "--help" || a == "-h")
            return printUsage (std::cout), 0;
        else if (fileName.isEmpty() && !a.startsWith ("-"))
            fileName = a;
        else
            return std::cerr << "zidi-run: unknown option or missing value: " << a << "\n", printUsage (std::cerr), 2;
    }

    if (fileName.isEmpty())
        return printUsage (std::cerr), 2;

    if (!callbackArguments.isEmpty() && callbackName.isEmpty())
        return std::cerr << "zidi-run: --arg without --callback: the values would go to no callback\n", 2;

    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (fileName);

    if (!file.existsAsFile())
        return fail ("zidi-run: cannot read " + file.getFullPathName());

    const auto presetRoot = file.getParentDirectory().getChildFile (presetFolder);

    if (presetFolder.isNotEmpty() && !presetRoot.isDirectory())
        return std::cerr << "zidi-run: --user-presets: there is no folder " << presetRoot.getFullPathName() << "\n", 2;

    juce::String code;
    if (const auto r = Parser::readIncludeFile (file, code); r.failed())
        return fail ("zidi-run: " + r.getErrorMessage());

    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    vezu::ScriptedMarkdownAction::registerFactory();
    vezu::ScriptUserInteraction::setDesktop (std::make_unique<TerminalDesktop> (answer));

    std::unique_ptr<vezu::MainController> mainController;
    std::unique_ptr<RunnerProcessor> runner;
    vezu::JavascriptProcessor* processor = nullptr;
    if (useProject)
    {
        auto fp = vezu::createFrontendProcessor (vezu::EmbeddedResourceTable::getProductTable());
        processor = findInterfaceProcessor (*fp);
        mainController = std::move (fp);

        if (processor == nullptr)
            return fail ("zidi-run: the embedded project has no \"Interface\" script processor");
    }
    else
    {
        // Dialog types and ids, as the plug-in installs them (the project run gets them there).
        vezu::multipage::installScriptDialogSupport();
        auto headless = std::make_unique<HeadlessMainController>();
        runner = std::make_unique<RunnerProcessor> (headless.get());
        headless->script = runner.get();
        mainController = std::move (headless);
        processor = runner.get();
    }

    auto& mc = *mainController;
    int numFailedAssertions = 0;
    printConsoleMessages (mc, numFailedAssertions);

    // Without a module tree to restore, the runner stands at once: calls go out under --wait.
    if (!useProject)
        mc.getJavascriptThreadPool().getGlobalServer().setInitialised();

    if (presetFolder.isNotEmpty())
        mc.getUserPresetHandler().setUserPresetFolder (presetRoot);

    processor->rebuildEngine();
    auto& engine = *processor->getScriptEngine();

    if (useProject && engine.getRootObject()->getSpecialData().getApiClass ("Engine") == nullptr)
        engine.registerApiClass (new vezu::ScriptingApi::Engine (processor));

    if (useProject && engine.getRootObject()->getSpecialData().getApiClass ("Colours") == nullptr)
        engine.registerApiClass (new vezu::ScriptingApi::Colours());

    if (useProject && engine.getRootObject()->getSpecialData().getApiClass ("FileSystem") == nullptr)
        engine.registerApiClass (new vezu::ScriptingApi::FileSystem (processor));

    // Under --project the interface's own callbacks (onNoteOn, onTimer, onControl, ...) run as
    // they are; any other name calls the function the script defines under it.
    auto callbackIndex = -1;

    if (callbackName.isNotEmpty())
    {
        const auto& callbacks = engine.getRootObject()->getSpecialData().callbacks;

        for (int i = 0; i < callbacks.size(); ++i)
            if (callbacks[i]->getName().toString() == callbackName)
                callbackIndex = i;
    }

    engine.setKeepConsoleCalls (true);
    engine.setMaximumExecutionTime (Engine::getCompileTimeLimit (compileTimeout));
    engine.setCallbackTimeLimit (callbackTimeout);
    engine.getRootObject()->includeContext = new FolderIncludes (file, includeAnywhere);
    engine.getRootObject()->getSpecialData().includedFiles.add (new Engine::RootObject::IncludeRecord (file));
    const ReferenceCutter cutter (engine);

    CallbackErrors callbackErrors (*processor);

    // Reports and deferred work (delayed saves, answers, addresses, timers) come through the
    // message loop; an error in a callback ends it.
    const auto queueTimeoutMs = (int) (callbackTimeout * 1000.0) + 1000;

    auto finish = [&mc, &callbackErrors, &numFailedAssertions, processor, waitMs, queueTimeoutMs] (int exitCode)
    {
        // What the script queued for the scripting thread (a preset load's post-load callback, a
        // repaint) runs before the run ends, also without --wait: every run the same.
        if (exitCode == 0 && !waitForQueuedJobs (mc, *processor, queueTimeoutMs))
        {
            std::cerr << "zidi-run: the scripting thread did not finish the queued callbacks" << std::endl;
            exitCode = 1;
        }

        mc.getConsoleHandler().drainMessages();
        callbackErrors.flush();

        bool cut = false;

        if (waitMs > 0 && exitCode == 0 && !callbackErrors.any())
        {
            {
                WaitDeadline deadline (mc, *processor, waitMs);
                const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) waitMs;

                // One message at a time, so that nothing runs after the first error.
                while (juce::Time::getMillisecondCounter() < end && !callbackErrors.any() && !deadline.endedACallback())
                {
                    juce::MessageManager::getInstance()->runDispatchLoopUntil (0);
                    callbackErrors.flush();
                }

                deadline.stopThread (1000);
                cut = deadline.endedACallback();
            }

            if (cut)
                std::cerr << "zidi-run: the --wait time (" << waitMs << " ms) ended a callback still running"
                          << std::endl;
        }

        // A background task still working is cut off at the end as a callback is: given the
        // same grace, then the run fails saying so.
        if (exitCode == 0 && !cut && !callbackErrors.any())
        {
            if (const auto running = waitForBackgroundTasks (*processor, endGraceMs); !running.isEmpty())
            {
                const auto tasks = (running.size() == 1 ? "the background task " : "the background tasks ") +
                                   running.joinIntoString (", ");

                if (waitMs > 0)
                    std::cerr << "zidi-run: the --wait time (" << waitMs << " ms) ended " << tasks << " still running"
                              << std::endl;
                else
                    std::cerr << "zidi-run: the run ended " << tasks << " still running (give it time with --wait)"
                              << std::endl;

                exitCode = 1;
            }
            else if (!waitForQueuedJobs (mc, *processor, queueTimeoutMs))
            {
                // What the tasks queued at their end (their finish callbacks).
                std::cerr << "zidi-run: the scripting thread did not finish the queued callbacks" << std::endl;
                exitCode = 1;
            }
        }

        mc.getConsoleHandler().drainMessages();
        callbackErrors.flush();

        if (numFailedAssertions > 0)
            std::cerr << "zidi-run: " << numFailedAssertions
                      << (numFailedAssertions == 1 ? " assertion failed" : " assertions failed") << std::endl;

        return exitCode == 0 && (callbackErrors.any() || cut || numFailedAssertions > 0) ? 1 : exitCode;
    };

    engine.isCompiling = true;
    const auto compiled = engine.execute (code, true);
    engine.isCompiling = false;

    // onInit has ended: from now on the content makes no components, changed() runs the
    // control callback and panels paint. The project's interface ends it as the plug-in does.
    if (auto* withContent = dynamic_cast<vezu::ProcessorWithScriptingContent*> (processor))
        withContent->getContent()->endInitialization();

    if (compiled.failed())
        return finish (fail (engine.getLastErrorText()));

    // A failing broadcaster listener does not stop onInit (its error goes to the processor, not
    // the script): it is written now that onInit has ended, and the run ends here.
    mc.getConsoleHandler().drainMessages();
    callbackErrors.flush();

    if (callbackErrors.any())
        return finish (0);

    if (callbackName.isNotEmpty())
    {
        const auto c = callbackIndex >= 0 ? engine.getRootObject()->getSpecialData().callbacks[callbackIndex] : nullptr;

        const auto function = findCallbackFunction (engine, callbackName);
        auto* f = Engine::RootObject::FunctionObject::fromVar (function);
        auto* inlineFunction = dynamic_cast<Engine::RootObject::InlineFunction::Object*> (function.getObject());

        if ((c == nullptr || c->getBody() == nullptr) && f == nullptr && inlineFunction == nullptr)
            return finish (fail ("zidi-run: " + file.getFileName() + " defines no callback " + callbackName +
                                 " (a function or inline function " + callbackName +
                                 "() of the script, its namespaces or its includes)"));

        // An interface callback has the parameters the interface gives it.
        const auto numParameters = c != nullptr                ? c->getNumArgs()
                                   : inlineFunction != nullptr ? inlineFunction->getNumParameters()
                                                               : f->parameters.size();
        constexpr auto maxParameters = Engine::RootObject::Callback::maxParameters;

        if (c == nullptr && numParameters > maxParameters)
            return finish (fail ("zidi-run: " + callbackName + " has " + juce::String (numParameters) +
                                 " parameters: a callback takes at most " + juce::String (maxParameters)));

        if (callbackArguments.size() > numParameters)
            std::cerr << "zidi-run: " << callbackName << " takes " << numParameters
                      << (numParameters == 1 ? " parameter" : " parameters") << ": "
                      << (callbackArguments.size() - numParameters) << " --arg value(s) not passed" << std::endl;

        while (callbackArguments.size() > numParameters)
            callbackArguments.removeLast();

        auto result = juce::Result::ok();

        // The runner has no scripting thread: the callback runs on this one in its place, so a
        // component's changed() runs its control callback at once, as it would there.
        // Under the scripting thread's lock: a job the callback queues (a repaint) runs after it.
        const juce::ScopedLock scriptLock (mc.getJavascriptThreadPool().getScriptLock());
        auto& killState = mc.getKillStateHandler();
        killState.setScriptingThreadId (juce::Thread::getCurrentThreadId());

        if (c != nullptr)
        {
            for (int i = 0; i < callbackArguments.size(); ++i)
                engine.setCallbackParameter (callbackIndex, i, callbackArguments[i]);

            engine.executeCallback (callbackIndex, &result);
        }
        else
        {
            // The arguments keep a reference to "this": it must outlive the call.
            const juce::var noThis;
            const juce::var::NativeFunctionArgs call (noThis, callbackArguments.getRawDataPointer(),
                                                      callbackArguments.size());
            engine.callExternalFunction (function, call, &result);

            // Named as the engine names a callback's errors.
            if (result.failed() && result.getErrorMessage().startsWith ("Line "))
                result = juce::Result::fail (callbackName + "() - " + result.getErrorMessage());
        }

        killState.setScriptingThreadId (mc.getJavascriptThreadPool().getThreadId());

        if (result.failed())
            return finish (fail (result.getErrorMessage()));
    }

    // A paint the script queued runs first: --paint then records the routine once more on its
    // own, never at the same time.
    if (!paintRequests.isEmpty() && !waitForQueuedJobs (mc, *processor, queueTimeoutMs))
        return finish (fail ("zidi-run: --paint: the scripting thread did not finish the queued callbacks"));

    for (const auto& request : paintRequests)
        if (const auto error = paintPanel (*processor, request); error.isNotEmpty())
            return finish (fail (error));

    return finish (0);
}
