/*
 * Holds what the dialogs of one description share: global state, assets, the job queue with its
 * thread, the log, host callbacks and the script engine. Jobs run one after another on the thread,
 * while the dialogs are told of them on the message thread, so calls from elsewhere are posted
 * with a weak reference to the state. jobLock guards the job lists and the flag that says whether
 * the loop has ended; the log has a lock and a queue of its own. The rest writes dialogs as one
 * compressed bundle, reads a description back, and expands "$name" references in texts.
 */
#include "dialogs/multipage/State.h"

#include "dialogs/multipage/DefaultStyleSheet.h"
#include "dialogs/multipage/DialogFormat.h"
#include "dialogs/multipage/Dom.h"
#include "pools/compression/ZCompressor.h"
#include "runtime/text/JSONReader.h"

namespace vezu::multipage
{

namespace
{
bool onMessageThread()
{
    return juce::MessageManager::existsAndIsCurrentThread();
}

// The time a job gets to notice threadShouldExit(). After it stopThread() ends the thread by
// force, so a long job has to check more often than this.
constexpr int stopTimeoutMs = 1000;
} // namespace

// Job --------------------------------------------------------------------------------------------

void State::Job::setMessage (const juce::String& text)
{
    // A job that does not report progress drops the text altogether: getMessage() keeps the old
    // one and nothing is logged.
    if (!reportsProgress.load())
        return;

    {
        // Held for the assignment alone. The calls below reach other code, which may ask for the
        // message, and a SpinLock taken twice by one thread never opens.
        const juce::SpinLock::ScopedLockType sl (messageLock);
        message = text;
    }

    state.logMessageAsync (MessageType::Progress, text);
    state.forEachDialog ([] (Client& c) { c.jobProgressChanged(); });
}

juce::String State::Job::getMessage() const
{
    const juce::SpinLock::ScopedLockType sl (messageLock);
    return message;
}

// Runs the work and returns its error text, where an empty text means success. A job may fail by
// returning a failed Result or by throwing one; the thrown one is logged here as well. In both
// cases the dialogs get a last progress call.
juce::String State::Job::runJob()
{
    try
    {
        const auto r = run();
        state.forEachDialog ([] (Client& c) { c.jobProgressChanged(); });
        return r.getErrorMessage();
    }
    catch (const juce::Result& r)
    {
        state.logMessage (MessageType::Progress, "ERROR: " + r.getErrorMessage());
        state.forEachDialog ([] (Client& c) { c.jobProgressChanged(); });
        return r.getErrorMessage();
    }
}

bool State::Job::matches (const juce::var& otherInfo) const
{
    // Elements without id never share a job: only the same description finds its own again.
    // Sharing one would leave the second task's work undone: a job runs one work once.
    if (info[DialogPropertyIds::ID].toString().isEmpty())
        return info.getDynamicObject() != nullptr && info.getDynamicObject() == otherInfo.getDynamicObject();

    // With an id the descriptions themselves may differ, so a description that was built anew
    // still finds the job of the old one.
    return info[DialogPropertyIds::ID] == otherInfo[DialogPropertyIds::ID];
}

// State ------------------------------------------------------------------------------------------

State::State (const juce::var& description, const juce::File& root) : juce::Thread ("Tasks"), rootDirectory (root)
{
    reset (description);
}

// The thread has to be stopped before anything it uses goes away. Clearing the weak references
// then turns the messages still on their way into no-ops.
State::~State()
{
    cancelAndClear();
    logDrain.cancelPendingUpdate();
    masterReference.clear();
    eventLogger.removeAllListeners();
}

// Puts a new description in place of the old one; the constructor uses it too. The old dialogs are
// finished with the old global state before that is replaced, and the assets are read after
// everything that could use the earlier ones has stopped.
void State::reset (const juce::var& description)
{
    // Comes first because a running job could still add log entries after the queue below has been
    // emptied.
    stopThread (stopTimeoutMs);

    logQueue.callForEachElement ({});

    {
        const juce::SpinLock::ScopedLockType sl (unheardLock);
        unheard.reset();
    }

    eventLogger.sendMessage (juce::sendNotificationSync, MessageType::Clear, juce::String());

    cancelAndClear();

    globalState = DialogDescription::getGlobalState (description);

    assets.clear();

    const auto assetList = DialogDescription::getAssets (description);

    // An entry that gives no asset is left out, so the list can be shorter than the description's.
    for (const auto& a : *assetList.getArray())
        if (auto asset = Asset::fromJSON (a, rootDirectory))
            assets.add (asset);

    currentPageIndex = 0;
}

void State::stopJobs()
{
    // Must happen without jobLock. run() takes that lock between jobs, so waiting for the thread
    // while holding it would block both until the timeout.
    stopThread (stopTimeoutMs);

    const juce::ScopedLock sl (jobLock);
    currentJob = nullptr;
    jobs.clear();
    finishedJobs.clear();
    // Makes the next addJob() start the thread again; without it the job would wait in a list that
    // no loop reads.
    loopEnded = true;
}

// Ends the session in an order that lets everyone hear of it: jobs first, then the host's
// "onFinish" with false and the global state, then the dialogs. The functions and the dialog list
// are cleared after their last use. Without an "onFinish" function the call is just logged.
void State::cancelAndClear()
{
    stopJobs();

    juce::Array<juce::var> args{ false, globalState };
    callNativeFunction ("onFinish", juce::var::NativeFunctionArgs (juce::var(), args.begin(), args.size()));

    forEachDialog ([] (Client& c) { c.cancelled(); });

    nativeFunctions.clear();
    dialogs.clear();
    keptTemporaryFiles.clear();
}

// Immediate on the message thread. From other threads the function runs later, so it has to own
// its captures, and the caller cannot rely on the dialogs having been told on return. Dialogs that
// no longer exist are skipped.
void State::forEachDialog (std::function<void (Client&)> f)
{
    // The list is changed on the message thread only; other threads post their calls.
    if (onMessageThread())
    {
        for (auto& c : dialogs)
            if (auto* client = c.get())
                f (*client);

        return;
    }

    juce::WeakReference<State> weakThis (this);

    juce::MessageManager::callAsync (
        [weakThis, f = std::move (f)]
        {
            if (auto* s = weakThis.get())
                for (auto& c : s->dialogs)
                    if (auto* client = c.get())
                        f (*client);
        });
}

// Queues a job once: null, a job that has finished and one already in the list add nothing.
void State::addJob (Job::Ptr job, bool addFirst)
{
    if (job == nullptr)
        return;

    bool mustStart = false;

    {
        const juce::ScopedLock sl (jobLock);

        if (finishedJobs.contains (job.get()))
            return;

        if (!jobs.contains (job.get()))
        {
            if (addFirst)
                jobs.insert (0, job.get());
            else
                jobs.add (job.get());
        }

        // A loop that already took its last look at the list would drop the job.
        mustStart = loopEnded;
        loopEnded = false;
    }

    if (mustStart)
    {
        // Outside the lock, since the dialogs may ask for job data from another thread.
        forEachDialog ([] (Client& c) { c.jobsStarted(); });
        // The old loop sets its flag shortly before its thread really ends, and startThread() does
        // nothing while that thread is alive. The wait closes this gap.
        waitForThreadToExit (stopTimeoutMs);
        // One step above normal on the old 0..10 scale (6): the nearest level above normal.
        // A running thread keeps its priority: JUCE changes it only from the thread itself.
        startThread (juce::Thread::Priority::high);
    }
}

// Looks among the queued jobs first, then among the finished ones, and returns the first match.
// The counted pointer keeps the job alive after the lock is released, even if the lists are
// cleared.
State::Job::Ptr State::getJob (const juce::var& info) const
{
    const juce::ScopedLock sl (jobLock);

    for (auto* list : { &jobs, &finishedJobs })
        for (auto* j : *list)
            if (j->matches (info))
                return j;

    return nullptr;
}

State::Job::Ptr State::getCurrentJob() const
{
    const juce::ScopedLock sl (jobLock);
    return currentJob;
}

// Counts the list as it stands. Jobs stay in it after they have run until run() clears it, so with
// three queued and the second one running the result is 3.
int State::getNumPendingJobs() const
{
    const juce::ScopedLock sl (jobLock);
    return jobs.size();
}

int State::getNumFinishedJobs() const
{
    const juce::ScopedLock sl (jobLock);
    return finishedJobs.size();
}

bool State::isFinished (const Job* job) const
{
    const juce::ScopedLock sl (jobLock);
    return finishedJobs.contains (job);
}

// Walks the list by index and looks at its size anew in each round, so jobs added meanwhile are
// still reached. The first error ends the run: if B of A, B and C fails, A stays finished, C is
// dropped, and the dialogs hear of the end with navigation switched off.
void State::run()
{
    for (int i = 0;; ++i)
    {
        Job::Ptr job;
        bool alreadyFinished = false;

        {
            const juce::ScopedLock sl (jobLock);

            // The end is decided under the lock an adder takes: a job added after it starts the
            // thread again, where one added before the list was cleared would be dropped.
            if (i >= jobs.size())
            {
                jobs.clear();
                loopEnded = true;
                break;
            }

            job = jobs[i];
            currentJob = job;
            alreadyFinished = finishedJobs.contains (job.get());
        }

        juce::String error;

        if (!alreadyFinished)
        {
            // Runs without the lock, so that other threads can add jobs and ask for their status
            // while the work goes on.
            error = job->runJob();

            // A stopped run leaves without recording the job or telling the dialogs of an end; the
            // code that stopped it clears the lists.
            if (threadShouldExit())
            {
                const juce::ScopedLock sl (jobLock);
                loopEnded = true;
                return;
            }
        }

        {
            const juce::ScopedLock sl (jobLock);

            // A failed job is not recorded as finished, so addJob() accepts it again for another
            // try.
            if (error.isEmpty() && !finishedJobs.contains (job.get()))
                finishedJobs.add (job.get());

            currentJob = nullptr;

            if (error.isNotEmpty())
            {
                navigateOnFinish = false;
                jobs.clear();
                loopEnded = true;
            }
        }

        if (error.isNotEmpty())
            break;
    }

    // Posted because the dialogs are handled on the message thread; the state may be deleted
    // before the message arrives.
    juce::WeakReference<State> weakThis (this);

    juce::MessageManager::callAsync (
        [weakThis]
        {
            if (auto* s = weakThis.get())
                s->onJobsFinished();
        });
}

void State::onJobsFinished()
{
    // The exchange uses the request up: one request to navigate moves the dialogs once, and a
    // later run without a new request does not.
    const bool navigate = navigateOnFinish.exchange (false);
    forEachDialog ([navigate] (Client& c) { c.jobsFinished (navigate); });
}

// Log --------------------------------------------------------------------------------------------

void State::logMessage (MessageType type, const juce::String& text)
{
    if (onMessageThread())
    {
        flushLog(); // what other threads queued came first
        eventLogger.sendMessage (juce::sendNotificationSync, type, text);
        return;
    }

    logMessageAsync (type, text);
}

// Can be called from any thread and does not wait for the listeners. When the queue is full the
// message is dropped and counted, so a job is not held up by a slow console.
void State::logMessageAsync (MessageType type, const juce::String& text)
{
    {
        // Unheard messages are not queued: the last one is kept, as the broadcaster keeps it
        // for a console opened later.
        const juce::SpinLock::ScopedLockType sl (unheardLock);

        if (eventLogger.getNumListeners() == 0)
            unheard = LogEntry (type, text);
        else
        {
            unheard.reset();

            if (!logQueue.tryPush ({ type, text }))
                numDroppedLog.fetch_add (1);
        }
    }

    logDrain.triggerAsyncUpdate();
}

// Delivers the queued messages in their order. The unheard one goes to the broadcaster without a
// notification, so it becomes the last value without any listener being called.
void State::flushLog()
{
    jassert (onMessageThread());

    logQueue.callForEachElement (
        [this] (LogEntry& e)
        {
            eventLogger.sendMessage (juce::sendNotificationSync, std::get<0> (e), std::get<1> (e));
            return MultithreadedQueueHelpers::ReturnStatus::Continue;
        });

    std::optional<LogEntry> last;

    {
        const juce::SpinLock::ScopedLockType sl (unheardLock);
        // Taken out under the lock and sent after it, because a listener that logs from within the
        // call would need the same lock again.
        last.swap (unheard);
    }

    if (last.has_value())
        eventLogger.sendMessage (juce::dontSendNotification, std::get<0> (*last), std::get<1> (*last));
}

void State::addFileLogger (const juce::File& file)
{
    // One file for the life of the state: the first call decides, and later ones do nothing.
    if (logFile != juce::File())
        return;

    logFile = file;

    eventLogger.sendMessage (juce::sendNotificationSync, MessageType::Navigation,
                             "Added file logger " + file.getFullPathName());

    logFile.replaceWithText ("Logfile " + juce::Time::getCurrentTime().toISO8601 (true) + "\n\n", false, false, "\n");

    eventLogger.addListener (this,
                             [] (State& s, MessageType, juce::String text)
                             {
                                 // JUCE opens an existing file at its end, so each message is
                                 // appended. Opening and flushing per message puts every line on
                                 // disk before the next step, which helps when the program ends
                                 // unexpectedly.
                                 juce::FileOutputStream out (s.logFile, 16384);

                                 if (out.openedOk())
                                 {
                                     out << text << "\n";
                                     out.flush();
                                 }
                             });
}

// Host callbacks ---------------------------------------------------------------------------------

void State::setNativeFunction (const juce::String& name, NativeFunction f)
{
    // An empty function removes the entry, so that hasNativeFunction() and the logging in
    // callNativeFunction() treat the name as unknown again.
    if (f)
        nativeFunctions[name] = std::move (f);
    else
        nativeFunctions.erase (name);
}

bool State::hasNativeFunction (const juce::String& name) const
{
    return nativeFunctions.count (name) != 0;
}

// Returns whether a function of the name was there; if not, the result stays untouched and the
// call is logged. With false and an empty object as arguments the log reads "Firing custom
// callback: onFinish - args: false, {}".
bool State::callNativeFunction (const juce::String& name, const juce::var::NativeFunctionArgs& args, juce::var* result)
{
    if (auto it = nativeFunctions.find (name); it != nativeFunctions.end())
    {
        auto r = it->second (args);

        if (result != nullptr)
            *result = std::move (r);

        return true;
    }

    juce::StringArray texts;

    for (int i = 0; i < args.numArguments; ++i)
        texts.add (juce::JSON::toString (args.arguments[i], true, 15));

    logMessage (MessageType::Action, "Firing custom callback: " + name + " - args: " + texts.joinIntoString (", "));
    return false;
}

// Builds the engine when a script first needs it. The lock keeps two threads from building one
// each; it is re-entrant, so a listener of the log message below may ask for the engine on the
// same thread.
juce::JavascriptEngine& State::getJavascriptEngine()
{
    const juce::ScopedLock sl (engineLock);

    if (javascriptEngine == nullptr)
    {
        logMessage (MessageType::Script, "Prepare Javascript execution...");
        javascriptEngine = std::make_unique<juce::JavascriptEngine>();
        javascriptEngine->registerNativeObject ("Console", new LogFunction (*this));
        javascriptEngine->registerNativeObject ("document", new Dom (*this));
        // The object itself is shared, not copied: what a script writes to "state" is in the
        // global state at once, and the other way round.
        javascriptEngine->registerNativeObject ("state", globalState.getDynamicObject());
    }

    return *javascriptEngine;
}

// Event listeners --------------------------------------------------------------------------------

void State::setCurrentEventGroup (const juce::String& group)
{
    currentEventGroup = group;
    eventListeners[group].clear();
}

void State::addEventListener (const juce::String& eventName, const juce::var& callback)
{
    // Duplicates are looked for in the current group alone; the same pair may stand in another
    // group too.
    auto& list = eventListeners[currentEventGroup];

    for (const auto& [n, c] : list)
        if (n == eventName && c == callback)
            return;

    list.emplace_back (eventName, callback);
}

void State::removeEventListener (const juce::String& eventName, const juce::var& callback)
{
    // Searches all groups, not just the current one, and from the back, so that an erase does not
    // move entries still to be tested.
    for (auto& [group, list] : eventListeners)
        for (int i = (int) list.size(); --i >= 0;)
            if (list[(size_t) i].first == eventName && list[(size_t) i].second == callback)
                list.erase (list.begin() + i);
}

int State::getNumEventListeners (const juce::String& group) const
{
    // find() instead of the index operator, which would create an empty group just by asking and
    // does not compile in a const method.
    const auto it = eventListeners.find (group);
    return it != eventListeners.end() ? (int) it->second.size() : 0;
}

// Assets -----------------------------------------------------------------------------------------

namespace
{
// "${id}" without its first two and its last character.
juce::String idOfReference (const juce::String& reference)
{
    // "${logo}" has 7 characters, so substring (2, 6) gives "logo". The marks are not checked:
    // callers that need a real reference test for "${" first.
    return reference.substring (2, reference.length() - 1);
}

namespace BundleMarker
{
// These values are part of the file format. The writer and the reader below share them, and
// changing one makes bundles written earlier unreadable.
constexpr int headerStart = 9133, headerEnd = 9134;
constexpr int description = 9124, descriptionEnd = 9125;
constexpr int assetsStart = 9126, assetStart = 9127, jsonEnd = 9128, data = 9130, assetEnd = 9131, assetsEnd = 9132;
} // namespace BundleMarker

using Compressor = zstd::ZCompressor<zstd::NoDictionaryProvider<void>>;
} // namespace

// Ignores the asset's type, and the first one with the id wins. A source that does not start with
// "${" is no reference and gives null.
Asset::Ptr State::findAssetFromSource (const juce::var& description) const
{
    const auto source = description[DialogPropertyIds::Source].toString().trim();

    if (!source.startsWith ("${"))
        return nullptr;

    const auto id = idOfReference (source);

    for (auto* a : assets)
        if (a->id == id)
            return a;

    return nullptr;
}

juce::var State::getAssetListAsJSON() const
{
    juce::Array<juce::var> list;

    for (auto* a : assets)
        list.add (a->toJSON (rootDirectory));

    return juce::var (list);
}

juce::Image State::loadImage (const juce::String& reference) const
{
    if (reference.isEmpty() || reference == "None")
        return {};

    const auto id = idOfReference (reference);

    // Only an image asset answers: an earlier asset of another kind with the same id would
    // hide the picture behind a null image.
    for (auto* a : assets)
        if (a->type == Asset::Image && a->id == id)
            return a->toImage();

    return {};
}

// A text or style sheet asset can be named by its id or by the end of its file name. A reference
// that matches none is returned as it is, so a plain text in place of a reference comes through
// unchanged.
juce::String State::loadText (const juce::String& reference, bool reloadFromDisk) const
{
    if (reference.isEmpty() || reference == "None")
        return {};

    const auto id = idOfReference (reference);

    for (auto* a : assets)
        if ((a->type == Asset::Text || a->type == Asset::CSS) && (a->id == id || a->filename.endsWith (reference)))
            return a->toText (reloadFromDisk);

    return reference;
}

juce::Font State::loadFont (const juce::String& reference) const
{
    if (reference.startsWith ("${"))
    {
        const auto id = idOfReference (reference);

        // Only a font asset answers: an earlier asset of another kind with the same id would
        // hide the font behind the default one.
        for (auto* a : assets)
            if (a->type == Asset::Font && a->id == id)
                return a->toFont();
    }

    return juce::Font (13.0f);
}

// Tries an asset first, then the names of the built-in style sheets. A "${" reference without its
// asset goes on to the names as well, and what matches neither gives an empty collection.
simple_css::StyleSheet::Collection State::loadStyleSheet (const juce::String& reference,
                                                          const juce::String& extraCode) const
{
    if (reference.startsWith ("${"))
    {
        const auto id = idOfReference (reference);

        for (auto* a : assets)
            if (a->id == id)
                return a->toStyleSheet (extraCode);
    }

    const auto index = getDefaultStyleSheetNames().indexOf (reference);

    if (index >= 0)
        return getDefaultStyleSheet (index, extraCode);

    return {};
}

// One entry per line in the form the load functions accept. With a single image "logo" the image
// list is "None" and "${logo}"; loadImage() and loadText() answer "None" with an empty result.
juce::String State::getAssetReferenceList (Asset::Type t) const
{
    juce::String s ("None\n");

    for (auto* a : assets)
        if (a->type == t)
            s << "${" << a->id << "}\n";

    return s;
}

// Exports the first dialog that has a description to give. Both overloads return an error text,
// where empty means success.
juce::String State::exportAsMonolith (juce::OutputStream& output) const
{
    for (const auto& c : dialogs)
        if (c != nullptr)
            if (const auto description = c->exportAsJSON(); description.getDynamicObject() != nullptr)
                return exportAsMonolith (output, description);

    return "No dialog is shown";
}

// Writes a header, the compressed description and one record per asset. Each block has its byte
// count in front, so a reader knows how much to take or skip. The order and the integer widths are
// what readDescriptionFromMonolith() relies on.
juce::String State::exportAsMonolith (juce::OutputStream& output, const juce::var& description) const
{
    // A shallow copy: the caller's description keeps its state and asset list.
    juce::var d (description.getDynamicObject() != nullptr ? description.getDynamicObject()->clone().get()
                                                           : new juce::DynamicObject());
    d.getDynamicObject()->removeProperty (DialogPropertyIds::GlobalState);
    d.getDynamicObject()->removeProperty (DialogPropertyIds::Assets);

    Compressor compressor;
    juce::MemoryBlock packedDescription;

    // Compressed before the first byte is written, so a failure here leaves the output untouched.
    if (auto r = compressor.compress (juce::JSON::toString (d, false, 15), packedDescription); r.failed())
        return "Error writing the description: " + r.getErrorMessage();

    for (auto v : { BundleMarker::headerStart, 1, 0, 0, BundleMarker::headerEnd, BundleMarker::description })
        output.writeInt (v);

    output.writeInt64 ((juce::int64) packedDescription.getSize());
    output.write (packedDescription.getData(), packedDescription.getSize());
    output.writeInt (BundleMarker::descriptionEnd);
    output.writeInt (BundleMarker::assetsStart);

    for (auto* a : assets)
    {
        // Assets that do not belong to this system are left out of the bundle without an error.
        if (!a->isAvailableOnThisSystem())
            continue;

        // toJSON() may include a full path. The file name is removed and set again just for real
        // files, so an asset that stands for a folder goes out without one.
        auto json = a->toJSON (rootDirectory);
        json.getDynamicObject()->removeProperty (DialogPropertyIds::Filename);

        if (a->filename.isNotEmpty() &&
            !(juce::File::isAbsolutePath (a->filename) && juce::File (a->filename).isDirectory()))
            // The name after the last separator of either kind: with the backslash alone a path
            // written with "/" would go into the bundle whole, with the folders of this machine.
            json.getDynamicObject()->setProperty (
                DialogPropertyIds::Filename,
                a->filename.fromLastOccurrenceOf ("\\", false, false).fromLastOccurrenceOf ("/", false, false));

        juce::MemoryBlock packedJson, packedData;

        // Both parts are ready before the record starts, so a compression error cannot leave half
        // an asset behind; records already written do stay in the stream.
        if (compressor.compress (juce::JSON::toString (json, false, 15), packedJson).failed() ||
            compressor.compressMemoryBlockToBlock (a->data, packedData).failed())
            return "Error writing asset " + a->id;

        output.writeInt (BundleMarker::assetStart);
        output.writeInt64 ((juce::int64) packedJson.getSize());
        output.write (packedJson.getData(), packedJson.getSize());
        output.writeInt (BundleMarker::jsonEnd);
        output.writeInt (BundleMarker::data);
        output.writeInt64 ((juce::int64) packedData.getSize());
        output.write (packedData.getData(), packedData.getSize());
        output.writeInt (BundleMarker::assetEnd);
    }

    output.writeInt (BundleMarker::assetsEnd);
    output.flush();
    return {};
}

// Expects the stream at the description marker, past the five header integers (20 bytes), and
// leaves it just after the packed data. Everything that goes wrong beyond the marker is thrown as
// an error text.
juce::var State::readDescriptionFromMonolith (juce::InputStream& input)
{
    // No description block: undefined, which a caller can tell from a void value.
    if (input.readInt() != BundleMarker::description)
        return juce::var::undefined();

    const auto size = input.readInt64();
    // Negative when the stream cannot tell its length. The cap alone then limits the size, and the
    // short read is caught below.
    const auto remaining = input.getNumBytesRemaining();

    // The size comes from the file: never trust it past the stream's end or the cap.
    if (size < 0 || size > maxDescriptionBytes || (remaining >= 0 && size > remaining))
        throw juce::String ("Invalid description size " + juce::String (size));

    juce::MemoryBlock packed;

    if (input.readIntoMemoryBlock (packed, (ssize_t) size) != (size_t) size)
        throw juce::String ("Failed to read " + juce::String (size) + " bytes");

    juce::String text;

    if (auto r = Compressor().expand (packed, text); r.failed())
        throw r.getErrorMessage();

    juce::var result;
    JSONLimits limits;
    // The cap on the packed bytes says nothing about the text they expand to, so the parser gets
    // the same limit for that.
    limits.maxBytes = (size_t) maxDescriptionBytes;

    if (auto outcome = JSONReader::parse (text, result, limits); outcome.failed())
        throw outcome.message;

    return result;
}

// "$" expansion ----------------------------------------------------------------------------------

namespace
{
// Three limits because each stops a different growth. Depth ends long chains, and length ends
// values that multiply text. The count ends values that double at every level but produce no text:
// with "$b$b" in a, "$c$c" in b and so on, 32 levels would mean billions of lookups.
constexpr int maxExpansionDepth = 32;
constexpr int maxExpandedLength = 1 << 20;
constexpr int maxExpansions = 1 << 16; // references whose values are looked up, in all

bool isNameCharacter (juce::juce_wchar c)
{
    return juce::CharacterFunctions::isLetterOrDigit (c) || c == '_';
}

// The running state of one expansion, shared by all levels of the recursion so that the limits
// hold for the whole result. The list holds the names being expanded at the moment, from the
// outermost to the innermost.
struct Expansion
{
    juce::MemoryOutputStream result; // a juce::String would reallocate on every append
    int length = 0;
    int numExpansions = 0;
    juce::Array<juce::String> expanding;

