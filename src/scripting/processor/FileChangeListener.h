// The external script files that a script processor watches, with the result text of the last
// compilation that concerned each. The list is rebuilt at every compilation (message thread).
#pragma once

#include "engine/scripting/ExternalScriptFile.h"

namespace vezu
{

class MainController;

class FileChangeListener
{
public:
    explicit FileChangeListener (MainController* mc);
    virtual ~FileChangeListener();

    /** A watched file changed. */
    virtual void fileChanged() = 0;

    /** The main controller's shared record of the file, added to the watched list once. */
    ExternalScriptFile::Ptr watchFile (const juce::File& f);

    /** The same for a script of the embedded collection, by its include reference. */
    ExternalScriptFile::Ptr watchEmbeddedFile (const juce::String& reference);

    void clearWatchedFiles();

    int getNumWatchedFiles() const noexcept { return watchedFiles.size(); }

    /** The file's path, or an embedded script's reference; empty past the end. */
    juce::String getWatchedFilePath (int index) const;

    /** An empty document past the end. */
    juce::CodeDocument& getWatchedDocument (int index);

    /** Every watched file with exactly that path gets the text as its result. */
    void setWatchedFileResult (const juce::String& path, const juce::String& resultText);

    /** The result text of the first watched file with that path (empty when none). */
    juce::String getWatchedFileResult (const juce::String& path) const;

    /** Asks every still-open editor window of a watched file to close. */
    void closeFilePopups();

    void addFilePopup (juce::Component* window) { filePopups.add (window); }

private:
    ExternalScriptFile::Ptr watch (ExternalScriptFile::Ptr record);

    struct WatchedFile
    {
        ExternalScriptFile::Ptr file;
        juce::String result;
    };

    MainController* fileListenerMainController;
    juce::CodeDocument emptyDocument;
    juce::Array<WatchedFile> watchedFiles;
    juce::Array<juce::Component::SafePointer<juce::Component>> filePopups;

    JUCE_DECLARE_WEAK_REFERENCEABLE (FileChangeListener)
};

} // namespace vezu
