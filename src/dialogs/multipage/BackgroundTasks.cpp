#include "dialogs/multipage/BackgroundTasks.h"

#include "dialogs/multipage/Dialog.h"
#include "dialogs/multipage/FileActions.h"
#include "runtime/text/BoundedFileRead.h"
#include "runtime/text/JSONReader.h"
#include "runtime/threading/PipedProcess.h"
#include "runtime/updaters/SafeLambda.h"
#include "scripting/api/files/ZipUnpacker.h"
#include "ui/css/ComponentSelectors.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <sys/stat.h>
#include <unistd.h>

namespace vezu::multipage::factory
{

using namespace DialogPropertyIds;

namespace
{
template <class T> PageInfo::CreateFunction makeTaskCreator()
{
    return
        [] (Dialog& d, int width, const juce::var& description) -> PageBase* { return new T (d, width, description); };
}

const char* const lostConnectionText =
    "**Lost connection**.  \nPlease ensure that your internet connection is stable and "
    "click the retry button to resume the download process.";

// The living dialogs the state is shown in; with the message thread held. Closed ones are
// skipped, not taken as the end: a dialog shown again on its state (the script dialog makes a
// new one each time) stays behind the closed one, whose jobs would then find no element and
// a coalesced task would run none of its children.
std::vector<Dialog*> dialogsOfState (State& s)
{
    std::vector<Dialog*> result;

    for (auto& c : s.getDialogs())
        if (auto* d = dynamic_cast<Dialog*> (c.get()))
            result.push_back (d);

    return result;
}

// A copy the job thread may read while the message thread edits the element's description.
juce::var copyOfDescription (const juce::var& description)
{
    if (auto* obj = description.getDynamicObject())
        return juce::var (obj->clone().get());

    return description;
}

juce::File absoluteFileFromJob (const BackgroundTask::WaitJob& job, const juce::Identifier& id)
{
    return absoluteFileOrNone (job.getPropertyString (id));
}

// A relative link that climbs no folder up points into its own folder's tree, and so into the
// copy of that tree: it can be copied as the same link.
bool linkStaysInItsFolder (const juce::String& linkText)
{
    return linkText.isNotEmpty() && !juce::File::isAbsolutePath (linkText) && !linkText.startsWithChar ('~') &&
           !juce::StringArray::fromTokens (linkText, "/", {}).contains ("..");
}

// 30 waits of 50 ms with progress, for tasks that have nothing to do. The run stops on the
// thread's exit flag: else closing the dialog would wait it out.
void simulateWork (BackgroundTask::WaitJob& job, const juce::String& message)
{
    job.setMessage (message);

    for (int i = 0; i < 30 && !job.shouldExit(); ++i)
    {
        job.getProgress() = i / 30.0;
        job.waitMs (50);
    }

    job.getProgress() = 1.0;
    job.setMessage ("Done");
}
} // namespace

// WaitJob ----------------------------------------------------------------------------------

bool BackgroundTask::WaitJob::callWithMessageThreadHeld (const std::function<void()>& f)
{
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        f();
        return true;
    }

    // Gives up when the thread is asked to exit, so a stop waiting for this thread never hangs.
    const juce::MessageManagerLock mml (juce::Thread::getCurrentThread());

    if (!mml.lockWasGained())
        return false;

    f();
    return true;
}

BackgroundTask* BackgroundTask::WaitJob::getTask() const
{
    auto dialogs = dialogsOfState (state);

    if (dialogs.empty())
        return nullptr;

    return dynamic_cast<BackgroundTask*> (dialogs.front()->findPageBaseForInfo (info));
}

// This and writeResult hold the message thread: it reads and writes the global state at the
// same time, and without the lock the job thread races with it.
juce::String BackgroundTask::WaitJob::getPropertyString (const juce::Identifier& id) const
{
    const auto text = properties[id].toString();
    juce::String expanded = text;
    callWithMessageThreadHeld ([&] { expanded = expandStateVariables (text, state); });
    return expanded;
}

void BackgroundTask::WaitJob::writeResult (const juce::var& value)
{
    const auto key = properties[ID].toString();

    if (key.isEmpty())
        return;

    callWithMessageThreadHeld (
        [&]
        {
            if (auto* obj = state.globalState.getDynamicObject())
                obj->setProperty (juce::Identifier (key), value);
        });
}

juce::URL BackgroundTask::WaitJob::getURL() const
{
    const auto text = getPropertyString (Source);

    if (text.isEmpty() || !juce::URL::isProbablyAWebsiteURL (text))
        return {};

    return juce::URL (text);
}

juce::Result BackgroundTask::WaitJob::run()
{
    bool skip = false;

    callWithMessageThreadHeld (
        [&]
        {
            properties = copyOfDescription (info);

            auto* task = getTask();

            if (task == nullptr)
                return;

            if (task->getTriggerType() != OnCall && !(bool) task->getValueFromGlobalState (true))
            {
                state.logMessage (MessageType::Action, "skip deactivated background task: " + task->getDescription() +
                                                           " (" + task->getId().toString() + " == false)");
                skip = true;
                return;
            }

            state.logMessage (MessageType::Action, "Background task: " + task->getDescription());
            SafeAsyncCall::callAsync<BackgroundTask> (*task, [] (BackgroundTask& t) { t.showButtons (false, true); });
        });

    if (skip)
        return juce::Result::ok();

    auto result = juce::Result::ok();

    try
    {
        result = workFunction ? workFunction (*this) : juce::Result::ok();
    }
    catch (const juce::Result& r)
    {
        result = r;
    }

    if (result.failed())
        return reportError (result.getErrorMessage());

    getProgress() = 1.0;

    callWithMessageThreadHeld (
        [this]
        {
            for (auto* d : dialogsOfState (state))
            {
                if (auto* task = dynamic_cast<BackgroundTask*> (d->findPageBaseForInfo (info)))
                {
                    task->finished = true;
                    SafeAsyncCall::callAsync<BackgroundTask> (*task,
                                                              [] (BackgroundTask& t) { t.showButtons (false, false); });
                }
            }
        });

    return juce::Result::ok();
}

