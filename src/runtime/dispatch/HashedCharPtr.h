// Names of the dispatch library: a text view with a precomputed 32-bit hash. Names are
// compared by hash only, never by text, so a comparison costs one integer test.

#pragma once

#include "runtime/containers/SmallBufferStorage.h"

#include <juce_core/juce_core.h>

#include <cstdint>

namespace vezu::dispatch
{

class HashedCharPtr
{
public:
    // How the name was built; None never matches, Wildcard ("*") matches everything.
    enum Origin : int
    {
        None = 0,
        FromIdentifier = 1,
        FromLiteral = 2,
        FromSubstring = 3,
        FromString = 4,
        Wildcard = 42
    };

    HashedCharPtr() noexcept = default;

    // The texts are not copied: the caller keeps them alive as long as the name is used.
    HashedCharPtr (const juce::Identifier& id) noexcept;
    HashedCharPtr (const char* zeroTerminatedLiteral) noexcept;
    HashedCharPtr (const char* text, size_t numBytes) noexcept;
    HashedCharPtr (const juce::String& s) noexcept;

    static HashedCharPtr wildcard() noexcept;

    // h = h * 31 + c over the bytes taken as signed 8-bit values, with 32-bit wrap-around.
    static int32_t hashOf (const char* text, size_t numBytes) noexcept;

    // Fails if either name is empty, succeeds if either is the wildcard, else compares hashes.
    bool matches (const HashedCharPtr& other) const noexcept;

    bool isEmpty() const noexcept { return origin == None; }
    bool isWildcard() const noexcept { return origin == Wildcard; }
    Origin getOrigin() const noexcept { return origin; }
    int32_t getHash() const noexcept { return hash; }
    size_t length() const noexcept { return numBytes; }
    const char* getText() const noexcept { return text; }

    juce::String toString() const;

private:
    void setFrom (const char* t, size_t n, Origin o) noexcept;

    const char* text = nullptr;
    size_t numBytes = 0;
    Origin origin = None;
    int32_t hash = 0;
};

// A zero-terminated text: the bytes of a path that travels with a state change, kept in the
// small buffer. The path's description gives the builder 64 inline bytes; the buffer keeps
// contents below 64 inline, so up to 62 characters and the terminator never allocate.
class SmallStringBuilder
{
public:
    SmallStringBuilder() = default;

    SmallStringBuilder& operator<< (const char* zeroTerminated);
    SmallStringBuilder& operator<< (const HashedCharPtr& name);
    SmallStringBuilder& operator<< (int number);

    const char* get() const noexcept
    {
        return bytes.getSize() > 0 ? reinterpret_cast<const char*> (bytes.getData()) : "";
    }

    size_t length() const noexcept { return bytes.getSize() > 0 ? bytes.getSize() - 1 : 0; }
    bool isUsingHeap() const noexcept { return bytes.isUsingHeap(); }

private:
    void append (const char* t, size_t n);

    SmallBufferStorage bytes; // the text and its terminator; empty until the first append

    JUCE_DECLARE_NON_COPYABLE (SmallStringBuilder)
};

} // namespace vezu::dispatch
