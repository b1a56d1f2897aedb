// Pool item metadata: the keys and values per item type, loop markers from WAV and AIFF
// readers, reuse of the metadata object on reload, and the reported sizes.

#include "pools/files/FileHandlerBase.h"
#include "pools/pools/PoolItemMetadata.h"
#include "support/AudioFiles.h"

#include <gtest/gtest.h>

namespace
{

using vezu::FileHandlerBase;
using vezu::SharedFileReference;

// Supplies a length and metadata pairs without any audio file, so the loop cases can hold
// combinations a real writer would not produce. The base class exposes these values as plain
// fields that a real reader fills from its header.
class FakeReader final : public juce::AudioFormatReader
{
public:
    FakeReader (juce::int64 length, juce::StringPairArray values) : juce::AudioFormatReader (nullptr, "fake")
    {
        sampleRate = 48000.0;
        numChannels = 1;
        lengthInSamples = length;
        bitsPerSample = 24;
        metadataValues = std::move (values);
    }

    // Reports success without touching the buffers; the metadata tests do not look at samples.
    bool readSamples (int* const*, int, int, juce::int64, int) override { return true; }
};

juce::StringPairArray pairs (std::initializer_list<std::pair<const char*, const char*>> values)
{
    juce::StringPairArray result;
    for (const auto& [key, value] : values)
        result.set (key, value);
    return result;
}

// Keeps the order in which the properties were set, so tests that compare the result also fix the
// key order. A var that holds no object gives an empty list.
juce::StringArray keysOf (const juce::var& metadata)
{
    juce::StringArray keys;
    if (auto* object = metadata.getDynamicObject())
        for (const auto& p : object->getProperties())
            keys.add (p.name.toString());
    return keys;
}

TEST (PoolItemMetadata, ReadsLoopMarkersFromWavAndAiffReaders)
{
    struct Case
    {
        const char* what;
        juce::int64 length;
        juce::StringPairArray values;
        // Two conditions switch a loop off while its offsets stay visible: start equal to end, and
        // an AIFF loop type of 0. An end below the start does not, as the case with 50 and 0
        // shows.
        bool loopEnabled;
        // Both are clipped to the reader's length. In the case beyond the end, 5000 and 9000 each
        // become 1000, which makes them equal and so disables the loop.
        int loopStart, loopEnd;
    };

    // WAV offsets are read directly, AIFF ones through cue points. Start identifier 7 is looked up
    // among the CueLabel identifiers, found at cue 0, and Cue0Offset gives 120; identifier 8 leads
    // to cue 1 and 640. A cue is tried as the start first, so one that matches both leaves the end
    // at 0. Without a MetaDataSource the loop values are ignored, even if they are present.
    const Case cases[] = {
        { "WAV loop", 1000, pairs ({ { "MetaDataSource", "WAV" }, { "Loop0Start", "100" }, { "Loop0End", "900" } }),
          true, 100, 900 },
        { "WAV loop beyond the end", 1000,
          pairs ({ { "MetaDataSource", "WAV" }, { "Loop0Start", "5000" }, { "Loop0End", "9000" } }), false, 1000,
          1000 },
        { "WAV loop at zero", 1000, pairs ({ { "MetaDataSource", "WAV" }, { "Loop0Start", "0" }, { "Loop0End", "0" } }),
          false, 0, 0 },
        { "WAV without loop values", 1000, pairs ({ { "MetaDataSource", "WAV" } }), false, 0, 0 },
        { "AIFF sustain loop", 1000,
          pairs ({ { "MetaDataSource", "AIFF" },
                   { "Loop0Type", "1" },
                   { "Loop0StartIdentifier", "7" },
                   { "Loop0EndIdentifier", "8" },
                   { "NumCuePoints", "2" },
                   { "CueLabel0Identifier", "7" },
                   { "Cue0Offset", "120" },
                   { "CueLabel1Identifier", "8" },
                   { "Cue1Offset", "640" } }),
          true, 120, 640 },
        { "AIFF play mode 0", 1000,
          pairs ({ { "MetaDataSource", "AIFF" },
                   { "Loop0Type", "0" },
                   { "Loop0StartIdentifier", "7" },
                   { "Loop0EndIdentifier", "8" },
                   { "NumCuePoints", "2" },
                   { "CueLabel0Identifier", "7" },
                   { "Cue0Offset", "120" },
                   { "CueLabel1Identifier", "8" },
                   { "Cue1Offset", "640" } }),
          false, 120, 640 },
        { "AIFF cue matching both identifiers sets only the start", 1000,
          pairs ({ { "MetaDataSource", "AIFF" },
                   { "Loop0Type", "1" },
                   { "Loop0StartIdentifier", "3" },
                   { "Loop0EndIdentifier", "3" },
                   { "NumCuePoints", "1" },
                   { "CueLabel0Identifier", "3" },
                   { "Cue0Offset", "50" } }),
          true, 50, 0 },
        { "AIFF with equal offsets", 1000,
          pairs ({ { "MetaDataSource", "AIFF" },
                   { "Loop0Type", "1" },
                   { "Loop0StartIdentifier", "1" },
                   { "Loop0EndIdentifier", "2" },
                   { "NumCuePoints", "2" },
                   { "CueLabel0Identifier", "1" },
                   { "Cue0Offset", "77" },
                   { "CueLabel1Identifier", "2" },
                   { "Cue1Offset", "77" } }),
          false, 77, 77 },
        { "no metadata source", 1000, pairs ({ { "Loop0Start", "100" }, { "Loop0End", "900" } }), false, 0, 0 },
    };

    for (const auto& c : cases)
    {
        FakeReader reader (c.length, c.values);
        juce::var metadata;
        vezu::fillPoolItemMetadata (reader, metadata);

        // All four keys are written even when there is no loop, so callers can read them without
        // testing for presence.
        EXPECT_EQ (keysOf (metadata), juce::StringArray ({ "SampleRate", "LoopEnabled", "LoopStart", "LoopEnd" }))
            << c.what;
        EXPECT_EQ (double (metadata["SampleRate"]), 48000.0) << c.what;
        EXPECT_EQ (bool (metadata["LoopEnabled"]), c.loopEnabled) << c.what;
        EXPECT_EQ (int (metadata["LoopStart"]), c.loopStart) << c.what;
        EXPECT_EQ (int (metadata["LoopEnd"]), c.loopEnd) << c.what;
    }
}

TEST (PoolItemMetadata, LoadsAWavFileWithItsLoopThroughTheFormatManager)
{
    juce::MemoryBlock wav;
    {
        // The inner scope destroys the writer, which completes the WAV header and trims the block.
        // Reading the bytes before that would see an unfinished file.
        juce::WavAudioFormat format;
        // NumSampleLoops tells the JUCE writer how many loops to store; without it the Loop0
        // values would not reach the file.
        const auto values = pairs (
            { { "NumSampleLoops", "1" }, { "Loop0Start", "10" }, { "Loop0End", "60000" }, { "Loop0Type", "0" } });
        // A successfully created writer owns the output stream, so the raw pointer needs no delete
        // here.
        std::unique_ptr<juce::AudioFormatWriter> writer (
            format.createWriterFor (new juce::MemoryOutputStream (wav, false), 48000.0, 2, 24, values, 0));
        ASSERT_NE (writer, nullptr);
        juce::AudioBuffer<float> tone (2, 500);
        tone.clear();
        tone.setSample (0, 3, 0.5f);
        writer->writeFromAudioSampleBuffer (tone, 0, 500);
    }

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    juce::AudioBuffer<float> audio;
    juce::var metadata;
    vezu::loadPoolItem (std::make_unique<juce::MemoryInputStream> (wav, false), audio, metadata, formats, 0);

    EXPECT_EQ (audio.getNumChannels(), 2);
    EXPECT_EQ (audio.getNumSamples(), 500);
    EXPECT_NEAR (audio.getSample (0, 3), 0.5f, 1.0e-6f);
    EXPECT_EQ (double (metadata["SampleRate"]), 48000.0);
    EXPECT_EQ (int (metadata["LoopStart"]), 10);
    // The file says 60000 but holds 500 samples. The start of 10 lies inside and stays, so the
    // loop remains enabled.
    EXPECT_EQ (int (metadata["LoopEnd"]), 500) << "clipped to the length";
    EXPECT_TRUE (bool (metadata["LoopEnabled"]));

    // A stream no format accepts leaves item and metadata as they were.
    juce::var untouched ("before");
    // Three samples, so that a loader clearing or resizing the buffer on failure would show.
    juce::AudioBuffer<float> kept (1, 3);
    vezu::loadPoolItem (std::make_unique<juce::MemoryInputStream> ("no audio", 8, false), kept, untouched, formats, 0);
    EXPECT_EQ (kept.getNumSamples(), 3);
    EXPECT_EQ (untouched.toString(), "before");

    // A header alone that claims 4 GB of samples is refused before a buffer is sized for them.
    juce::AudioBuffer<float> refused;
    // The data length claims 4294967280 bytes, but no data follows the 44-byte header. The size is
    // judged against the stream, and the error message names what the stream can hold.
    const auto result =
        vezu::loadPoolItem (std::make_unique<juce::MemoryInputStream> (vezu::test::wavHeader (0xfffffff0u, 0), true),
                            refused, metadata, formats, 0);
    EXPECT_TRUE (result.getErrorMessage().contains ("more than its 44 bytes can hold")) << result.getErrorMessage();
    EXPECT_EQ (refused.getNumSamples(), 0);
}

// The key "Non-retina size: " really includes the colon and the trailing space, so lookups have to
// spell it that way.
TEST (PoolItemMetadata, DescribesImagesAndKeepsKeysOfAReusedObject)
{
    struct Case
    {
        int width, height;
        juce::String size, nonRetina;
    };

    // The half size appears when the dimensions divide evenly: 800 x 600 gives 400 x 300, while
    // the odd 801 gives no entry. A null image counts as 0 x 0 and still gets both keys.
    const Case cases[] = {
        { 801, 600, "801 px x 600 px", {} },
        { 800, 600, "800 px x 600 px", "400 px x 300 px" },
        { 0, 0, "0 px x 0 px", "0 px x 0 px" },
    };

    for (const auto& c : cases)
    {
        const auto image = c.width > 0 ? juce::Image (juce::Image::ARGB, c.width, c.height, true) : juce::Image();
        juce::var metadata;
        vezu::fillPoolItemMetadata (image, metadata);
        EXPECT_EQ (metadata["Size"].toString(), c.size);
        EXPECT_EQ (metadata.hasProperty ("Non-retina size: "), c.nonRetina.isNotEmpty()) << c.size;
        // A missing key reads as a void var, whose string is empty, so this also holds for the
        // case without a half size.
        EXPECT_EQ (metadata["Non-retina size: "].toString(), c.nonRetina) << c.size;
    }

    juce::var metadata;
    vezu::fillPoolItemMetadata (juce::Image (juce::Image::ARGB, 800, 600, true), metadata);
    auto* object = metadata.getDynamicObject();
    // The second fill writes into the existing object and does not clear it. The half size of the
    // 800-pixel image therefore remains beside the size of the 801-pixel one; a caller who wants
    // no leftovers starts from a void var, as the loop above does.
    vezu::fillPoolItemMetadata (juce::Image (juce::Image::ARGB, 801, 600, true), metadata);
    EXPECT_EQ (metadata.getDynamicObject(), object);
    EXPECT_EQ (metadata["Size"].toString(), "801 px x 600 px");
    EXPECT_EQ (metadata["Non-retina size: "].toString(), "400 px x 300 px") << "kept from the earlier fill";

    // Loading decodes and caches the image under the reference's hash code.
    juce::MemoryOutputStream png;
    juce::PNGImageFormat().writeImageToStream (juce::Image (juce::Image::ARGB, 6, 4, true), png);
    juce::Image loaded;
    juce::var loadedMetadata;
    vezu::loadPoolItem (std::make_unique<juce::MemoryInputStream> (png.getData(), png.getDataSize(), true), loaded,
                        loadedMetadata, 0x5eed);
    EXPECT_EQ (loaded.getWidth(), 6);
    EXPECT_TRUE (juce::ImageCache::getFromHashCode (0x5eed).isValid());

    // A different hash code keeps this apart from the image cached above. Unlike the audio loader,
    // which leaves its target alone, a failed decode here replaces the image with an invalid one
    // and still fills the metadata.
    vezu::loadPoolItem (std::make_unique<juce::MemoryInputStream> ("garbage", 7, true), loaded, loadedMetadata, 0x5eee);
    EXPECT_FALSE (loaded.isValid());
    EXPECT_EQ (loadedMetadata["Size"].toString(), "0 px x 0 px");
}

TEST (PoolItemMetadata, DescribesSampleMapsMidiFilesAndTexts)
{
    // The mode may arrive as a number or as text, since trees parsed from XML hold strings; both
    // forms of 2 have to mean the same. The void value stands for a map without the property and
    // falls back to single files.
    for (const auto& [saveMode, expected] :
         { std::pair{ juce::var (2), "Monolith" }, std::pair{ juce::var (0), "Single files" },
           std::pair{ juce::var ("2"), "Monolith" }, std::pair{ juce::var(), "Single files" } })
    {
        juce::ValueTree map ("samplemap");
        map.setProperty ("ID", "Keys", nullptr).setProperty ("RRGroupAmount", 2, nullptr);
        if (!saveMode.isVoid())
            map.setProperty ("SaveMode", saveMode, nullptr);
        map.appendChild (juce::ValueTree ("sample"), nullptr);

        juce::var metadata;
        vezu::fillPoolItemMetadata (map, metadata);
        EXPECT_EQ (keysOf (metadata),
                   juce::StringArray ({ "ID", "Round Robin Groups", "Sample Mode", "Mic Positions", "Samples" }));
        EXPECT_EQ (metadata["Sample Mode"].toString(), expected);
        EXPECT_EQ (int (metadata["Samples"]), 1);
        // The map has no such property, yet the key is listed above: the entry exists with a void
        // value.
        EXPECT_TRUE (metadata["Mic Positions"].isVoid());
    }

    SharedFileReference<juce::MidiFile> midi;
    midi.setId ("groove");
    juce::var midiMetadata;
    vezu::fillPoolItemMetadata (midi, midiMetadata);
    EXPECT_EQ (midiMetadata["ID"].toString(), "groove");

    // Starts with an object that already has a property, to show the contrast with images: for
    // texts the object is replaced by a new, empty one, so "Old" is gone.
    juce::var textMetadata = juce::var (new juce::DynamicObject());
    textMetadata.getDynamicObject()->setProperty ("Old", 1);
    auto* previous = textMetadata.getDynamicObject();
    vezu::fillPoolItemMetadata (SharedFileReference<juce::String>(), textMetadata);
    EXPECT_NE (textMetadata.getDynamicObject(), previous);
    EXPECT_TRUE (keysOf (textMetadata).isEmpty());

    // A sample map read from a file stream is parsed as XML.
    const auto file = juce::File::createTempFile (".xml");
    file.replaceWithText ("<samplemap ID=\"FromXml\"><sample/><sample/></samplemap>");
    juce::ValueTree fromFile;
    juce::var fileMetadata;
    // The stream is handed over and destroyed with this statement, so the file is closed before it
    // gets deleted.
    vezu::loadPoolItem (std::make_unique<juce::FileInputStream> (file), fromFile, fileMetadata);
    file.deleteFile();
    EXPECT_EQ (fromFile["ID"].toString(), "FromXml");
    EXPECT_EQ (int (fileMetadata["Samples"]), 2);
}

// The unit depends on the item type: bytes for audio and images, child count for sample maps,
// characters for texts, and a musical length for MIDI.
TEST (PoolItemMetadata, ReportsItemSizes)
{
    // 2 channels x 100 samples x 4 bytes per float.
    EXPECT_EQ (vezu::getPoolItemSize (juce::AudioBuffer<float> (2, 100)), 800);
    EXPECT_EQ (vezu::getPoolItemSize (juce::AudioBuffer<float>()), 0);
    // 10 x 5 pixels at 4 bytes each.
    EXPECT_EQ (vezu::getPoolItemSize (juce::Image (juce::Image::ARGB, 10, 5, true)), 200);
    EXPECT_EQ (vezu::getPoolItemSize (juce::Image()), 0);

    juce::ValueTree map ("samplemap");
    map.appendChild (juce::ValueTree ("sample"), nullptr);
    map.appendChild (juce::ValueTree ("sample"), nullptr);
    EXPECT_EQ (vezu::getPoolItemSize (map), 2);
    EXPECT_EQ (vezu::getPoolItemSize (juce::ValueTree()), 0);

    SharedFileReference<juce::String> text;
    // Seven UTF-8 bytes but four characters: three two-byte letters and the exclamation mark.
    text.getData() = juce::CharPointer_UTF8 ("\xc3\xa4\xc3\xb6\xc3\xbc!");
    EXPECT_EQ (vezu::getPoolItemSize (text), 4);

    struct MidiCase
    {
        // A value above zero is set as ticks per quarter note; -1 just means that the file keeps
        // the format it starts with.
        short timeFormat;
        double lastEvent; // negative: no events
        juce::int64 size;
    };

    // At 480 ticks per quarter, 960 ticks are two quarters and give 8, so one unit is 120 ticks.
    // 1000.7 would be 8.3 units and is cut to 8. In a file with the initial format one unit is 24
    // ticks, so the same 960 gives 40.
    for (const auto& c :
         { MidiCase{ 480, -1.0, 0 }, MidiCase{ 480, 960.0, 8 }, MidiCase{ 480, 1000.7, 8 }, MidiCase{ -1, 960.0, 40 } })
    {
        SharedFileReference<juce::MidiFile> midi;
        // A new file starts with a frame-based (negative) time format.
        if (c.timeFormat > 0)
            midi.getData().setTicksPerQuarterNote (c.timeFormat);
        // Guards the premise of the last case: should a new MidiFile ever start with a positive
        // format, this fails instead of the size being misjudged.
        ASSERT_EQ (midi.getData().getTimeFormat() > 0, c.timeFormat > 0);

        juce::MidiMessageSequence track;
        if (c.lastEvent >= 0.0)
            track.addEvent (juce::MidiMessage::noteOn (1, 60, juce::uint8 (90)), c.lastEvent);
        midi.getData().addTrack (track);

        EXPECT_EQ (vezu::getPoolItemSize (midi), c.size) << c.timeFormat << " " << c.lastEvent;
    }
}

TEST (PoolItemMetadata, NamesTheFolderKindAndPanelOfEachItemType)
{
    EXPECT_EQ (vezu::getPoolSubDirectoryKind<juce::AudioBuffer<float>>(), FileHandlerBase::AudioFiles);
    EXPECT_EQ (vezu::getPoolSubDirectoryKind<juce::Image>(), FileHandlerBase::Images);
    EXPECT_EQ (vezu::getPoolSubDirectoryKind<juce::ValueTree>(), FileHandlerBase::SampleMaps);
    EXPECT_EQ (vezu::getPoolSubDirectoryKind<SharedFileReference<juce::MidiFile>>(), FileHandlerBase::MidiFiles);
    EXPECT_EQ (vezu::getPoolSubDirectoryKind<SharedFileReference<juce::String>>(),
               FileHandlerBase::AdditionalSourceCode);

    EXPECT_EQ (vezu::getPoolPanelId<juce::AudioBuffer<float>>().toString(), "AudioFilePool");
    EXPECT_EQ (vezu::getPoolPanelId<juce::Image>().toString(), "ImagePool");
    EXPECT_EQ (vezu::getPoolPanelId<juce::ValueTree>().toString(), "SampleMapPool");
    EXPECT_EQ (vezu::getPoolPanelId<SharedFileReference<juce::MidiFile>>().toString(), "MidiFilePool");
    // Texts have no panel, so code that looks one up by id has to handle a null identifier.
    EXPECT_TRUE (vezu::getPoolPanelId<SharedFileReference<juce::String>>().isNull());

    EXPECT_EQ (FileHandlerBase::getSubDirectoryName (FileHandlerBase::DspNetworks), "DspNetworks");
    // This name ends in a slash while the one above does not, so joining paths must cope with
    // both.
    EXPECT_EQ (FileHandlerBase::getSubDirectoryName (FileHandlerBase::AdditionalSourceCode), "AdditionalSourceCode/");
    // A kind without a folder yields an empty name and the match-all wildcard instead of an error.
    EXPECT_TRUE (FileHandlerBase::getSubDirectoryName (13).isEmpty());
    EXPECT_EQ (FileHandlerBase::getWildcardForFiles (13), "*.*");
}

} // namespace