juce::Result BackgroundTask::WaitJob::reportError (const juce::String& text)
{
    failed = true;
    state.logMessage (MessageType::Progress, "ERROR: " + text);

    const auto description = info;

    // Posted from the message thread as well: the popup opens after the stop handler returns.
    callWithMessageThreadHeld (
        [&]
        {
            for (auto* d : dialogsOfState (state))
            {
                SafeAsyncCall::callAsync<Dialog> (*d,
                                                  [text, description] (Dialog& dialog)
                                                  {
                                                      auto* task = dynamic_cast<BackgroundTask*> (
                                                          dialog.findPageBaseForInfo (description));

                                                      if (task == nullptr)
                                                          return;

                                                      dialog.setCurrentErrorPage (task);

                                                      // The error replaces a popup that is open
                                                      // (the task's help, an earlier error): a
                                                      // second call on an open popup closes it.
                                                      if (task->getModalHelp() != nullptr)
                                                          task->setModalHelp ({});

                                                      task->setModalHelp (text);

                                                      task->showButtons (true, false);
                                                  });
            }
        });

    return juce::Result::fail (text);
}

// BackgroundTask ---------------------------------------------------------------------------

BackgroundTask::BackgroundTask (Dialog& dialog, int width, const juce::var& description)
    : Action (dialog, width, description), retryButton ("retry", nullptr, dialog), stopButton ("stop", nullptr, dialog)
{
    textElementType = simple_css::ElementType::Label;

    auto* s = dialog.getState();
    jassert (s != nullptr);

    // An element without id has a job of its own (State::Job::matches).
    if (s != nullptr)
    {
        if (auto existing = s->getJob (infoObject))
        {
            job = dynamic_cast<WaitJob*> (existing.get());
            finished = job != nullptr && s->isFinished (job.get());
        }

        if (job == nullptr)
            job = new WaitJob (*s, infoObject);
    }

    progressBar = std::make_unique<juce::ProgressBar> (shownProgress);

    if (const auto emptyText = infoObject[EmptyText].toString(); emptyText.isNotEmpty())
        setProgressText (emptyText);

    retryButton.onClick = [this] { retry(); };
    stopButton.onClick = [this] { stop(); };

    labelText = infoObject[Text].toString();
    label = addTextElement ({ ".label" }, labelText);

    addFlexItem (*progressBar);
    addFlexItem (retryButton);
    addFlexItem (stopButton);

    setFlexChildVisibility (indexOfItem (*label), false, labelText.isEmpty());

    const bool failedBefore = job != nullptr && job->failed.load();
    const bool running = job != nullptr && s != nullptr && s->getCurrentJob().get() == job.get();

    setFlexChildVisibility (indexOfItem (retryButton), failedBefore, !failedBefore);
    setFlexChildVisibility (indexOfItem (stopButton), !failedBefore && running, failedBefore || !running);

    if (failedBefore)
        dialog.setCurrentErrorPage (this);

    setDefaultInlineStyle ("display: flex; width: 100%; height: auto; gap: 10px;");
    simple_css::setDefaultInlineStyle (progressBar.get(), "flex-grow: 1; height: 32px;");
    simple_css::setSelectorsOfComponent (&retryButton, { ".retry-button" });
    simple_css::setSelectorsOfComponent (&stopButton, { ".stop-button" });

    setSize (width, 0);
    startTimerHz (30);
}

BackgroundTask::~BackgroundTask()
{
    stopTimer();
    masterReference.clear();
}

PageInfo::CreateFunction BackgroundTask::getBuiltInCreator (const juce::Identifier& type)
{
    static const std::pair<const char*, PageInfo::CreateFunction> creators[] = {
        { "DummyWait", makeTaskCreator<DummyWait>() },
        { "LambdaTask", makeTaskCreator<LambdaTask>() },
        { "CoallascatedTask", makeTaskCreator<CoallascatedTask>() },
        { "DownloadTask", makeTaskCreator<DownloadTask>() },
        { "HttpRequest", makeTaskCreator<HttpRequest>() },
        { "UnzipTask", makeTaskCreator<UnzipTask>() },
        { "ZevuDecoder", makeTaskCreator<ZevuDecoder>() },
        { "CopyAsset", makeTaskCreator<CopyAsset>() },
        { "CopySiblingFile", makeTaskCreator<CopySiblingFile>() },
        { "CommandLineTask", makeTaskCreator<CommandLineTask>() },
    };

    for (const auto& [name, f] : creators)
        if (type.toString() == name)
            return f;

    return {};
}

int BackgroundTask::indexOfItem (juce::Component& c) const
{
    for (int i = 0; i < getNumFlexItems(); ++i)
        if (getFlexItem (i) == &c)
            return i;

    return -1;
}

void BackgroundTask::showButtons (bool retryShown, bool stopShown)
{
    setFlexChildVisibility (indexOfItem (retryButton), retryShown, !retryShown);
    setFlexChildVisibility (indexOfItem (stopButton), stopShown, !stopShown);
    updateVisibility();
    resized();
}

