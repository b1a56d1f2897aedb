// The shared record of one script file that several script modules (or shaders) include: the
// file, its code document, the error text of the last compilation that concerned it and the
// runtime errors last reported for it.
#pragma once

#include "runtime/updaters/LambdaBroadcaster.h"

#include <juce_gui_extra/juce_gui_extra.h>

namespace vezu
{

class ExternalScriptFile : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<ExternalScriptFile>;

    enum class ResourceType
    {
        EmbeddedInSnippet = 0,
        FileBased = 1
    };

    /** One line of the script engine's error output:
        source "(" line [, column] ")" ":" kind ":" message. */
    struct RuntimeError
    {
        enum Level
        {
            Error = 0,
            Warning = 1,
            Invalid = 2
        };

        RuntimeError() = default;

        /** Never fails: a line without a message gives an Invalid record. */
        explicit RuntimeError (const juce::String& line);

        int level = Invalid;
        juce::String source;
        int lineNumber = 0;
        juce::String message;
    };

    using RuntimeErrorList = juce::Array<RuntimeError, juce::DummyCriticalSection>;

    /** Stores the file and its modification time (0 when it cannot be read); the document
        starts empty. */
    explicit ExternalScriptFile (const juce::File& f);

    /** A script of the embedded collection (no file on disk), known by the reference scripts
        include it by. */
    static Ptr forEmbeddedScript (const juce::String& reference);

    ~ExternalScriptFile() override;

    /** No file for an embedded script. */
    juce::File getFile() const { return file; }

    bool isEmbeddedScript() const noexcept { return embeddedReference.isNotEmpty(); }

    /** The file's full path, or an embedded script's reference. */
    juce::String getPath() const { return embeddedReference.isNotEmpty() ? embeddedReference : file.getFullPathName(); }
    juce::CodeDocument& getFileDocument() noexcept { return document; }

    ResourceType getResourceType() const noexcept { return resourceType; }
    void setResourceType (ResourceType t) noexcept { resourceType = t; }

    /** Milliseconds since 1970 when the file was last read or written; 0 for an unreadable file. */
    juce::int64 getLastModificationTime() const noexcept { return modificationTime; }
    void setLastModificationTime (juce::int64 t) noexcept { modificationTime = t; }

    /** Replaces the runtime errors with one record per line of the text (LF, CRLF and a lone CR
        each end a line; the text after the last break is a line too) and sends the list to the
        listeners of runtimeErrorBroadcaster at once. The calling thread; not the audio thread. */
    void setRuntimeErrors (const juce::String& errorText);
    const RuntimeErrorList& getRuntimeErrors() const noexcept { return runtimeErrors; }

    void setCompileError (juce::String error) { compileError = std::move (error); }
    juce::String getCompileError() const { return compileError; }

    /** Carries a pointer to the live list, not a copy. */
    LambdaBroadcaster<const RuntimeErrorList*> runtimeErrorBroadcaster;

private:
    RuntimeErrorList runtimeErrors;
    juce::String compileError;
    const juce::File file;
    juce::String embeddedReference;
    juce::CodeDocument document;
    juce::int64 modificationTime = 0;
    ResourceType resourceType = ResourceType::FileBased;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ExternalScriptFile)
    JUCE_DECLARE_NON_COPYABLE (ExternalScriptFile)
};

} // namespace vezu
