// Reading, serving and writing pool resource files.

#include "pools/pools/PoolDataProvider.h"
#include "pools/compression/ZCompressor.h"

namespace vezu
{
namespace
{

// These names are stored in the pool file's index. Changing one makes existing files unreadable or
// hides their properties.
const juce::Identifier poolDataId ("PoolData");
const juce::Identifier itemId ("Item");
const juce::Identifier idProperty ("ID");
const juce::Identifier hashCodeProperty ("HashCode");
const juce::Identifier chunkStartProperty ("ChunkStart");
const juce::Identifier chunkEndProperty ("ChunkEnd");

// Flattens an entry's metadata into an item: an object's properties are copied one by one, a void
// value gives a bare item, and any other value goes under "Data". A plain 5 therefore comes back
// from getAdditionalData() as an object whose Data is 5.
juce::ValueTree itemFromMetadata (const juce::var& metadata)
{
    juce::ValueTree item (itemId);

    if (auto* object = metadata.getDynamicObject())
    {
        for (const auto& property : object->getProperties())
            item.setProperty (property.name, property.value, nullptr);
    }
    else if (!metadata.isVoid())
    {
        item.setProperty ("Data", metadata, nullptr);
    }

    return item;
}

} // namespace

PoolBase::DataProvider::DataProvider (PoolBase* owningPool)
    : pool (owningPool), compressor (std::make_unique<Compressor>())
{
}

PoolBase::DataProvider::~DataProvider() = default;

// Reads a file laid out as an 8-byte little-endian index length, the compressed index, and the
// payload with all chunks. The old state is dropped before anything is read, so after a failure
// the index is empty and no entry is found.
juce::Result PoolBase::DataProvider::restorePool (std::unique_ptr<juce::InputStream> poolInput)
{
    // The pool's lock first, as every load takes them: restoring clears the pool.
    const juce::ScopedLock poolLock (pool != nullptr ? pool->getPoolLock() : lock);
    const juce::ScopedLock sl (lock);

    if (pool != nullptr)
        pool->clearData();

    input = std::move (poolInput);
    index = {};
    clearLookup();
    // Stays at -1 until a complete index has been accepted.
    payloadOffset = -1;
    totalLength = 0;

    if (input == nullptr)
        return juce::Result::fail ("No pool data");

    char lengthBytes[8] = {};
    if (input->read (lengthBytes, 8) != 8)
        return juce::Result::fail ("The pool file is truncated");

    const auto indexLength = juce::int64 (juce::ByteOrder::littleEndianInt64 (lengthBytes));

    // A length of zero is a valid pool without entries; the index stays invalid and lookups find
    // nothing.
    if (indexLength == 0)
        return juce::Result::ok();

    const auto available = input->getTotalLength() - input->getPosition();
    // Checked before the frame is allocated. With 100 bytes left after the length field, a claimed
    // 200 is refused. A stream that doesn't know its total length reports a negative one, and then
    // only the fixed limit applies. The negative test comes first because the cast to size_t would
    // turn such a length into a huge one.
    if (indexLength < 0 || (input->getTotalLength() >= 0 && indexLength > available) ||
        size_t (indexLength) > zstd::maxExpandedSize)
        return juce::Result::fail ("The pool index length is out of range");

    juce::MemoryBlock frame;
    if (input->readIntoMemoryBlock (frame, (ssize_t) indexLength) != size_t (indexLength))
        return juce::Result::fail ("The pool file is truncated");

    juce::ValueTree restored;
    zstd::ZCompressor<zstd::NoDictionaryProvider<void>> indexCompressor;

    if (auto r = indexCompressor.expand (frame, restored); r.failed())
        return juce::Result::fail ("The pool index can't be read: " + r.getErrorMessage());

    if (!restored.hasType (poolDataId))
        return juce::Result::fail ("The pool index is no PoolData tree");

    // Assigned only after the type check, so a foreign tree never becomes the index.
    index = restored;

    for (int i = 0; i < index.getNumChildren(); ++i)
    {
        const auto item = index.getChild (i);
        addToLookup (item[idProperty].toString(), juce::int64 (item[hashCodeProperty]), i);
    }

    // The stream now stands just behind the index, and chunk offsets count from here. For a stream
    // read from position 0 with a 100-byte index this is 108.
    payloadOffset = input->getPosition();
    totalLength = input->getTotalLength();
    return juce::Result::ok();
}

// Finds the item by its recorded child position instead of walking the tree. The callers hold the
// lock, as the index and the map must match.
juce::ValueTree PoolBase::DataProvider::findItem (const juce::String& referenceString) const
{
    if (!index.isValid())
        return {};

    const auto found = itemPositions.find (referenceString);
    return found != itemPositions.end() ? index.getChild (found->second) : juce::ValueTree();
}

void PoolBase::DataProvider::clearLookup()
{
    hashCodes.clear();
    itemPositions.clear();
}

// emplace() keeps the first position when a reference string occurs twice, so the earlier item is
// the one served.
void PoolBase::DataProvider::addToLookup (const juce::String& referenceString, juce::int64 hashCode, int position)
{
    hashCodes.insert (hashCode);
    itemPositions.emplace (referenceString, position);
}

std::unique_ptr<juce::InputStream> PoolBase::DataProvider::createInputStream (const juce::String& referenceString)
{
    // One stream position for all entries: seek and read under the lock.
    const juce::ScopedLock sl (lock);

    const auto item = findItem (referenceString);
    if (!item.isValid() || input == nullptr)
        return nullptr;

    // Both are relative to the payload, with the end exclusive: with a payload offset of 108, a
    // chunk from 20 to 50 is read as 30 bytes at stream position 128.
    const auto start = juce::int64 (item[chunkStartProperty]);
    const auto end = juce::int64 (item[chunkEndProperty]);
    const auto payloadLength = totalLength - payloadOffset;

    // Offsets come from the file: refuse chunks that do not lie inside the payload.
    if (start < 0 || end < start || start >= payloadLength || end > payloadLength)
        return nullptr;

    if (!input->setPosition (payloadOffset + start))
        return nullptr;

    // The chunk is copied out, so the returned stream has its own position and can be read after
    // the lock is released, whatever other entries are loaded meanwhile.
    juce::MemoryBlock chunk;
    const auto size = size_t (end - start);
    if (input->readIntoMemoryBlock (chunk, (ssize_t) size) != size)
        return nullptr;

    return std::make_unique<juce::MemoryInputStream> (std::move (chunk));
}

// Collects all chunks in memory first, because the index precedes them in the file and their
// offsets are known only once every entry has been written. Nothing reaches the output until the
// index is compressed, so an abort leaves the stream unwritten.
juce::Result PoolBase::DataProvider::writePool (std::unique_ptr<juce::OutputStream> output, double* progress)
{
    // The pool's lock first, as every load takes them: writing asks the pool for its entries.
    const juce::ScopedLock poolLock (pool != nullptr ? pool->getPoolLock() : lock);
    const juce::ScopedLock sl (lock);

    if (output == nullptr || pool == nullptr)
        return juce::Result::fail ("No pool output");

    juce::MemoryOutputStream payload;
    juce::ValueTree written (poolDataId);

    // A provider that serves a restored pool keeps the index of its own input: the written
    // offsets belong to the new file, and serving them from the old stream would read garbage.
    const bool recordIndex = input == nullptr;
    if (recordIndex)
    {
        // A ValueTree refers to shared data, so the items appended to written below appear in
        // index as well, and the recorded positions are valid for it.
        index = written;
        clearLookup();
    }

    const auto numEntries = pool->getNumLoadedFiles();

    for (int i = 0; i < numEntries; ++i)
    {
        // Gives the share of entries finished before this one: 0, 0.25, 0.5 and 0.75 for four
        // entries. The value 1 is never set here.
        if (progress != nullptr)
            *progress = double (i) / double (numEntries);

        if (juce::Thread::currentThreadShouldExit())
            return juce::Result::fail ("Aborted");

        const auto reference = pool->getReference (i);
        auto item = itemFromMetadata (pool->getAdditionalData (reference));

        if (auto* logger = juce::Logger::getCurrentLogger())
            logger->writeToLog ("Writing " + reference.getReferenceString() + " ... " +
                                juce::String (payload.getDataSize() / 1024) + " kB");

        // Set after the metadata was copied, so that a metadata property of the same name can't
        // replace the entry's identity. The chunk range below is set late for the same reason.
        item.setProperty (idProperty, reference.getReferenceString(), nullptr);
        item.setProperty (hashCodeProperty, reference.getHashCode(), nullptr);

        juce::MemoryOutputStream itemBytes;
        pool->writeItemToOutput (itemBytes, reference);

        // The payload size before and after the write gives the range. Entries of 300 and 200
        // bytes get 0 to 300 and 300 to 500, so chunks follow each other without gaps.
        item.setProperty (chunkStartProperty, juce::int64 (payload.getDataSize()), nullptr);
        payload.write (itemBytes.getData(), itemBytes.getDataSize());
        item.setProperty (chunkEndProperty, juce::int64 (payload.getDataSize()), nullptr);

        written.appendChild (item, nullptr);
        if (recordIndex)
            addToLookup (reference.getReferenceString(), reference.getHashCode(), written.getNumChildren() - 1);
    }

    // The loop tests for an abort only before each entry; this catches a request made during the
    // last one.
    if (juce::Thread::currentThreadShouldExit())
        return juce::Result::fail ("Aborted");

    juce::MemoryBlock compressedIndex;
    zstd::ZCompressor<zstd::NoDictionaryProvider<void>> indexCompressor;

    if (auto r = indexCompressor.compressValueTree (written, compressedIndex); r.failed())
        return r;

    // writeInt64() stores little-endian, which restorePool() expects. The order of the three
    // writes is the file layout, and the first failure skips the rest.
    if (!output->writeInt64 (juce::int64 (compressedIndex.getSize())) ||
        !output->write (compressedIndex.getData(), compressedIndex.getSize()) ||
        !output->write (payload.getData(), payload.getDataSize()))
        return juce::Result::fail ("Writing the pool file failed");

    output->flush();
    return juce::Result::ok();
}

// Returns a void value for an unknown entry, otherwise a new object without the identity
// properties. The chunk range stays in it, and writePool() overwrites that range if the object is
// passed back as metadata.
juce::var PoolBase::DataProvider::getAdditionalData (const PoolEntryReference& reference) const
{
    const juce::ScopedLock sl (lock);

    const auto item = findItem (reference.getReferenceString());
    if (!item.isValid())
        return {};

    auto object = new juce::DynamicObject();
    for (int i = 0; i < item.getNumProperties(); ++i)
    {
        const auto name = item.getPropertyName (i);
        if (name != idProperty && name != hashCodeProperty)
            object->setProperty (name, item[name]);
    }

    // The var takes a counted reference to the object, which deletes it with the last holder.
    return juce::var (object);
}

juce::Array<PoolEntryReference> PoolBase::DataProvider::getListOfAllEmbeddedReferences() const
{
    const juce::ScopedLock sl (lock);
    juce::Array<PoolEntryReference> references;

    if (index.isValid())
        for (const auto& item : index)
            references.add (PoolEntryReference (pool, item[idProperty].toString(),
                                                pool != nullptr ? pool->getSubDirectoryType()
                                                                : int (FileHandlerBase::numSubDirectories)));

    return references;
}

// A reference already in embedded mode is accepted without a lookup. One in another mode counts as
// embedded when its hash code is in the index; the reference string is not compared.
bool PoolBase::DataProvider::isEmbeddedReference (const PoolEntryReference& reference) const
{
    const juce::ScopedLock sl (lock);
    return reference.getMode() == PoolEntryReference::EmbeddedResource || hashCodes.count (reference.getHashCode()) > 0;
}

// Rebuilds the reference from its string and file type against this pool. It doesn't consult the
// index and so takes no lock.
PoolEntryReference PoolBase::DataProvider::getEmbeddedReference (const PoolEntryReference& reference) const
{
    return PoolEntryReference (pool, reference.getReferenceString(), reference.getFileType());
}

void PoolBase::DataProvider::setCompressor (std::unique_ptr<Compressor> newCompressor)
{
    // Null is ignored, which keeps the current compressor in place.
    const juce::ScopedLock sl (lock);
    if (newCompressor != nullptr)
        compressor = std::move (newCompressor);
}

juce::int64 PoolBase::DataProvider::getStoredSize() const
{
    const juce::ScopedLock sl (lock);
    // The length of the whole stream, index included. It is 0 without an input, and also after an
    // empty or failed restore, since totalLength is set last.
    return input != nullptr ? totalLength : 0;
}

} // namespace vezu