void BackgroundTask::postInit()
{
    actionCallback = [this] (PageBase*, juce::var)
    {
        auto* s = rootDialog.getState();

        if (finished || s == nullptr || job == nullptr || s->getCurrentJob().get() == job.get())
            return juce::Result::ok();

        s->addJob (job.get(), false);
        return juce::Result::ok();
    };

    setShapeButtonColours (stopButton);
    Action::postInit();
}

bool BackgroundTask::isPendingOnSubmit() const
{
    return triggerType == OnSubmit && !finished && active;
}

void BackgroundTask::setActive (bool shouldBeActive)
{
    active = shouldBeActive;

    if (!active)
        setProgressText ("This step is inactive");

    if (label != nullptr)
        label->setEnabled (active);

    progressBar->setEnabled (active);
}

void BackgroundTask::setProgressText (const juce::String& text)
{
    if (text == progressText)
        return;

    progressText = text;
    progressBar->setTextToDisplay (text);
}

void BackgroundTask::timerCallback()
{
    if (job == nullptr)
        return;

    shownProgress = job->progress.load();

    if (const auto m = job->getMessage(); m.isNotEmpty())
        setProgressText (m);
}

void BackgroundTask::paint (juce::Graphics& g)
{
    FlexboxComponent::paint (g);
}

void BackgroundTask::resized()
{
    setShapeButtonColours (retryButton);
    setShapeButtonColours (stopButton);
    FlexboxComponent::resized();
}

void BackgroundTask::retry()
{
    auto* s = rootDialog.getState();

    if (s == nullptr || job == nullptr)
        return;

    finished = false;
    job->failed = false;
    s->addJob (job.get(), true);
    rootDialog.setCurrentErrorPage (nullptr);
    showButtons (false, true);
}

void BackgroundTask::stop()
{
    auto* s = rootDialog.getState();

    if (s == nullptr || job == nullptr)
        return;

    s->stopThread (1000);
    job->reportError ("This action was cancelled by the user");
}

// DummyWait --------------------------------------------------------------------------------

DummyWait::DummyWait (Dialog& dialog, int width, const juce::var& description)
    : BackgroundTask (dialog, width, description)
{
    if (auto j = getJob())
        j->workFunction = [] (WaitJob& job)
        {
            auto numTodo = (int) job.getProperty (NumTodo);
            numTodo = numTodo <= 0 ? 100 : numTodo;

            auto waitTime = (int) job.getProperty (WaitTime);
            waitTime = waitTime < 4 ? 30 : waitTime;

            auto failIndex = (int) job.getProperty (FailIndex);
            failIndex = failIndex == 0 ? numTodo + 2 : failIndex;

            for (int i = 0; i < numTodo; ++i)
            {
                if (job.shouldExit())
                    return juce::Result::fail ("aborted");

                job.getProgress() = (double) i / (double) juce::jmax (numTodo - 1, 1);
                job.waitMs (waitTime);

                if (i == failIndex)
                    return juce::Result::fail (lostConnectionText);
            }

            return juce::Result::ok();
        };
}

// LambdaTask -------------------------------------------------------------------------------

LambdaTask::LambdaTask (Dialog& dialog, int width, const juce::var& description)
    : BackgroundTask (dialog, width, description)
{
    if (auto j = getJob())
        j->workFunction = [] (WaitJob& job)
        {
            const auto f = job.getProperty (Function);
            const auto key = job.getProperty (ID).toString();

            if (f.isMethod() && f.getNativeFunction() == nullptr)
            {
                simulateWork (job, "Empty lambda, simulating...");
                return juce::Result::ok();
            }

            job.state.logMessage (MessageType::Action, "Call lambda " + key);

            juce::var result;

            // The host's functions expect the message thread, like every other dialog callback.
            WaitJob::callWithMessageThreadHeld (
                [&]
                {
                    const juce::var::NativeFunctionArgs args (job.state.globalState, nullptr, 0);

                    if (f.isMethod())
                        result = f.getNativeFunction() (args);
                    else
                        job.state.callNativeFunction (f.toString(), args, &result);
                });

            if (!result.isUndefined())
                job.writeResult (result);

            return juce::Result::ok();
        };
}

// CoallascatedTask -------------------------------------------------------------------------

