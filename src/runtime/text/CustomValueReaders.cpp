/*
 * Maps a one-byte kind to the function that reads such a value from a stream. Registration and
 * lookup share one fixed-size table behind a spin lock; entries are added but never removed or
 * replaced, and kind 0 is reserved to mark a free slot.
 */
#include "runtime/text/CustomValueReaders.h"

#include "runtime/containers/VariantBuffer.h"

#include <array>

namespace vezu::CustomValueReaders
{
namespace
{
struct ReaderTable
{
    // Fills slot 0, which leaves maxKinds - 1 slots for add. A buffer that cannot be read comes
    // back as a void var.
    ReaderTable()
    {
        // Sample buffers are known from the start: a stream read before the first buffer is made
        // would otherwise lose its buffers.
        entries[0] = { VariantBuffer::binaryTag, [] (juce::InputStream& body)
                       {
                           auto b = VariantBuffer::readBinaryForm (body);
                           return b != nullptr ? juce::var (b.get()) : juce::var();
                       } };
    }

    struct Entry
    {
        juce::uint8 kind = 0;
        Reader reader = nullptr;
    };

    // The caller must hold the lock and have ruled out kind 0, which would match the first free
    // slot.
    const Entry* find (juce::uint8 kind) const noexcept
    {
        for (const auto& e : entries)
            if (e.kind == kind)
                return &e;

        return nullptr;
    }

    juce::SpinLock lock;
    std::array<Entry, maxKinds> entries;
};

ReaderTable& getReaderTable()
{
    // Built on first use, so registering from another file's static initialiser works whatever the
    // initialisation order.
    static ReaderTable table;
    return table;
}
} // namespace

bool add (juce::uint8 kind, Reader reader)
{
    if (kind == 0 || reader == nullptr)
        return false;

    auto& t = getReaderTable();
    const juce::SpinLock::ScopedLockType sl (t.lock);

    // The first reader of a kind stays. The check and the insertion below share one lock, so two
    // threads cannot both add the same kind.
    if (t.find (kind) != nullptr)
        return false;

    for (auto& e : t.entries)
    {
        if (e.kind == 0)
        {
            e = { kind, reader };
            return true;
        }
    }

    // All slots are taken; the table does not grow.
    return false;
}

bool contains (juce::uint8 kind)
{
    if (kind == 0)
        return false;

    auto& t = getReaderTable();
    const juce::SpinLock::ScopedLockType sl (t.lock);
    return t.find (kind) != nullptr;
}

int getNumKinds()
{
    auto& t = getReaderTable();
    const juce::SpinLock::ScopedLockType sl (t.lock);
    int n = 0;

    for (const auto& e : t.entries)
        n += e.kind != 0 ? 1 : 0;

    return n;
}

juce::var read (juce::uint8 kind, juce::InputStream& body)
{
    if (kind == 0)
        return {};

    // The reader is copied out under the lock and called after its release. Reading a stream can
    // take long, and a reader that calls read again for a nested value would deadlock, since a
    // SpinLock is not re-entrant.
    Reader reader = nullptr;

    {
        auto& t = getReaderTable();
        const juce::SpinLock::ScopedLockType sl (t.lock);

        if (auto* e = t.find (kind))
            reader = e->reader;
    }

    // An unregistered kind gives a void var without consuming anything from the stream, so
    // skipping the body is left to the caller.
    return reader != nullptr ? reader (body) : juce::var();
}

} // namespace vezu::CustomValueReaders
