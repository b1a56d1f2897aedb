// Metadata, sizes and file decoding of the pooled item types.

#include "pools/pools/PoolItemMetadata.h"
#include "runtime/text/XmlFiles.h"
#include "pools/files/FileHandlerBase.h"
#include "pools/compression/ZCompressor.h"
#include "runtime/audio/BoundedAudioRead.h"
#include "runtime/gui/ImageDecoding.h"
#include "runtime/midi/MidiFileReading.h"

namespace vezu
{
namespace
{

// A reload reuses the object the entry already carries, so keys this fill does not set stay.
juce::DynamicObject::Ptr metadataObject (const juce::var& metadata)
{
    // A var holding an object hands it back, so a fill changes that object in place and other vars
    // holding the same object see the new values. A void var gets a new object, which stays
    // unattached until the fill assigns it to the var at its end.
    if (auto* existing = metadata.getDynamicObject())
        return existing;

    return new juce::DynamicObject();
}

juce::String sizeText (int width, int height)
{
    return juce::String (width) + " px x " + juce::String (height) + " px";
}

// The fallback is for a missing key only. A key that is present but holds no number gives 0, as
// getIntValue does for such text.
int metadataInt (const juce::StringPairArray& values, const juce::String& key, int fallback)
{
    return values.containsKey (key) ? values[key].getIntValue() : fallback;
}

} // namespace

// The panel identifiers are function-local statics: made once, under the language's
// thread-safe initialisation.
template <> juce::Identifier getPoolPanelId<juce::AudioBuffer<float>>()
{
    static const juce::Identifier id ("AudioFilePool");
    return id;
}

template <> juce::Identifier getPoolPanelId<juce::Image>()
{
    static const juce::Identifier id ("ImagePool");
    return id;
}

template <> juce::Identifier getPoolPanelId<juce::ValueTree>()
{
    static const juce::Identifier id ("SampleMapPool");
    return id;
}

template <> juce::Identifier getPoolPanelId<SharedFileReference<juce::MidiFile>>()
{
    static const juce::Identifier id ("MidiFilePool");
    return id;
}

template <> juce::Identifier getPoolPanelId<SharedFileReference<juce::String>>()
{
    return {};
}

template <> int getPoolSubDirectoryKind<juce::AudioBuffer<float>>()
{
    return FileHandlerBase::AudioFiles;
}
template <> int getPoolSubDirectoryKind<juce::Image>()
{
    return FileHandlerBase::Images;
}
template <> int getPoolSubDirectoryKind<juce::ValueTree>()
{
    return FileHandlerBase::SampleMaps;
}
template <> int getPoolSubDirectoryKind<SharedFileReference<juce::MidiFile>>()
{
    return FileHandlerBase::MidiFiles;
}
template <> int getPoolSubDirectoryKind<SharedFileReference<juce::String>>()
{
    return FileHandlerBase::AdditionalSourceCode;
}

// The cast comes first, so the whole product is computed in 64 bits. Two channels of 48000 samples
// give 2 * 48000 * 4 = 384000.
juce::int64 getPoolItemSize (const juce::AudioBuffer<float>& audio)
{
    return juce::int64 (audio.getNumChannels()) * audio.getNumSamples() * 4;
}

// Counts 4 bytes for each pixel whatever the image's pixel format is: 100 x 50 gives 20000. An
// invalid image counts as 0.
juce::int64 getPoolItemSize (const juce::Image& image)
{
    return image.isValid() ? juce::int64 (image.getWidth()) * image.getHeight() * 4 : 0;
}

juce::int64 getPoolItemSize (const juce::ValueTree& sampleMap)
{
    return sampleMap.isValid() ? sampleMap.getNumChildren() : 0;
}

// The latest end time of all tracks, in ticks, gives the length. With 960 ticks per quarter note
// and an end at 3840 the result is 3840 * 4 / 960 = 16. The multiplication precedes the integer
// division, so part quarters still count.
juce::int64 getPoolItemSize (const SharedFileReference<juce::MidiFile>& midi)
{
    const auto& file = midi.getData();
    double endTime = 0.0;

    for (int i = 0; i < file.getNumTracks(); ++i)
        endTime = juce::jmax (endTime, file.getTrack (i)->getEndTime());

    const auto format = file.getTimeFormat();
    // A positive time format is the ticks per quarter note; a negative one is SMPTE based and has
    // no such number. Both that case and 0 use 96, which also keeps the divisor from being zero.
    const auto ticksPerQuarter = format > 0 ? juce::int64 (format) : juce::int64 (96);
    return juce::int64 (endTime) * 4 / ticksPerQuarter;
}

juce::int64 getPoolItemSize (const SharedFileReference<juce::String>& text)
{
    return text.getData().length();
}

void fillPoolItemMetadata (juce::AudioFormatReader& reader, juce::var& metadata)
{
    auto object = metadataObject (metadata);
    // The loop keys are reset before the source is looked at, so a reused object does not keep the
    // loop of an earlier fill when the new file has none.
    object->setProperty ("SampleRate", reader.sampleRate);
    object->setProperty ("LoopEnabled", false);
    object->setProperty ("LoopStart", 0);
    object->setProperty ("LoopEnd", 0);

    // The 64-bit length is limited to the int range before the cast: a negative length becomes 0
    // and one beyond the int maximum becomes that maximum. All loop points are then clipped to 0
    // up to and including this length.
    const auto length =
        int (juce::jlimit (juce::int64 (0), juce::int64 (std::numeric_limits<int>::max()), reader.lengthInSamples));
    auto clip = [length] (int value) { return juce::jlimit (0, length, value); };

    const auto& values = reader.metadataValues;
    const auto source = values["MetaDataSource"];

    if (source == "WAV")
    {
        // A missing loop value reads as empty text and so as 0. For a length of 1000, points 200
        // and 5000 become 200 and 1000 and the loop is on; 1500 and 2000 both become 1000, so the
        // empty loop is off.
        const auto loopStart = clip (values["Loop0Start"].getIntValue());
        const auto loopEnd = clip (values["Loop0End"].getIntValue());
        object->setProperty ("LoopStart", loopStart);
        object->setProperty ("LoopEnd", loopEnd);
        object->setProperty ("LoopEnabled", loopStart != loopEnd && loopEnd != 0);
    }
    else if (source == "AIFF")
    {
        // AIFF loops name markers instead of sample positions. The play mode decides whether there
        // is a loop, and the markers' offsets are then looked up by identifier among the cue
        // points.
        const auto playMode = values["Loop0Type"];
        object->setProperty ("LoopEnabled", playMode.isNotEmpty() && playMode != "0");

        const auto startId = metadataInt (values, "Loop0StartIdentifier", -1);
        const auto endId = metadataInt (values, "Loop0EndIdentifier", -1);
        const auto numCuePoints = metadataInt (values, "NumCuePoints", 0);

        for (int i = 0; i < numCuePoints; ++i)
        {
            // The fallback differs from the -1 used for the loop's own identifiers, so a cue
            // without an identifier never matches a loop without one. With start 1 and end 2, a
            // cue labelled 1 at offset 100 and one labelled 2 at 900 give the loop 100 to 900.
            const auto cueId = metadataInt (values, "CueLabel" + juce::String (i) + "Identifier", -2);
            const auto offset = clip (values["Cue" + juce::String (i) + "Offset"].getIntValue());

            if (cueId == startId)
                object->setProperty ("LoopStart", offset);
            else if (cueId == endId)
                object->setProperty ("LoopEnd", offset);
        }

        // If neither marker was found, both points still hold the 0 set above, and the loop is
        // switched off even though the play mode asked for one. The same goes for two markers
        // clipped to one position.
        if (object->getProperty ("LoopStart") == object->getProperty ("LoopEnd"))
            object->setProperty ("LoopEnabled", false);
    }

    // For a void var this attaches the new object; the local pointer has kept it alive until here.
    metadata = juce::var (object.get());
}

void fillPoolItemMetadata (const juce::Image& image, juce::var& metadata)
{
    auto object = metadataObject (metadata);
    const auto width = image.isValid() ? image.getWidth() : 0;
    const auto height = image.isValid() ? image.getHeight() : 0;

    // An invalid image is described as "0 px x 0 px", so a failed load still leaves metadata to
    // show.
    object->setProperty ("Size", sizeText (width, height));

    // Half the size is given only when both sides divide evenly: 200 x 100 gives "100 px x 50 px",
    // 200 x 101 sets nothing. The colon and the trailing space belong to the key, so a lookup must
    // use them too.
    if (width % 2 == 0 && height % 2 == 0)
        object->setProperty ("Non-retina size: ", sizeText (width / 2, height / 2));

    metadata = juce::var (object.get());
}

void fillPoolItemMetadata (const juce::ValueTree& sampleMap, juce::var& metadata)
{
    auto object = metadataObject (metadata);
    object->setProperty ("ID", sampleMap["ID"]);
    object->setProperty ("Round Robin Groups", sampleMap["RRGroupAmount"]);
    // A missing property converts to 0, so a tree without "SaveMode", or an invalid one, is
    // described as "Single files".
    object->setProperty ("Sample Mode", int (sampleMap["SaveMode"]) == 2 ? "Monolith" : "Single files");
    object->setProperty ("Mic Positions", sampleMap["MicPositions"]);
    object->setProperty ("Samples", sampleMap.getNumChildren());
    metadata = juce::var (object.get());
}

void fillPoolItemMetadata (const SharedFileReference<juce::MidiFile>& midi, juce::var& metadata)
{
    auto object = metadataObject (metadata);
    object->setProperty ("ID", midi.getId());
    metadata = juce::var (object.get());
}

void fillPoolItemMetadata (const SharedFileReference<juce::String>&, juce::var& metadata)
{
    // Texts carry no metadata of their own: an object already in the var is replaced by an empty
    // one, not reused.
    metadata = juce::var (new juce::DynamicObject());
}

// The metadata is filled last, after the samples were read, so each failure returns before it and
// leaves the var as it was. Images and MIDI files differ: theirs is filled after a failure as
// well.
juce::Result loadPoolItem (std::unique_ptr<juce::InputStream> input, juce::AudioBuffer<float>& audio,
                           juce::var& metadata, juce::AudioFormatManager& formats, juce::int64)
{
    if (input == nullptr)
        return juce::Result::fail ("no data");

    auto source = BoundedAudioRead::open (formats, std::move (input));

    if (source.reader == nullptr)
        return juce::Result::fail ("no audio format reads it");

    // readWhole answers with the reason for a failure; an empty text means that the samples were
    // read.
    if (const auto why = BoundedAudioRead::readWhole (source, audio); why.isNotEmpty())
        return juce::Result::fail (why);

    fillPoolItemMetadata (*source.reader, metadata);
    return juce::Result::ok();
}

juce::Result loadPoolItem (std::unique_ptr<juce::InputStream> input, juce::Image& image, juce::var& metadata,
                           juce::int64 hashCode)
{
    juce::String error ("no image data");
    image = input != nullptr ? ImageDecoding::decode (*input, &error) : juce::Image();

    // Only a decoded image enters JUCE's image cache, filed under the caller's hash code. A failed
    // one would otherwise be found there later as a null image.
    if (image.isValid())
        juce::ImageCache::addImageToCache (image, hashCode);

    fillPoolItemMetadata (image, metadata);
    return image.isValid() ? juce::Result::ok() : juce::Result::fail (error);
}

void loadPoolItem (std::unique_ptr<juce::InputStream> input, juce::ValueTree& sampleMap, juce::var& metadata)
{
    if (input != nullptr)
    {
        // The kind of stream tells the format: a file stream means an XML sample map, which is
        // parsed from the file's path and not from the stream, and any other stream holds a
        // compressed value tree.
        if (auto* fileStream = dynamic_cast<juce::FileInputStream*> (input.get()))
        {
            if (auto xml = parseXmlFile (fileStream->getFile()))
                sampleMap = juce::ValueTree::fromXml (*xml);
        }
        else
        {
            juce::MemoryBlock bytes;
            input->readIntoMemoryBlock (bytes);

            // Expanded into a tree of its own, so bytes that cannot be read leave the caller's
            // sample map as it was.
            juce::ValueTree tree;
            if (zstd::readValueTreeFromMemoryBlock (bytes, tree))
                sampleMap = tree;
        }
    }

    fillPoolItemMetadata (sampleMap, metadata);
}

juce::Result loadPoolItem (std::unique_ptr<juce::InputStream> input, SharedFileReference<juce::MidiFile>& midi,
                           juce::var& metadata)
{
    // Read into a fresh file, so a file that does not read leaves a reloaded entry as it was.
    juce::MidiFile fresh;
    juce::String error ("no MIDI data");
    const auto ok = input != nullptr && MidiFileReading::read (*input, fresh, &error);

    // Assigned inside the shared object, so each copy of the handle sees the new file, and the
    // object's id stays.
    if (ok)
        midi.getData() = std::move (fresh);

    fillPoolItemMetadata (midi, metadata);
    return ok ? juce::Result::ok() : juce::Result::fail (error);
}

void loadPoolItem (std::unique_ptr<juce::InputStream> input, SharedFileReference<juce::String>& text,
                   juce::var& metadata)
{
    if (input != nullptr)
        text.getData() = input->readEntireStreamAsString();

    fillPoolItemMetadata (text, metadata);
}

} // namespace vezu