CoallascatedTask::CoallascatedTask (Dialog& dialog, int width, const juce::var& description)
    : BackgroundTask (dialog, width, description)
{
    if (auto* obj = infoObject.getDynamicObject(); obj != nullptr && !infoObject[Children].isArray())
        obj->setProperty (Children, juce::Array<juce::var>());

    Factory factory;

    if (auto* children = infoObject[Children].getArray())
    {
        for (const auto& child : *children)
        {
            auto info = factory.create (child);

            if (info == nullptr)
                continue;

            std::unique_ptr<PageBase> element (info->create (dialog, width));

            if (dynamic_cast<Action*> (element.get()) == nullptr)
                continue;

            auto* action = static_cast<Action*> (element.release());
            childActions.emplace_back (action);
            addFlexItem (*action);
            setFlexChildVisibility (getNumFlexItems() - 1, false, true);
        }
    }

    if (auto j = getJob())
        j->workFunction = [] (WaitJob& job)
        {
            struct Child
            {
                juce::var info, snapshot;
                juce::String id;
                juce::WeakReference<Action> action;
                WaitJob::Ptr taskJob;
            };

            std::vector<Child> children;

            WaitJob::callWithMessageThreadHeld (
                [&]
                {
                    if (auto* self = dynamic_cast<CoallascatedTask*> (job.getTask()))
                    {
                        for (auto& a : self->childActions)
                        {
                            Child c;
                            c.info = a->getInfoObject();
                            c.snapshot = copyOfDescription (c.info);
                            c.id = a->getId().toString();
                            c.action = a.get();

                            if (auto* t = dynamic_cast<BackgroundTask*> (a.get()))
                                c.taskJob = t->getJob();

                            children.push_back (std::move (c));
                        }
                    }
                });

            const auto n = (int) children.size();

            for (int i = 0; i < n; ++i)
            {
                auto& c = children[(size_t) i];
                job.getProgress() = (double) i / (double) n;
                job.setMessage (c.snapshot[Text].toString());

                bool run = true;

                WaitJob::callWithMessageThreadHeld (
                    [&]
                    {
                        const auto& gs = job.state.globalState;

                        if (c.id.isNotEmpty() && gs.hasProperty (juce::Identifier (c.id)))
                            run = (bool) gs[juce::Identifier (c.id)] != (bool) c.snapshot[SkipIfTrue];
                    });

                if (!run)
                {
                    job.state.logMessage (MessageType::Action, "Skip child action " + c.id);
                    continue;
                }

                job.state.logMessage (MessageType::Action, "Perform child action " + c.id);

                if (c.taskJob == nullptr)
                {
                    WaitJob::callWithMessageThreadHeld (
                        [&]
                        {
                            if (auto* a = c.action.get())
                                a->perform();
                        });

                    continue;
                }

                const auto ownProperties = job.properties;
                job.reportsProgress = false;
                job.properties = c.snapshot;

                auto result = juce::Result::ok();

                try
                {
                    result = c.taskJob->workFunction ? c.taskJob->workFunction (job) : juce::Result::ok();
                }
                catch (const juce::Result& r)
                {
                    result = r;
                }

                job.reportsProgress = true;
                job.properties = ownProperties;

                if (result.failed())
                    return result;
            }

            job.setMessage ("Done");
            return juce::Result::ok();
        };
}

CoallascatedTask::~CoallascatedTask()
{
    while (!childActions.empty())
        childActions.pop_back();
}

// DownloadTask -----------------------------------------------------------------------------

juce::String DownloadTask::formatSize (juce::int64 bytes)
{
    constexpr juce::int64 mb = 1048576;

    if (bytes < mb)
        return juce::String (bytes / 1024) + "kB";

    return juce::String (bytes / mb) + "MB";
}

DownloadTask::DownloadTask (Dialog& dialog, int width, const juce::var& description)
    : BackgroundTask (dialog, width, description)
{
    if (auto j = getJob())
        j->workFunction = [] (WaitJob& job)
        {
            const auto key = job.getProperty (ID).toString();
            const auto usePost = (bool) job.getProperty (UsePost);
            const auto extraHeaders = job.getProperty (ExtraHeaders).toString();
            auto target = absoluteFileFromJob (job, Target);

            if (target.isDirectory())
                throw juce::Result::fail ("Target must not be a directory");

            std::unique_ptr<juce::TemporaryFile> temporary;

            if (target == juce::File())
            {
                temporary = std::make_unique<juce::TemporaryFile> (key);
                target = temporary->getFile();
            }

            // An empty or non-web source is a placeholder: the task only shows progress.
            auto url = job.getURL();

            if (url.isEmpty())
            {
                simulateWork (job, "Empty download, simulating...");
                return juce::Result::ok();
            }

            if (const auto r = target.getParentDirectory().createDirectory(); r.failed())
                throw r;

            // Parameter values may be tokens: the log names them only, as for a request.
            const auto names = url.getParameterNames();
            job.state.logMessage (MessageType::Network, "Download " + url.toString (false) +
                                                            (names.isEmpty() ? "" : "?" + names.joinIntoString ("&")));
            job.state.logMessage (MessageType::Network, "Target file: " + target.getFullPathName());

            // The task's own fields are written by its thread without a lock: its listener
            // hands the figures over instead.
            struct Progress : juce::URL::DownloadTaskListener
            {
                void finished (juce::URL::DownloadTask*, bool success) override
                {
                    ok = success;
                    done = true;
                }

                void progress (juce::URL::DownloadTask*, juce::int64 bytes, juce::int64 total) override
                {
                    downloaded = bytes;
                    length = total;
                }

                std::atomic<bool> done{ false }, ok{ false };
                std::atomic<juce::int64> downloaded{ 0 }, length{ -1 };
            } listener;

            auto download = url.downloadToFile (target, juce::URL::DownloadTaskOptions()
                                                            .withExtraHeaders (extraHeaders)
                                                            .withUsePost (usePost)
                                                            .withListener (&listener));

            if (download == nullptr)
                return juce::Result::fail ("Download failed");

            while (!listener.done)
            {
                if (job.shouldExit())
                {
                    download.reset();
                    return juce::Result::fail ("Aborted");
                }

                const auto total = listener.length.load();
                const auto bytes = listener.downloaded.load();

                if (total > 0)
                    job.getProgress() = (double) bytes / (double) total;

                job.setMessage (formatSize (bytes) + " / " + formatSize (juce::jmax<juce::int64> (total, 0)));
                job.waitMs (100);
            }

            download.reset();

            if (!listener.ok)
                return juce::Result::fail ("Download failed");

            job.state.logMessage (MessageType::Network, "Download complete");
            job.writeResult (target.getFullPathName());

            if (temporary != nullptr)
            {
                job.state.logMessage (MessageType::Network, "Keep temporary file: " + target.getFullPathName());
                WaitJob::callWithMessageThreadHeld ([&] { job.state.keepTemporaryFile (std::move (temporary)); });
            }

            return juce::Result::ok();
        };
}