    void append (juce::juce_wchar c)
    {
        result.appendUTF8Char (c);
        ++length;
    }
};

// Appends the text with its references replaced, and expands the values in turn. With name =
// "Ann", "Hi $name!" copies "Hi ", reads the name up to "!", appends "Ann" and leaves the "!" to
// the last step. The pointer moves by characters, not bytes, in step with the index.
void expandInto (Expansion& e, const juce::String& text, const juce::var& values)
{
    if (!text.containsChar ('$'))
    {
        e.result << text;
        e.length += text.length();
        return;
    }

    const auto numChars = text.length();
    auto p = text.getCharPointer();
    int index = 0;

    // Stops before the last character, since a "$" there has no name after it and is kept: "5$"
    // stays "5$". A "$" further in without a name is dropped, so "a$ b" becomes "a b".
    while (index < numChars - 1)
    {
        const auto c = *p;

        if (c != '$')
        {
            e.append (c);
            ++p;
            ++index;
            continue;
        }

        ++p;
        ++index;

        const auto nameStart = p;

        while (index < numChars && isNameCharacter (*p))
        {
            ++p;
            ++index;
        }

        const juce::String name (nameStart, p);

        // Each of these drops the reference from the result. A name already being expanded would
        // recurse without end: with a = "x$a", "$a" gives "x". The counter stands last so that
        // just references that get as far as a lookup are counted.
        if (name.isEmpty() || e.expanding.contains (name) || e.expanding.size() >= maxExpansionDepth ||
            e.length >= maxExpandedLength || ++e.numExpansions > maxExpansions)
            continue;

        const auto value = values.getProperty (juce::Identifier (name), juce::var());

        // An unknown name leaves nothing behind, neither its text nor the "$".
        if (value.isVoid() || value.isUndefined())
            continue;

        e.expanding.add (name);
        expandInto (e, value.toString(), values);
        // Taken off again so that a name can be used side by side: "$a $a" expands both, and only
        // a name inside its own value is refused.
        e.expanding.removeLast();
    }

    // Not reached by the index when the text ends in a name, which the loop has then consumed to
    // the end.
    if (index == numChars - 1)
        e.append (*p);
}
} // namespace

juce::String expandStateVariables (const juce::String& text, const juce::var& values)
{
    if (!text.containsChar ('$'))
        return text;

    Expansion e;
    expandInto (e, text, values);
    return e.result.toUTF8();
}

juce::String expandStateVariables (const juce::String& text, const State& state)
{
    return expandStateVariables (text, state.globalState);
}

} // namespace vezu::multipage
