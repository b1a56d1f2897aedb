// The script File object: one path of the file system, with queries, text, JSON and encrypted
// reads and writes, moves and copies, and reference strings. Paths use "/" (Linux); two paths
// are the same file only when they are equal, letter case included. No method raises a script
// error: bad arguments, file-system failures and reads or writes past a limit give false, an
// empty text or void (a limit is also named in the script error report). Audio, MIDI and ZIP content
// (ScriptFileContent.cpp) is read and written whole; a ZIP archive is extracted on the sample-loading thread with the
// audio suspended.
#pragma once

#include "runtime/scripting/ConstScriptingObject.h"

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>

namespace vezu
{

/** Calls a function every 200 ms on the message thread while a long step runs elsewhere. */
class PartUpdater final : private juce::Timer
{
public:
    static constexpr int intervalMs = 200;

    explicit PartUpdater (std::function<void()> f);
    ~PartUpdater() override;

    /** Any thread: no call starts after it returns; the timer itself goes on the message thread
        (a call may be running there right now). */
    static void release (std::unique_ptr<PartUpdater> updater);

private:
    void timerCallback() override;

    juce::CriticalSection lock;
    std::function<void()> function;
};

} // namespace vezu

namespace vezu::ScriptingObjects
{

class ScriptFile final : public ConstScriptingObject
{
public:
    enum Format
    {
        FullPath = 0,
        NoExtension,
        Extension,
        Filename
    };

    ScriptFile (JavascriptProcessor* p, const juce::File& f);
    ~ScriptFile() override;

    juce::Identifier getObjectTypeName() const override { return "File"; }
    juce::String getDebugValue() const override { return file.getFullPathName(); }

    /** The debugger's double-click: the enclosing folder opens in the file browser. */
    void performDebugAction (const juce::MouseEvent&, juce::Component*) override;

    bool objectExists() const override { return true; }

    const juce::File& getFile() const noexcept { return file; }

    /** The file a value holds, or null when it holds no File object. */
    static const ScriptFile* fromVar (const juce::var& value);

    /** A string as it is, a File object's full path, else an empty text. */
    static juce::String getPathFromVar (const juce::var& value);

    /** Writes the value as the text of the file in the authenticated format of String encrypt. */
    bool writeEncrypted (const juce::var& data, const juce::String& key) const;

    /** The value written by writeEncrypted with that key; void for another key, a changed file
        or content that is no JSON. */
    juce::var loadEncrypted (const juce::String& key) const;

    /** The kind of a reference folder name such as "AudioFiles/" (the slash may be left out);
        -1 when none matches. */
    static int getReferenceKind (const juce::String& folderType);

private:
    friend struct ScriptFileMethods;

    juce::var make (const juce::File& f) const;
    /** Registers one of the audio, MIDI and archive methods by name, in its arity group. */
    void addContentMethod (const char* name);

    /** A read or write refused by a limit goes to the script error report; the call goes on. */
    void reportScriptError (const juce::String& message) const;

    const juce::File file;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ScriptFile)
};

} // namespace vezu::ScriptingObjects