// HttpRequest ------------------------------------------------------------------------------

HttpRequest::HttpRequest (Dialog& dialog, int width, const juce::var& description)
    : BackgroundTask (dialog, width, description)
{
    if (auto* obj = infoObject.getDynamicObject())
    {
        if (infoObject[Code].toString().isEmpty())
            obj->setProperty (Code,
                              "function onResponse(status, obj)\n{\n\tif(status == 200)\n\t{\n\t\treturn \"\";\n\t}"
                              "\n\telse\n\t{\n\t\treturn \"some error\";\n\t}\n};");

        if (infoObject[Parameters].toString().isEmpty())
            obj->setProperty (Parameters, "{}");
    }

    if (auto j = getJob())
        j->workFunction = [] (WaitJob& job)
        {
            auto result = juce::Result::ok();
            bool hasResponse = false;

            // The dialog's script engine is shared with the message thread's elements.
            WaitJob::callWithMessageThreadHeld (
                [&]
                {
                    auto& engine = job.state.getJavascriptEngine();
                    result = engine.execute (job.getProperty (Code).toString());
                    hasResponse = engine.getRootObjectProperties().contains ("onResponse");
                });

            if (result.failed())
                return result;

            if (!hasResponse)
                return juce::Result::fail ("no `onResponse()` function found");

            auto url = job.getURL();

            juce::var parameters;

            if (const auto parsed = JSONReader::parse (job.getPropertyString (Parameters), parameters); parsed.failed())
                return parsed.toResult();

            juce::StringArray names;

            if (auto* obj = parameters.getDynamicObject())
            {
                for (const auto& p : obj->getProperties())
                {
                    url = url.withParameter (p.name.toString(), p.value.toString());
                    names.add (p.name.toString());
                }
            }

            // Parameter values may be tokens: the log names them only.
            const auto displayText = url.toString (false) + (names.isEmpty() ? "" : "?" + names.joinIntoString ("&"));
            job.state.logMessage (MessageType::Network, "Parameters: " + names.joinIntoString (", "));

            const auto usePost = (bool) job.getProperty (UsePost);
            const auto extraHeaders = job.getPropertyString (ExtraHeaders);
            job.state.logMessage (MessageType::Network, "Calling " + displayText);

            const auto start = juce::Time::getMillisecondCounter();
            int status = 0;

            auto stream =
                url.createInputStream (juce::URL::InputStreamOptions (usePost ? juce::URL::ParameterHandling::inPostData
                                                                              : juce::URL::ParameterHandling::inAddress)
                                           .withExtraHeaders (extraHeaders)
                                           .withConnectionTimeoutMs (5000)
                                           .withStatusCode (&status));

            if (stream == nullptr)
                return juce::Result::fail ("No connection");

            // Stop ends a read that waits for a silent server too, not only one between chunks.
            struct CancelOnStop final : juce::Thread::Listener
            {
                CancelOnStop (juce::Thread& t, juce::InputStream& in)
                    : thread (t), web (dynamic_cast<juce::WebInputStream*> (&in))
                {
                    thread.addListener (this);
                }

                ~CancelOnStop() override { thread.removeListener (this); }

                void exitSignalSent() override
                {
                    if (web != nullptr)
                        web->cancel();
                }

                juce::Thread& thread;
                juce::WebInputStream* web;
            } cancelOnStop (job.state, *stream);

            juce::MemoryBlock bytes;

            switch (BoundedFileRead::readStream (*stream, bytes, maxAnswerBytes, [&job] { return job.shouldExit(); }))
            {
            case BoundedFileRead::Outcome::read:
                break;
            case BoundedFileRead::Outcome::stopped:
                return juce::Result::fail ("Aborted");
            case BoundedFileRead::Outcome::tooLarge:
                return juce::Result::fail ("The answer is larger than " +
                                           BoundedFileRead::describeSize (maxAnswerBytes));
            case BoundedFileRead::Outcome::unreadable:
                return juce::Result::fail ("No connection");
            }

            const auto answer = juce::String::createStringFromData (bytes.getData(), (int) bytes.getSize());
            job.state.logMessage (MessageType::Network,
                                  "HTTP Return code " + juce::String (status) + ": " + juce::String (answer.length()) +
                                      "bytes (" + juce::String (juce::Time::getMillisecondCounter() - start) + "ms)");

            juce::var value (answer);

            if ((bool) job.getProperty (ParseJSON))
            {
                if (const auto r = JSONReader::parse (answer, value); r.failed())
                    return r.toResult();
            }

            juce::String returned;

            WaitJob::callWithMessageThreadHeld (
                [&]
                {
                    auto& engine = job.state.getJavascriptEngine();
                    const juce::var args[2] = { status, value };
                    const auto rv =
                        engine.callFunction ("onResponse", juce::var::NativeFunctionArgs ({}, args, 2), &result);

                    if (result.wasOk())
                        returned = rv.isString() ? rv.toString() : juce::String();
                });

            if (result.failed())
                return result;

            return returned.isEmpty() ? juce::Result::ok() : juce::Result::fail (returned);
        };
}

// UnzipTask --------------------------------------------------------------------------------

