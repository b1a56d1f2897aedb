// A reference to one pooled resource (audio file, image, sample map, MIDI file, text),
// independent of where it lives: in the embedded pool files, in the project's or an
// expansion's folders, or anywhere on disk. Pools find entries by the 64-bit hash code of the
// reference string; two references are equal exactly when their hash codes are.
//
// Reference strings carry a location wildcard as a prefix ("{PROJECT_FOLDER}",
// "{SAMPLE_FOLDER}", "{AUDIO_FILES}", "{EXP::name}") or are full paths. Every
// "{PROJECT_FOLDER}" reference to an audio file, image, sample map or MIDI file is an embedded
// resource; only the kind Samples resolves it to a folder.
//
// An immutable value after construction: copy it freely between threads.

#pragma once

#include "pools/files/FileHandlerBase.h"
#include "pools/references/PoolReferenceResolver.h"

#include <memory>

namespace vezu
{

/** False for a location wildcard ("{PROJECT_FOLDER}..."); true for a path that starts with a slash or a
    backslash, or with a drive letter ("C:"). Saved states and pool references use this test. */
bool isAbsolutePathString (const juce::String& text);

class PoolBase;

/** The expansion name of a reference that starts with "{EXP::": up to the last "}" of the text
    (as the expression ^\{EXP::(.*)\} matches); empty for any other reference. Pool references
    and the expansion handler read the name with this one function, so they never disagree. */
juce::String getExpansionIdFromReference (const juce::String& reference);

class PoolEntryReference
{
public:
    enum Mode
    {
        Invalid = 0,
        AbsolutePath,
        ExpansionPath,
        ProjectPath,
        EmbeddedResource
    };

    /** An invalid reference: empty string, no file, hash code 0. */
    PoolEntryReference() = default;

    /** Builds and resolves a reference string of a FileHandlerBase::SubDirectories kind. The
        resolver may be null: then no folder and no expansion resolves. Never fails: strings that
        match no rule give an invalid reference. */
    PoolEntryReference (const PoolReferenceResolver* resolver, const juce::String& referenceString,
                        int subDirectoryType);

    /** Resolves without folders and expansions. */
    PoolEntryReference (std::nullptr_t, const juce::String& referenceString, int subDirectoryType)
        : PoolEntryReference (static_cast<const PoolReferenceResolver*> (nullptr), referenceString, subDirectoryType)
    {
    }

    /** An embedded resource served by the data provider of the pool. */
    PoolEntryReference (PoolBase* pool, const juce::String& referenceString, int subDirectoryType);

    /** From the object form; a value without an object gives an invalid reference. The pool's
        own description makes it a constructor; the networks' summary calls it fromDragDescription. */
    explicit PoolEntryReference (const juce::var& objectForm);

    /** "HashCode", "Mode", "Reference", "Type", "File", in this order. */
    juce::var createObjectForm() const;

    const juce::String& getReferenceString() const noexcept { return reference; }
    const juce::File& getFile() const noexcept { return file; }
    Mode getMode() const noexcept { return mode; }
    juce::int64 getHashCode() const noexcept { return hashCode; }
    int getFileType() const noexcept { return type; }
    PoolBase* getPool() const noexcept { return pool; }

    bool isEmbeddedReference() const noexcept { return mode == EmbeddedResource; }
    bool isAbsoluteFile() const noexcept { return mode == AbsolutePath; }

    /** The resolved full path; empty when nothing resolved to a file. */
    juce::String getFilePath() const { return file.getFullPathName(); }

    /** Why a reference string was refused (its path would leave the folder its wildcard names);
        empty for every reference that was not refused. */
    const juce::String& getErrorMessage() const noexcept { return error; }

    /** For AbsolutePath: the file exists and is no folder. Invalid: false. Other modes: true
        without looking at the disk. */
    bool isValid() const;

    /** A new stream on the resource, or null when it cannot be opened. */
    std::unique_ptr<juce::InputStream> createInputStream() const;

    bool operator== (const PoolEntryReference& other) const noexcept { return hashCode == other.hashCode; }
    bool operator!= (const PoolEntryReference& other) const noexcept { return hashCode != other.hashCode; }

    /** The hash of a reference string: h = h * 101 + code point, modulo 2^64, as signed. */
    static juce::int64 hashOf (const juce::String& referenceString) noexcept;

private:
    void resolve (const PoolReferenceResolver* resolver, const juce::String& s);
    void resolveFullPath (const PoolReferenceResolver* resolver, const juce::String& s);
    bool refuseIfOutside (const juce::String& s, const juce::String& childPath);

    juce::String reference;
    juce::File file;
    Mode mode = Invalid;
    juce::int64 hashCode = 0;
    PoolBase* pool = nullptr;
    int type = FileHandlerBase::numSubDirectories;
    juce::String error;
};

} // namespace vezu
