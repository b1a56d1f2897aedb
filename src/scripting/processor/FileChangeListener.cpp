/*
 * Keeps a duplicate-free list of shared script file records, each paired with its own result text.
 * Both public watch calls fetch a record from the host's compile broadcaster and hand it to
 * watch(), which alone adds entries. Lookups then go by index or by path, while the editor windows
 * are tracked in a separate list.
 */
#include "scripting/processor/FileChangeListener.h"
#include "control/ModuleHost.h"
#include "engine/scripting/GlobalScriptCompileBroadcaster.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vezu
{

FileChangeListener::FileChangeListener (MainController* mc) : fileListenerMainController (mc) {}

FileChangeListener::~FileChangeListener()
{
    closeFilePopups();
    masterReference.clear();
}

ExternalScriptFile::Ptr FileChangeListener::watchFile (const juce::File& f)
{
    return watch (hostOf (fileListenerMainController)->getScriptCompileBroadcaster().getExternalScriptFile (f, true));
}

ExternalScriptFile::Ptr FileChangeListener::watchEmbeddedFile (const juce::String& reference)
{
    return watch (hostOf (fileListenerMainController)->getScriptCompileBroadcaster().getEmbeddedScriptFile (reference));
}

ExternalScriptFile::Ptr FileChangeListener::watch (ExternalScriptFile::Ptr record)
{
    if (record == nullptr)
        return nullptr;

    // Compares records, not paths: watching the same record again adds nothing and keeps the
    // result text it already has.
    for (auto& w : watchedFiles)
        if (w.file == record)
            return record;

    watchedFiles.add ({ record, {} });
    return record;
}

void FileChangeListener::clearWatchedFiles()
{
    watchedFiles.clear();
}

juce::String FileChangeListener::getWatchedFilePath (int index) const
{
    if (juce::isPositiveAndBelow (index, watchedFiles.size()))
        return watchedFiles.getReference (index).file->getPath();

    return {};
}

juce::CodeDocument& FileChangeListener::getWatchedDocument (int index)
{
    // Negative indices fail this test too: with two files, both -1 and 2 give the empty document.
    if (juce::isPositiveAndBelow (index, watchedFiles.size()))
        return watchedFiles.getReference (index).file->getFileDocument();

    return emptyDocument;
}

void FileChangeListener::setWatchedFileResult (const juce::String& path, const juce::String& resultText)
{
    for (auto& w : watchedFiles)
    {
        if (w.file->getPath() == path)
        {
            w.result = resultText;
            // The text also goes to the shared record, beyond this list's own copy.
            w.file->setCompileError (resultText);
        }
    }
}

juce::String FileChangeListener::getWatchedFileResult (const juce::String& path) const
{
    for (auto& w : watchedFiles)
        if (w.file->getPath() == path)
            return w.result;

    return {};
}

void FileChangeListener::closeFilePopups()
{
    // A window deleted meanwhile leaves a null pointer here, so the cast yields null and skips it.
    for (auto& p : filePopups)
        if (auto* window = dynamic_cast<juce::DocumentWindow*> (p.getComponent()))
            window->closeButtonPressed();

    filePopups.clear();
}

} // namespace vezu