bool UnzipTask::convertFlacToWav (const juce::File& flacFile)
{
    const auto wavFile = flacFile.withFileExtension (".wav");

    juce::FlacAudioFormat flac;
    std::unique_ptr<juce::AudioFormatReader> reader (flac.createReaderFor (new juce::FileInputStream (flacFile), true));

    if (reader == nullptr || reader->sampleRate <= 0.0)
        return false;

    wavFile.deleteFile();
    auto out = std::make_unique<juce::FileOutputStream> (wavFile, 16384);

    if (!out->openedOk())
        return false;

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (out.get(), reader->sampleRate, reader->getChannelLayout(), (int) reader->bitsPerSample,
                             reader->metadataValues, 0));

    if (writer == nullptr)
    {
        out.reset();
        wavFile.deleteFile();
        return false;
    }

    out.release(); // the writer owns it now

    const bool ok = writer->writeFromAudioReader (*reader, 0, -1) && writer->flush();
    writer.reset();
    reader.reset();

    if (!ok)
    {
        wavFile.deleteFile();
        return false;
    }

    return flacFile.deleteFile();
}

UnzipTask::UnzipTask (Dialog& dialog, int width, const juce::var& description)
    : BackgroundTask (dialog, width, description)
{
    if (auto j = getJob())
        j->workFunction = [] (WaitJob& job)
        {
            const auto overwriteValue = job.getProperty (Overwrite);
            const bool overwrite = overwriteValue.isVoid() || (bool) overwriteValue;
            const auto target = absoluteFileFromJob (job, Target);
            const auto source = absoluteFileFromJob (job, Source);

            if (target == juce::File())
                return juce::Result::fail ("No target directory specified");

            const bool useFile = source.existsAsFile();
            const bool skipIfNoSource = (bool) job.getProperty (SkipIfNoSource);
            std::unique_ptr<juce::ZipFile> zip;

            if (!useFile)
            {
                Asset::Ptr asset;
                WaitJob::callWithMessageThreadHeld ([&] { asset = job.state.findAssetFromSource (job.properties); });

                const auto skipLine = "Skip extracting of nonexistent source " + source.getFullPathName();

                if (asset == nullptr || asset->type != Asset::Archive)
                {
                    if (skipIfNoSource)
                    {
                        job.state.logMessage (MessageType::FileOperation, skipLine);
                        return juce::Result::ok();
                    }

                    return juce::Result::fail (asset == nullptr ? "No source archive specified"
                                                                : "Asset type is not an archive");
                }

                job.state.logMessage (MessageType::FileOperation,
                                      "Open zip file from asset with filename " + asset->filename);
                zip = std::make_unique<juce::ZipFile> (new juce::MemoryInputStream (asset->data, false), true);
            }

            job.state.logMessage (MessageType::FileOperation, "Create directory " + target.getFullPathName());
            target.createDirectory();

            if (useFile)
            {
                zip = std::make_unique<juce::ZipFile> (source);
                job.state.logMessage (MessageType::FileOperation, "Open zip file from " + source.getFullPathName());
            }

            const bool skipFirstFolder = (bool) job.getProperty (SkipFirstFolder);
            const bool decodeFlac = (bool) job.getProperty (DecodeFlac);
            const auto numEntries = zip->getNumEntries();

            for (int i = 0; i < numEntries; ++i)
            {
                if (job.shouldExit())
                    return juce::Result::fail ("Aborted");

                job.getProgress() = (double) i / (double) numEntries;

                const auto* entry = zip->getEntry (i);

                // Not passed over: juce::File recurses without end on such a name (a crash of the
                // host), and a skipped entry would report the extraction as a success.
                if (!ZipUnpacker::isTextName (entry->filename))
                    return juce::Result::fail ("Archive entry " + juce::String (i + 1) +
                                               " has a name that is not UTF-8 text");

                auto name = entry->filename.replaceCharacter ('\\', '/');

                if (skipFirstFolder)
                    name = name.contains ("/") ? name.fromFirstOccurrenceOf ("/", false, false) : juce::String();

                if (name.isNotEmpty())
                {
                    // The script's unzipper's rules: a name that climbs out ("../x", "/x"), one too
                    // long for any file system (checked before a file or folder is made of it) or
                    // one through a link on disk must not reach a file beyond the target.
                    switch (ZipUnpacker::classifyPath (target, name))
                    {
                    case ZipUnpacker::Kind::write:
                        break;
                    case ZipUnpacker::Kind::outside:
                        return juce::Result::fail ("Archive entry outside the target folder: " + entry->filename);
                    case ZipUnpacker::Kind::tooLong:
                        return juce::Result::fail ("Archive entry " + juce::String (i + 1) +
                                                   " has a path longer than " +
                                                   juce::String (ZipUnpacker::maxPathLength) +
                                                   " characters: " + entry->filename.substring (0, 64) + "...");
                    case ZipUnpacker::Kind::link:
                        return juce::Result::fail ("Archive entry through a link in the target folder: " +
                                                   entry->filename);
                    }

                    const auto file = target.getChildFile (name);

                    // An entry that can't be written fails the task: passed over, a missing or
                    // cut-off file would report the extraction as a success.
                    const bool isFolder = name.endsWithChar ('/');

                    if (isFolder)
                    {
                        if (const auto r = file.createDirectory(); r.failed())
                            return juce::Result::fail ("Can't extract " + entry->filename + ": " + r.getErrorMessage());
                    }
                    else if (overwrite || !file.exists())
                    {
                        std::unique_ptr<juce::InputStream> in (zip->createStreamForEntry (i));

                        if (in == nullptr || file.getParentDirectory().createDirectory().failed())
                            return juce::Result::fail ("Can't extract " + entry->filename);

                        file.deleteFile();
                        juce::FileOutputStream out (file);

                        if (!out.openedOk() ||
                            out.writeFromInputStream (*in, -1) != (juce::int64) entry->uncompressedSize)
                            return juce::Result::fail ("Can't extract " + entry->filename);

                        out.flush();

                        if (out.getStatus().failed())
                            return juce::Result::fail ("Can't extract " + entry->filename);
                    }

                    if (!isFolder && decodeFlac && file.getFileExtension() == ".flac")
                        convertFlacToWav (file);

                    WaitJob::callWithMessageThreadHeld ([&] { job.state.addCreatedFile (file, true); });

                    if (job.state.eventLogger.getNumListeners() > 0)
                        job.state.logMessage (MessageType::FileOperation,
                                              "  Uncompressing " + file.getFullPathName() + " (" +
                                                  juce::String ((juce::int64) entry->uncompressedSize / 1024) + "kB)");
                }

                if (job.shouldExit())
                    return juce::Result::fail ("Aborted");

                if (numEntries < 10)
                    job.waitMs (100);
            }

            job.state.logMessage (MessageType::FileOperation,
                                  "Unzip operation complete (" + juce::String (numEntries) + " files)");

            if (useFile && (bool) job.getProperty (Cleanup))
            {
                zip.reset();

                if (!source.deleteFile())
                    throw juce::Result::fail ("Can't delete source archive");
            }

            return juce::Result::ok();
        };
}

// ZevuDecoder ------------------------------------------------------------------------------

ZevuDecoder::ZevuDecoder (Dialog& dialog, int width, const juce::var& description)
    : BackgroundTask (dialog, width, description)
{
    if (auto j = getJob())
        j->workFunction = [] (WaitJob& job)
        {
            const bool fullDynamics = (bool) job.getProperty (SupportFullDynamics);
            const bool totalProgress = (bool) job.getProperty (UseTotalProgress);
            const auto source = absoluteFileFromJob (job, Source);
            const auto target = absoluteFileFromJob (job, Target);

            if (target != juce::File() && !target.isDirectory())
                target.createDirectory();

            if (source == juce::File())
                return juce::Result::fail ("No source archive specified");

            if (target == juce::File())
                return juce::Result::fail ("No target directory specified");

            std::atomic<double> unused1{ 0.0 }, unused2{ 0.0 };

            zevu::ZevuArchiver::ExtractionOptions options;
            options.overwriteMode = zevu::ZevuArchiver::OverwriteIfNewer;
            options.supportFullDynamics = fullDynamics;
            options.sourceFile = source;
            options.targetDirectory = target;
            options.progress = totalProgress ? &unused1 : &job.getProgress();
            options.partProgress = &unused2;
            options.totalProgress = totalProgress ? &job.getProgress() : &unused1;

            zevu::ZevuArchiver archiver (&job.state, &job.state);

            if (!archiver.extractSampleData (options))
                return juce::Result::fail ("ZEVU extraction failed");

            if ((bool) job.getProperty (Cleanup))
            {
                // Only the archive's own parts: "name.hr1", "name.hr2" ... (other files that share
                // the name stay).
                source.deleteFile();

                for (const auto& f : zevu::ZevuArchiver::getPartFiles (source))
                    f.deleteFile();
            }

            return juce::Result::ok();
        };
}

// CopyAsset --------------------------------------------------------------------------------

CopyAsset::CopyAsset (Dialog& dialog, int width, const juce::var& description)
    : BackgroundTask (dialog, width, description)
{
    if (auto j = getJob())
        j->workFunction = [] (WaitJob& job)
        {
            Asset::Ptr asset;
            WaitJob::callWithMessageThreadHeld ([&] { asset = job.state.findAssetFromSource (job.properties); });

            if (asset == nullptr)
                return juce::Result::fail ("Can't find asset");

            auto fileName = asset->filename;

            if (juce::File::isAbsolutePath (fileName))
                fileName = juce::File (fileName).getFileName();

            const auto targetFolder = absoluteFileFromJob (job, Target);

            if (targetFolder == juce::File())
                throw juce::Result::fail ("No target directory specified");

            const auto targetFile = targetFolder.getChildFile (fileName);

            // A stored name such as "../x" would write past the target folder.
            if (!targetFile.isAChildOf (targetFolder))
                throw juce::Result::fail ("Write error: " + targetFile.getFullPathName());

            job.state.logMessage (MessageType::FileOperation,
                                  "Trying to write asset " + asset->id + " to " + targetFile.getFullPathName());

            if (!targetFolder.isDirectory())
                WaitJob::callWithMessageThreadHeld ([&] { job.state.addCreatedFile (targetFolder, true); });

            if (targetFolder.createDirectory().failed())
                throw juce::Result::fail ("Can't create directory " + targetFolder.getFullPathName());

            const auto start = juce::Time::getMillisecondCounter();

            if (!asset->writeToFile (targetFile, &job.getProgress(), [&job] { return job.shouldExit(); }))
                throw juce::Result::fail ("Write error: " + targetFile.getFullPathName());

            if (juce::Time::getMillisecondCounter() - start < 500)
            {
                job.getProgress() = 0.0;

                for (int i = 0; i < 100; ++i)
                {
                    job.waitMs (10);
                    job.getProgress() = i / 100.0;
                }

                job.getProgress() = 1.0;
            }

            WaitJob::callWithMessageThreadHeld ([&] { job.state.addCreatedFile (targetFile, true); });
            job.state.logMessage (MessageType::FileOperation, "... Done");
            return juce::Result::ok();
        };
}

// CopySiblingFile --------------------------------------------------------------------------

CopySiblingFile::CopySiblingFile (Dialog& dialog, int width, const juce::var& description)
    : BackgroundTask (dialog, width, description)
{
    if (auto j = getJob())
        j->workFunction = [] (WaitJob& job)
        {
            const auto source = absoluteFileFromJob (job, Source);
            const auto target = absoluteFileFromJob (job, Target);

            if (!target.isDirectory())
                return juce::Result::fail ("Target is not a directory");

            if (source.existsAsFile())
            {
                const auto dest = target.getChildFile (source.getFileName());
                return source.copyFileTo (dest) ? juce::Result::ok() : juce::Result::fail ("Can't copy file to target");
            }

            if (!source.isDirectory())
                return juce::Result::fail ("Can't find source file " + source.getFullPathName());

            // A copy into its own source would walk into what it writes.
            if (target == source || target.isAChildOf (source))
                return juce::Result::fail ("The target " + target.getFullPathName() + " lies inside the source folder");

            target.getChildFile (source.getFileName()).createDirectory();

            // The folders are walked one level at a time and links are never followed: a link
            // back into the tree ("again -> .") would be listed without end, one out of it would
            // copy what lies elsewhere.
            const auto base = source.getParentDirectory();
            juce::Array<juce::File> folders{ source };

            while (!folders.isEmpty())
            {
                const auto folder = folders.removeAndReturn (folders.size() - 1);

                for (const auto& entry :
                     juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
                {
                    if (job.shouldExit())
                        return juce::Result::fail ("Aborted");

                    const auto f = entry.getFile();
                    const auto dest = target.getChildFile (f.getRelativePathFrom (base));

                    if (f.isSymbolicLink())
                    {
                        const auto linkText = f.getNativeLinkedTarget();
                        const auto shown = f.getFullPathName() + " -> " + linkText;

                        if (!linkStaysInItsFolder (linkText))
                        {
                            job.state.logMessage (MessageType::FileOperation,
                                                  "Skip link " + shown + ": it points out of its folder");
                            continue;
                        }

                        // A link already there is replaced; a file or folder is not.
                        if (dest.getParentDirectory().createDirectory().failed() ||
                            (dest.isSymbolicLink() && !dest.deleteFile()) ||
                            ::symlink (linkText.toRawUTF8(), dest.getFullPathName().toRawUTF8()) != 0)
                            return juce::Result::fail ("Error at writing file " + dest.getFullPathName());

                        job.state.logMessage (MessageType::FileOperation, "Copy link " + shown + " as a link");
                        continue;
                    }

                    if (f.isDirectory())
                    {
                        folders.add (f);
                        continue;
                    }

                    // A pipe would block the copy for ever, a device never end it.
                    if (struct stat info{};
                        ::lstat (f.getFullPathName().toRawUTF8(), &info) != 0 || !S_ISREG (info.st_mode))
                    {
                        job.state.logMessage (MessageType::FileOperation,
                                              "Skip " + f.getFullPathName() + ": it is no regular file");
                        continue;
                    }

                    // copyFileTo deletes a link at the file's place first: it never writes where one points.
                    if (dest.getParentDirectory().createDirectory().failed() || (dest.exists() && !dest.deleteFile()) ||
                        !f.copyFileTo (dest))
                        return juce::Result::fail ("Error at writing file " + dest.getFullPathName());
                }
            }

            // Stops on the exit flag: else closing the dialog would wait out the run.
            for (int i = 0; i < 30 && !job.shouldExit(); ++i)
            {
                job.getProgress() = i / 30.0;
                juce::Thread::sleep (30);
            }

            return juce::Result::ok();
        };
}

// CommandLineTask --------------------------------------------------------------------------

CommandLineTask::CommandLineTask (Dialog& dialog, int width, const juce::var& description)
    : BackgroundTask (dialog, width, description)
{
    if (auto* obj = infoObject.getDynamicObject(); obj != nullptr && !obj->hasProperty (Code))
        obj->setProperty (Code, "");

    if (auto j = getJob())
        j->workFunction = [] (WaitJob& job)
        {
            // Taken as stored: blanks alone are a command that can't be started, not an empty one.
            const auto command = job.getProperty (Code).toString();

            if (command.isEmpty())
                return juce::Result::fail ("Command is empty");

            // The program and its arguments, split like a command line but never handed to a shell.
            const auto arguments = PipedProcess::splitCommandLine (command);

            // Spawned without code of ours running between fork and exec: the dialog's jobs start
            // programs from a thread of a process (the host) with many more.
            vezu::PipedProcess process;

            if (!process.start (arguments))
                return juce::Result::fail ("command wasn't found");

            juce::MemoryBlock bytes;
            bool stopped = false;

            // The exit flag is honoured: a command that never ends (one waiting for input, a
            // server) would otherwise hold the job thread, and closing the dialog would block
            // the host until the thread is killed under the running job.
            while (process.isRunning())
            {
                if (job.shouldExit())
                {
                    process.kill();
                    stopped = true;
                    break;
                }

                if (process.readAvailable (bytes) == 0)
                    process.waitForOutput (20);
            }

            if (stopped)
                return juce::Result::fail ("Aborted");

            // What the program wrote last; a process group that keeps writing after its leader
            // ended is not read for ever.
            for (int i = 0; i < 64 && process.readAvailable (bytes) > 0; ++i)
            {
            }

            const auto output =
                juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()), (int) bytes.getSize());
            const auto exitCode = process.getExitCode();

            job.state.logMessage (MessageType::Action, output);

            return exitCode == 0 ? juce::Result::ok() : juce::Result::fail (output);
        };
}

} // namespace vezu::multipage::factory
