// The File object's audio, MIDI and ZIP content in a temporary folder: formats, mono and stereo,
// samples that are no numbers, failed writes that must keep the previous file, MIDI files with
// and without a time signature, and archives made here (one tries to write outside its target).

#include "support/MessageLoop.h"
#include "engine/KillStateHandler.h"

#include "engine/settings/GlobalSettingManager.h"
#include "processors/midi/VezuMidiSequence.h"
#include "runtime/containers/VariantBuffer.h"
#include "scripting/api/files/ScriptFile.h"
#include "scripting/api/files/ZipUnpacker.h"
#include "scripting/api/midi/ScriptingMessageHolder.h"
#include "scripting/processor/JavascriptMidiProcessor.h"
#include "support/ScriptedInterface.h"
#include "support/ApiCalls.h"

#include "ScriptFileFolder.h"
#include "support/SleepUntil.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstring>
#include <string_view>

namespace vezu::test
{
namespace
{
using ScriptingObjects::ScriptFile;
using ScriptingObjects::ScriptingMessageHolder;

// Gives back the text a File method throws as a juce::String. An exception of another type passes
// through, and a call that throws nothing gives an empty string, so comparing the result with a
// message also fails when no error came.
juce::String callError (const juce::var& object, const char* name)
{
    try
    {
        callApiMethod (object, name);
    }
    catch (const juce::String& s)
    {
        return s;
    }

    return {};
}

// The samples go in unchanged, NaN and infinity included. The var takes over the reference-counted
// object, so nobody has to delete it.
juce::var buffer (std::initializer_list<float> samples)
{
    auto* b = new VariantBuffer ((int) samples.size());
    std::copy (samples.begin(), samples.end(), b->getWritePointer());
    return juce::var (b);
}

// Builds the object that writeMidiFile accepts as a list item. A note-on and its note-off are
// given the same event id, as in the pair at 0 and 480 with id 1.
juce::var noteHolder (VezuEvent::Type type, int number, int timestamp, int eventId)
{
    VezuEvent e (type, (uint8_t) number, 100, 1);
    e.setTimeStamp (timestamp);
    e.setEventId ((uint16_t) eventId);
    auto* h = new ScriptingMessageHolder (nullptr);
    h->setMessage (e);
    return juce::var (h);
}

// Packs the pairs into an archive in memory, in the given order and without merging equal names.
// The builder owns the streams, and each stream keeps its own copy of the text (the true
// argument). The size is the UTF-8 byte count without the terminator.
juce::MemoryBlock zipOf (const std::vector<std::pair<juce::String, juce::String>>& entries)
{
    juce::ZipFile::Builder builder;

    for (const auto& [name, content] : entries)
        builder.addEntry (new juce::MemoryInputStream (content.toRawUTF8(), content.getNumBytesAsUTF8(), true), 6, name,
                          juce::Time::getCurrentTime());

    juce::MemoryOutputStream out;
    builder.writeToStream (out, nullptr);
    return out.getMemoryBlock();
}

class FileContent : public ScriptFileFolder
{
protected:
    FileContent() : ScriptFileFolder ("FileContentTest") {}
};
} // namespace

TEST_F (FileContent, AudioFilesReadBackInTheirFormatShapeAndSamples)
{
    const struct
    {
        const char* name;
        int channels, bitDepth;
        const char* format;
        bool lossless;
    } cases[] = {
        { "mono.wav", 1, 16, "WAV file", true },           { "stereo.wav", 2, 24, "WAV file", true },
        { "stereo.aif", 2, 16, "AIFF file", true },        { "mono.flac", 1, 16, "FLAC file", true },
        { "stereo.ogg", 2, 16, "Ogg-Vorbis file", false },
    };

    // A tenth of a second at the 44100 Hz used below.
    constexpr int n = 4410;
    juce::Array<juce::var> left, right;

    for (int i = 0; i < n; ++i)
    {
        // The channels differ in amplitude, sign and frequency, so a swap of left and right or a
        // doubled channel shows up in the sample comparison.
        left.add (0.5 * std::sin (i * 0.05));
        right.add (-0.25 * std::sin (i * 0.03));
    }

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // One channel is passed as a flat list of numbers, two channels as a list of lists.
        const auto data = c.channels == 1 ? juce::var (left) : juce::var (juce::Array<juce::var>{ left, right });
        ASSERT_TRUE ((bool) callApiMethod (file (c.name), "writeAudioFile", { data, 44100.0, c.bitDepth }));

        const auto meta = callApiMethod (file (c.name), "loadAudioMetadata");
        EXPECT_EQ ((double) meta["SampleRate"], 44100.0);
        EXPECT_EQ ((int) meta["NumChannels"], c.channels);
        EXPECT_EQ (meta["Format"].toString(), c.format);
        // The metadata gives the file as its full path, not as the short name it was opened with.
        EXPECT_EQ (meta["File"].toString(), path (c.name).getFullPathName());
        EXPECT_TRUE (meta["Metadata"].isObject());

        // Ogg Vorbis is lossy, so the length, bit depth and sample values are compared for the
        // other formats only.
        if (c.lossless)
        {
            EXPECT_EQ ((int) meta["NumSamples"], n);
            EXPECT_EQ ((int) meta["BitDepth"], c.bitDepth);
        }

        const auto loaded = callApiMethod (file (c.name), "loadAsAudioFile");
        std::vector<const VariantBuffer*> channels;

        // A mono file comes back as one buffer and not as a list with one item. If a stereo file
        // came back as anything but a list, channels would stay empty and the size check below
        // would fail with 0 against 2.
        if (c.channels == 1)
            channels.push_back (VariantBuffer::fromVar (loaded));
        else if (loaded.isArray())
            for (const auto& ch : *loaded.getArray())
                channels.push_back (VariantBuffer::fromVar (ch));

        ASSERT_EQ ((int) channels.size(), c.channels);

        for (int ch = 0; ch < c.channels; ++ch)
        {
            ASSERT_NE (channels[(size_t) ch], nullptr);
            // This holds for the lossy format too: whatever length the metadata reports, the
            // loaded buffer must have it.
            ASSERT_EQ (channels[(size_t) ch]->size(), (int) meta["NumSamples"]);

            if (c.lossless)
            {
                // Every 97th sample is compared, which makes 46 per channel (0 to 4365). The
                // tolerance of 1/16384 is two steps of a 16-bit sample, so rounding passes and a
                // wrong scale does not.
                for (int i = 0; i < n; i += 97)
                    EXPECT_NEAR (channels[(size_t) ch]->getReadPointer()[i], (double) (ch == 0 ? left : right)[i],
                                 1.0 / 16384.0);
            }
        }
    }
}

// Covers the ways samples can arrive: a list of numbers, one buffer, a list of buffers and a list
// of lists. A NaN or an infinity must become 0 without failing the write or shifting its
// neighbours.
TEST_F (FileContent, SamplesThatAreNoNumbersAreWrittenAsSilence)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto inf = std::numeric_limits<float>::infinity();

    const struct
    {
        const char* what;
        juce::var data;
        int channels;
    } cases[] = {
        { "numbers", juce::Array<juce::var>{ 0.5, (double) nan, (double) inf, -0.5 }, 1 },
        { "a buffer", buffer ({ 0.5f, nan, inf, -0.5f }), 1 },
        { "buffers", juce::Array<juce::var>{ buffer ({ 0.5f, nan, inf, -0.5f }), buffer ({ 0.5f, nan, inf, -0.5f }) },
          2 },
        { "a short second channel",
          juce::Array<juce::var>{ juce::Array<juce::var>{ 0.5, (double) nan, 0.0, -0.5 },
                                  juce::Array<juce::var>{ 0.5 } },
          2 },
    };

    // The cases overwrite the same file in turn. The one with the short second channel has to stay
    // last, because the check after the loop reads what it left behind.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // With 24 bits one step is about 1.2e-7, so the tolerance of 1e-6 used below leaves room
        // for rounding.
        ASSERT_TRUE ((bool) callApiMethod (file ("x.wav"), "writeAudioFile", { c.data, 48000.0, 24 }));

        const auto loaded = callApiMethod (file ("x.wav"), "loadAsAudioFile");
        // Mono gives the buffer itself, while two channels give a list whose first item is the
        // buffer.
        const auto* first = VariantBuffer::fromVar (c.channels == 1 ? loaded : loaded[0]);
        ASSERT_NE (first, nullptr);
        ASSERT_EQ (first->size(), 4);
        EXPECT_NEAR (first->getReadPointer()[0], 0.5, 1e-6);
        // An exact comparison is possible here because 0 has an exact value in integer PCM. The
        // 0.5 and -0.5 around it get a tolerance.
        EXPECT_EQ (first->getReadPointer()[1], 0.0f);
        EXPECT_EQ (first->getReadPointer()[2], 0.0f);
        EXPECT_NEAR (first->getReadPointer()[3], -0.5, 1e-6);
    }

    // The second channel was written with one sample and the first with four. It must read back as
    // 0.5 followed by zeros, so the longest channel sets the length of the file.
    const auto padded = callApiMethod (file ("x.wav"), "loadAsAudioFile");
    ASSERT_TRUE (padded.isArray());
    const auto* second = VariantBuffer::fromVar (padded[1]);
    ASSERT_NE (second, nullptr);
    EXPECT_NEAR (second->getReadPointer()[0], 0.5, 1e-6);
    EXPECT_EQ (second->getReadPointer()[3], 0.0f) << "padded with silence";
}

// A write that is refused, for whatever reason in the table, must return false and leave the
// target's old bytes in place, without leaving a temporary file next to it.
TEST_F (FileContent, AFailedAudioWriteKeepsThePreviousFileByteForByte)
{
    ASSERT_TRUE ((bool) callApiMethod (file ("keep.wav"), "writeAudioFile",
                                       { juce::Array<juce::var>{ 0.1, 0.2 }, 44100.0, 16 }));
    ASSERT_TRUE (path ("keep.xyz").replaceWithText ("previous"));

    juce::MemoryBlock wavBefore, xyzBefore;
    ASSERT_TRUE (path ("keep.wav").loadFileAsData (wavBefore));
    ASSERT_TRUE (path ("keep.xyz").loadFileAsData (xyzBefore));
    // Creates the folder along with the file in it, so that a path with a valid audio extension is
    // a directory. The file inside later proves that the folder was not replaced.
    path ("folder.wav").getChildFile ("inside").create();

    const struct
    {
        const char* name;
        juce::var data;
        int bitDepth;
    } cases[] = {
        { "keep.wav", juce::Array<juce::var>{ 0.3 }, 12 },   // WAV refuses the bit depth
        { "keep.wav", juce::var ("not audio"), 16 },         // no shape of audio
        { "keep.wav", juce::Array<juce::var>(), 16 },        // no channel
        { "keep.xyz", juce::Array<juce::var>{ 0.3 }, 16 },   // no format for the extension
        { "folder.wav", juce::Array<juce::var>{ 0.3 }, 16 }, // a folder is no audio file
    };

    for (const auto& c : cases)
        EXPECT_FALSE ((bool) callApiMethod (file (c.name), "writeAudioFile", { c.data, 44100.0, c.bitDepth }))
            << c.name;

    juce::MemoryBlock wavAfter, xyzAfter;
    ASSERT_TRUE (path ("keep.wav").loadFileAsData (wavAfter));
    ASSERT_TRUE (path ("keep.xyz").loadFileAsData (xyzAfter));
    EXPECT_EQ (wavAfter, wavBefore);
    EXPECT_EQ (xyzAfter, xyzBefore);
    EXPECT_TRUE (path ("folder.wav").getChildFile ("inside").existsAsFile());
    // Three items are expected: keep.wav, keep.xyz and folder.wav, as the count does not descend
    // into the folder. The second count below includes hidden files, so a hidden leftover would
    // make just that one fail.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles), 3)
        << "no temporary file is left";
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 3);
}

// The two reads fail differently: loadAsAudioFile throws a message the script sees, while
// loadAudioMetadata quietly gives a void value. The message for a missing file holds the full
// path, the one for an unreadable file just its name.
TEST_F (FileContent, AudioReadsOfMissingOrForeignFiles)
{
    ASSERT_TRUE (path ("text.wav").replaceWithText ("no audio here"));

    EXPECT_EQ (callError (file ("missing.wav"), "loadAsAudioFile"),
               "File " + path ("missing.wav").getFullPathName() + " does not exist");
    EXPECT_EQ (callError (file ("text.wav"), "loadAsAudioFile"), "File text.wav can not be opened");
    EXPECT_TRUE (callApiMethod (file ("missing.wav"), "loadAudioMetadata").isVoid());
    EXPECT_TRUE (callApiMethod (file ("text.wav"), "loadAudioMetadata").isVoid());
}

TEST_F (FileContent, MidiFilesTakeTheirBarsFromTheMetadataOrTheLastEvent)
{
    using T = VezuEvent::Type;
    // The text among the holders must be passed over without ending the write, which is why four
    // events are expected back from five items. The last timestamp, 1921, lies one past 2 * 960 so
    // that rounding up matters: 1920 would give 2 bars, 1921 gives 3.
    const juce::Array<juce::var> events{ noteHolder (T::NoteOn, 60, 0, 1), noteHolder (T::NoteOff, 60, 480, 1),
                                         juce::var ("skipped"), noteHolder (T::NoteOn, 64, 960, 2),
                                         noteHolder (T::NoteOff, 64, 1921, 2) };

    // The var holds the reference that keeps the object alive. The raw pointer is used just to set
    // the property and stays valid as long as the var does.
    auto* twoBars = new juce::DynamicObject();
    const juce::var metadata (twoBars);
    twoBars->setProperty ("NumBars", 2);

    // A bar count of 0 is treated like a missing one, so the length comes from the last event
    // again.
    auto* zeroBars = new juce::DynamicObject();
    const juce::var noBars (zeroBars);
    zeroBars->setProperty ("NumBars", 0);

    // The file holds the length (its end of track), not the signature: it reads back as 4/4.
    const struct
    {
        juce::var metadata;
        double bars;
    } cases[] = {
        { juce::var(), 3.0 }, // ceil (1921 / 960)
        { metadata, 2.0 },
        { noBars, 3.0 },
        { juce::var ("not an object"), 3.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.metadata.toString());
        // The same file is rewritten for each case, so a bar count left over from an earlier case
        // would be noticed in the next.
        ASSERT_TRUE ((bool) callApiMethod (file ("song.mid"), "writeMidiFile", { events, c.metadata }));

        const auto signature = callApiMethod (file ("song.mid"), "loadMidiMetadata");
        EXPECT_EQ ((double) signature["NumBars"], c.bars);
        EXPECT_EQ ((double) signature["Nominator"], 4.0);

        // The argument is the track index. The returned object carries the time signature next to
        // the events, and it must agree with what loadMidiMetadata gave.
        const auto loaded = callApiMethod (file ("song.mid"), "loadAsMidiFile", { 0 });
        EXPECT_EQ ((double) loaded["TimeSignature"]["NumBars"], c.bars);

        const auto list = loaded["Events"];
        ASSERT_EQ (list.size(), 4);
        // The numbers and times follow the order of the written list: note 60 on and off, then
        // note 64 on and off. The times must come back unscaled.
        const int numbers[] = { 60, 60, 64, 64 }, times[] = { 0, 480, 960, 1921 };

        for (int i = 0; i < 4; ++i)
        {
            auto* h = dynamic_cast<ScriptingMessageHolder*> (list[i].getObject());
            ASSERT_NE (h, nullptr);
            EXPECT_EQ (h->getMessageCopy().getNoteNumber(), numbers[i]);
            EXPECT_EQ (h->getMessageCopy().getTimeStamp(), times[i]);
        }
    }

    // Neither a list that is no list nor a missing parent folder may leave a trace. The count of 1
    // is song.mid, so it also shows that the folder "no" was not created.
    EXPECT_FALSE ((bool) callApiMethod (file ("song.mid"), "writeMidiFile", { "not a list", juce::var() }));
    EXPECT_FALSE ((bool) callApiMethod (file ("no/such/folder/song.mid"), "writeMidiFile", { events, juce::var() }));
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1) << "no temporary file is left";
}

TEST_F (FileContent, MidiReadsNeedAMidiFile)
{
    // A file of this system's own writing without any time signature: 4/4 and the bars of its end.
    juce::MidiMessageSequence track;
    track.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0.0);
    // With 960 ticks per quarter note, 7680 ticks are 8 quarters, which makes the 2 bars in 4/4
    // expected below.
    track.addEvent (juce::MidiMessage::noteOff (1, 60), 7680.0);
    juce::MidiFile plain;
    plain.setTicksPerQuarterNote (960);
    plain.addTrack (track);
    {
        // The block closes the stream, which writes out its buffer, before the file is copied and
        // read.
        juce::FileOutputStream out (path ("plain.mid"));
        ASSERT_TRUE (plain.writeTo (out));
    }

    ASSERT_TRUE (path ("plain.mid").copyFileTo (path ("upper.MID")));
    // The text starts with the tag of a MIDI header chunk, so looking at the first four bytes
    // would not be enough to reject it.
    ASSERT_TRUE (path ("text.mid").replaceWithText ("MThd but not really"));

    const auto signature = callApiMethod (file ("plain.mid"), "loadMidiMetadata");
    EXPECT_EQ ((double) signature["Nominator"], 4.0);
    EXPECT_EQ ((double) signature["Denominator"], 4.0);
    EXPECT_EQ ((double) signature["NumBars"], 2.0);
    // The file has a single track, and both -1 and 7 lie outside it. Such an index still gives
    // that track's two events and not an empty list.
    EXPECT_EQ (callApiMethod (file ("plain.mid"), "loadAsMidiFile", { -1 })["Events"].size(), 2);
    EXPECT_EQ (callApiMethod (file ("plain.mid"), "loadAsMidiFile", { 7 })["Events"].size(), 2)
        << "past the last track";

    EXPECT_TRUE (callApiMethod (file ("upper.MID"), "loadAsMidiFile", { 0 }).isVoid())
        << "the extension is case-sensitive";
    EXPECT_TRUE (callApiMethod (file ("upper.MID"), "loadMidiMetadata").isObject()) << "no extension check";
    EXPECT_TRUE (callApiMethod (file ("text.mid"), "loadMidiMetadata").isVoid());
    // An unreadable file with the right extension gives no events, whereas a wrong extension or a
    // missing file gives a void result for the whole call.
    EXPECT_EQ (callApiMethod (file ("text.mid"), "loadAsMidiFile", { 0 })["Events"].size(), 0);
    EXPECT_TRUE (callApiMethod (file ("missing.mid"), "loadAsMidiFile", { 0 }).isVoid());
}

TEST_F (FileContent, ZippedItemsAreCountedOnlyInArchives)
{
    // The temporary blocks live until the end of the whole statement, so the pointer from getData
    // stays valid during the write. Both calls pack the same entries, so the size of one fits the
    // data of the other.
    path ("three.zip")
        .replaceWithData (zipOf ({ { "a", "1" }, { "b/c", "2" }, { "d", "3" } }).getData(),
                          zipOf ({ { "a", "1" }, { "b/c", "2" }, { "d", "3" } }).getSize());
    path ("text.zip").replaceWithText ("not an archive");

    EXPECT_EQ ((int) callApiMethod (file ("three.zip"), "getNumZippedItems"), 3);
    // Something that is no archive and a file that does not exist both count as 0 items, without
    // an error for the script.
    EXPECT_EQ ((int) callApiMethod (file ("text.zip"), "getNumZippedItems"), 0);
    EXPECT_EQ ((int) callApiMethod (file ("missing.zip"), "getNumZippedItems"), 0);
}

// Extraction -------------------------------------------------------------------------------------

namespace
{
// Waits without running the message loop, for conditions that another thread makes true.
bool waitForCondition (const std::function<bool()>& f)
{
    return sleepUntil (f);
}

// Runs extractions from a real script. The script collects its progress calls in the global array
// log, and the tests read them back from there through eval. A test that extracts more than once
// has to empty log in between.
struct ZipExtraction : FileContent
{
    HeadlessModuleHost mc;
    // Declared after mc because it is built from mc's controller and must be gone before it.
    std::unique_ptr<JavascriptMidiProcessor> module =
        std::make_unique<JavascriptMidiProcessor> (mc.controller(), "Script");

    // The callback record keeps the object of each call, so that the test can look at its
    // properties after the extraction has ended.
    ZipExtraction() { compileScript (*module, "var log = [];\nfunction record(p) { log.push(p); }\n"); }

    // The module goes first, then the message loop runs for a short while with a condition that is
    // never met. Messages still queued are thus handled while mc and the folder exist.
    ~ZipExtraction() override
    {
        module = nullptr;
        runMessageLoopUntil ([] { return false; }, 20);
    }

    juce::var eval (const juce::String& code) { return evaluateLocked (*module, code); }

    // A failed ASSERT ends just this helper and not the calling test, which then goes on without
    // the archive.
    void writeZip (const juce::String& name, const std::vector<std::pair<juce::String, juce::String>>& entries)
    {
        const auto data = zipOf (entries);
        ASSERT_TRUE (path (name).replaceWithData (data.getData(), data.getSize()));
    }

    /** Runs the extraction and waits for its last call; the calls as "Status Progress CurrentFile Error". */
    juce::StringArray extract (const juce::String& archive, const juce::String& targetExpression, bool overwrite)
    {
        // The target is pasted in as script code, not as text. A caller adds the quotes for a
        // path, and can pass a File expression or a plain number instead.
        const auto code = "FileSystem.fromAbsolutePath(\"" + path (archive).getFullPathName() + "\").extractZipFile(" +
                          targetExpression + ", " + (overwrite ? "true" : "false") + ", record);";
        // The lambda limits the lock to the start of the script call. It is released before the
        // wait below, where the calls arrive and eval has to reach the script too.
        const auto r = [&]
        {
            LockHelper sl (mc.controller(), LockHelpers::Type::ScriptLock);
            return module->getScriptEngine()->execute (code);
        }();
        EXPECT_TRUE (r.wasOk()) << r.getErrorMessage();

        // Status 2 marks the last call, and -1 stands for an empty log. A log that still held an
        // earlier run would end in 2 already, and the wait would be over before the new extraction
        // had reported anything.
        EXPECT_TRUE (runMessageLoopUntil (
            [this] { return (int) eval ("log.length > 0 ? log[log.length - 1].Status : -1") == 2; }));

        juce::StringArray calls;

        for (int i = 0; i < (int) eval ("log.length"); ++i)
        {
            const auto p = eval ("log[" + juce::String (i) + "]");
            // An example is "1 0.20 ../escape.txt|": status, progress with two decimals, the
            // current entry, then the bar and no error. The bar keeps an empty entry name apart
            // from an empty error.
            calls.add (p["Status"].toString() + " " + juce::String ((double) p["Progress"], 2) + " " +
                       p["CurrentFile"].toString() + "|" + p["Error"].toString());
        }

        return calls;
    }
};
} // namespace

TEST_F (ZipExtraction, EntriesOutsideTheTargetAreNamedAndTheOthersExtracted)
{
    // Three of the five names are refused, and the extraction goes on after each. The name
    // "sub/../c.txt" would end up inside the target, but a step upwards is enough to refuse it.
    writeZip ("escape.zip", { { "a.txt", "A" },
                              { "../escape.txt", "E" },
                              { "sub/b.txt", "B" },
                              { "/abs.txt", "X" },
                              { "sub/../c.txt", "C" } });
    path ("target").createDirectory();

    const auto calls = extract ("escape.zip", "\"" + path ("target").getFullPathName() + "\"", true);

    // One call at the start, one before each entry and one at the end make seven. The progress is
    // the entry's index divided by the count, so the second entry has 1 / 5 = 0.20. Refused
    // entries are announced like the others and then named together in the last call.
    EXPECT_EQ (calls, juce::StringArray ({ "0 0.00 |", "1 0.00 a.txt|", "1 0.20 ../escape.txt|", "1 0.40 sub/b.txt|",
                                           "1 0.60 /abs.txt|", "1 0.80 sub/../c.txt|",
                                           "2 1.00 |Entries outside the target were not extracted: ../escape.txt, "
                                           "/abs.txt, sub/../c.txt" }));
    EXPECT_EQ (path ("target/a.txt").loadFileAsString(), "A");
    EXPECT_EQ (path ("target/sub/b.txt").loadFileAsString(), "B");
    EXPECT_FALSE (path ("escape.txt").exists());
    EXPECT_FALSE (path ("target/c.txt").exists());
    EXPECT_FALSE (juce::File ("/abs.txt").exists());
    // The five entries hold one byte each, and the total is 5 although just two of them became
    // files: the refused ones are counted as well.
    EXPECT_EQ ((double) eval ("log[6].TotalBytesWritten"), 5.0);
    EXPECT_EQ (eval ("log[6].Target").toString(), path ("target").getFullPathName());
}

// A target can be a File object or an absolute path as text. The first run keeps the existing
// a.txt but still writes b.txt, so an existing file skips its own entry and not the rest.
TEST_F (ZipExtraction, TargetsAndOverwriting)
{
    writeZip ("two.zip", { { "a.txt", "new" }, { "b.txt", "B" } });
    path ("target").createDirectory();
    path ("target/a.txt").replaceWithText ("old");

    extract ("two.zip", "FileSystem.fromAbsolutePath(\"" + path ("target").getFullPathName() + "\")", false);
    EXPECT_EQ (path ("target/a.txt").loadFileAsString(), "old") << "kept without overwriting";
    EXPECT_EQ (path ("target/b.txt").loadFileAsString(), "B");

    eval ("log = [];");
    extract ("two.zip", "\"" + path ("target").getFullPathName() + "\"", true);
    EXPECT_EQ (path ("target/a.txt").loadFileAsString(), "new");

    // A relative path and a number are both refused before any entry is handled, which leaves the
    // first and the last call and nothing in between.
    for (const auto* target : { "\"relative/folder\"", "5" })
    {
        eval ("log = [];");
        const auto calls = extract ("two.zip", target, true);
        ASSERT_EQ (calls.size(), 2) << target;
        EXPECT_EQ (calls[1], "2 1.00 |The target is not an absolute path: nothing was extracted");
    }

    // A relative path could have been resolved against the working directory, so that is where a
    // wrongly made folder would be.
    EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("relative").exists());
}

// With this many entries the calls for single entries are dropped, while the first and the last
// still come. The file f599 shows that the missing calls do not mean missing files.
TEST_F (ZipExtraction, ManyEntriesGiveOnlyTheFirstAndTheLastCall)
{
    std::vector<std::pair<juce::String, juce::String>> entries;

    for (int i = 0; i < 600; ++i)
        entries.emplace_back ("f" + juce::String (i), "x");

    writeZip ("many.zip", entries);
    path ("target").createDirectory();

    const auto calls = extract ("many.zip", "\"" + path ("target").getFullPathName() + "\"", true);
    EXPECT_EQ (calls, juce::StringArray ({ "0 0.00 |", "2 1.00 |" }));
    EXPECT_TRUE (path ("target/f599").existsAsFile());
}

TEST_F (ZipExtraction, WhileTheAudioRunsTheSampleLoadingThreadExtracts)
{
    // A stand-in audio thread: the kill-state handler then defers the job to its thread.
    std::atomic<bool> audioStops{ false };
    // Ticks the kill-state handler from a thread of its own until audioStops is set, which makes
    // the engine count as active. It refers to locals of the test, so it has to be joined before
    // they go.
    std::thread audio (
        [&]
        {
            while (!audioStops.load())
            {
                mc.getKillStateHandler().tick();
                juce::Thread::sleep (2);
            }
        });

    // The extraction must not start earlier: until the handler sees the engine as active, the job
    // would not take the deferred path this test is about.
    ASSERT_TRUE (waitForCondition ([&] { return mc.getKillStateHandler().isEngineActive(); }));

    writeZip ("two.zip", { { "a.txt", "A" }, { "sub/b.txt", "B" } });
    path ("target").createDirectory();
    // Clears earlier output so that the check for a refused lock at the end sees just the lines of
    // this extraction.
    mc.consoleLines().clear();

    const auto calls = extract ("two.zip", "\"" + path ("target").getFullPathName() + "\"", true);

    audioStops.store (true);
    audio.join();

    // The calls have the same order and progress as without audio, here 1 / 2 = 0.50 for the
    // second entry.
    EXPECT_EQ (calls, juce::StringArray ({ "0 0.00 |", "1 0.00 a.txt|", "1 0.50 sub/b.txt|", "2 1.00 |" }));
    EXPECT_EQ (path ("target/sub/b.txt").loadFileAsString(), "B");
    EXPECT_FALSE (mc.drainConsole().joinIntoString ("\n").contains ("Lock refused"));
}

TEST_F (ZipExtraction, LinksAreRefusedAndNothingIsWrittenThroughOne)
{
    // A link entry to a file outside, then a file entry of the same name.
    path ("outside").createDirectory();
    ASSERT_TRUE (path ("outside/x.txt").replaceWithText ("outside"));
    path ("links").createDirectory();
    // The link is made at links/x and points to outside/x.txt.
    ASSERT_TRUE (path ("outside/x.txt").createSymbolicLink (path ("links/x"), true));

    {
        // The block closes the output stream, so the archive is complete on disk before it is
        // extracted.
        juce::ZipFile::Builder builder;
        const auto add = [&builder] (const char* name, const char* content)
        {
            builder.addEntry (new juce::MemoryInputStream (content, strlen (content), true), 6, name,
                              juce::Time::getCurrentTime());
        };

        // Added as a file that is a link, it is stored as a link entry. The next entry has the
        // same name, so an extractor that created the link first would send the text "inside"
        // through it to the outside file.
        builder.addFile (path ("links/x"), 0, "x");
        add ("x", "inside");
        add ("sub/z", "Z");
        add ("y", "Y");
        juce::FileOutputStream out (path ("links.zip"));
        ASSERT_TRUE (builder.writeToStream (out, nullptr));
    }

    // Dangling from now on; the target already holds links that lead outside.
    ASSERT_TRUE (path ("outside/x.txt").deleteFile());
    path ("target").createDirectory();
    // Covers two more ways out that are already in the target: a linked folder above an entry
    // (sub/z) and a link in the place of the entry itself (y).
    ASSERT_TRUE (path ("outside").createSymbolicLink (path ("target/sub"), true));
    ASSERT_TRUE (path ("outside/y.txt").createSymbolicLink (path ("target/y"), true));

    // The second round meets the x that the first one wrote and replaces it. The links must be
    // refused in both, so allowing overwriting does not allow writing through a link.
    for (const auto overwrite : { false, true })
    {
        SCOPED_TRACE (overwrite ? "overwrite" : "keep");
        eval ("log = [];");
        const auto calls = extract ("links.zip", "\"" + path ("target").getFullPathName() + "\"", overwrite);
        ASSERT_FALSE (calls.isEmpty());
        EXPECT_EQ (calls[calls.size() - 1],
                   "2 1.00 |Links (and entries through a link) were not extracted: x, sub/z, y");
        // Just the link entry named x is refused. The file entry of that name is written as an
        // ordinary file.
        EXPECT_EQ (path ("target/x").loadFileAsString(), "inside");
        EXPECT_FALSE (path ("target/x").isSymbolicLink());
        // As these files do not exist before the extraction, one that turns up here can only have
        // been written through a link.
        EXPECT_FALSE (path ("outside/x.txt").exists());
        EXPECT_FALSE (path ("outside/y.txt").exists());
        EXPECT_FALSE (path ("outside/z").exists());
    }

    // The link at "y" is left as it was, pointing nowhere.
    EXPECT_TRUE (path ("target/y").isSymbolicLink());
    // exists follows the link, so it is false while the target is missing, although the link
    // itself is still there.
    EXPECT_FALSE (path ("target/y").exists());
}

TEST_F (ZipExtraction, ArchivesBeyondTheLimitsOrTheirHeadersWriteNothing)
{
    const auto settingsFolder = path ("settings");
    // This setting is static and outlives the fixture, so the end of the test resets it. Until
    // then the manager made below works in the temporary folder.
    GlobalSettingManager::setSettingsDirectoryForTesting (settingsFolder);
    auto settings = std::make_unique<GlobalSettingManager>();
    settings->initialiseSettingsData (mc.controller());
    mc.setGlobalSettings (settings.get());

    // Writes a limit straight into the settings tree, in its first child, and creates the
    // setting's node if there is none yet. The nullptr arguments mean no undo manager.
    const auto setLimit = [&settings] (const juce::Identifier& id, int value)
    {
        settings->getSettingsObject()
            ->getSettingsTree()
            .getChild (0)
            .getOrCreateChildWithName (id, nullptr)
            .setProperty (VezuSettings::Ids::value, value, nullptr);
    };

    // The size limit counts in megabytes, the other one in entries. The archives are chosen to
    // pass them: 2 << 20 bytes are 2 MB against 1, and six files stand against 5.
    setLimit (VezuSettings::Ids::MaxUnpackedSize, 1);
    setLimit (VezuSettings::Ids::MaxUnpackedFiles, 5);

    // Two megabytes of zeros pack into a few kilobytes.
    writeZip ("bomb.zip", { { "zeros", juce::String::repeatedString ("0", 2 << 20) } });
    // The packed file is far below 1 MB, so a refusal can only come from the unpacked size.
    EXPECT_LT (path ("bomb.zip").getSize(), 20000);

    std::vector<std::pair<juce::String, juce::String>> six;

    for (int i = 0; i < 6; ++i)
        six.emplace_back ("f" + juce::String (i), "x");

    writeZip ("six.zip", six);

    // An entry that holds more than its header gives.
    writeZip ("liar.zip", { { "a.txt", "0123456789" } });
    {
        juce::MemoryBlock data;
        ASSERT_TRUE (path ("liar.zip").loadFileAsData (data));
        auto* bytes = static_cast<uint8_t*> (data.getData());
        int patched = 0;

        // Looks for the signature that starts an entry of the central directory. Stopping 28 bytes
        // before the end keeps offset 27, the last byte written below, inside the block.
        for (size_t i = 0; i + 28 <= data.getSize(); ++i)
            if (bytes[i] == 'P' && bytes[i + 1] == 'K' && bytes[i + 2] == 1 && bytes[i + 3] == 2)
            {
                // The size takes four bytes, lowest first, so 4, 0, 0, 0 claims 4 bytes for an
                // entry that holds 10. The local header and the data stay as they were.
                bytes[i + 24] = 4; // the central directory's uncompressed size
                bytes[i + 25] = bytes[i + 26] = bytes[i + 27] = 0;
                ++patched;
            }

        // One entry gives one match. More would mean that the bytes of the signature also occur
        // elsewhere and that something else was overwritten.
        ASSERT_EQ (patched, 1);
        ASSERT_TRUE (path ("liar.zip").replaceWithData (data.getData(), data.getSize()));
    }

    struct Case
    {
        const char* archive;
        const char* error;
    };

    const Case cases[] = {
        { "bomb.zip",
          "The archive unpacks to 2 MB, more than the 1 MB allowed (the MaxUnpackedSize setting): nothing was "
          "extracted" },
        { "six.zip", "The archive holds 6 entries, more than the 5 allowed (the MaxUnpackedFiles setting): nothing was "
                     "extracted" },
        { "liar.zip", "Entry a.txt holds more than the 4 bytes its header gives" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.archive);
        // A fresh target for each case makes the final count of 0 depend on that case alone.
        path ("target").deleteRecursively();
        path ("target").createDirectory();
        eval ("log = [];");

        const auto calls = extract (c.archive, "\"" + path ("target").getFullPathName() + "\"", true);
        ASSERT_FALSE (calls.isEmpty());
        // Just the end is compared, which leaves the status and the progress open. The bar in
        // front makes the error match as a whole and not as the tail of a longer one.
        EXPECT_TRUE (calls[calls.size() - 1].endsWith (juce::String ("|") + c.error)) << calls[calls.size() - 1];
        // Folders count too, and for liar.zip this means that no partly written a.txt remains.
        EXPECT_EQ (path ("target").findChildFiles (juce::File::findFilesAndDirectories, true).size(), 0);
    }

    // Raised, the same archive unpacks.
    setLimit (VezuSettings::Ids::MaxUnpackedSize, 4);
    eval ("log = [];");
    const auto calls = extract ("bomb.zip", "\"" + path ("target").getFullPathName() + "\"", true);
    EXPECT_EQ (calls[calls.size() - 1], "2 1.00 |");
    // All 2097152 bytes arrive once the limit is 4 MB, so the refusal depended on the setting and
    // not on the archive.
    EXPECT_EQ (path ("target/zeros").getSize(), 2 << 20);

    // mc was given a plain pointer, so it has to let go of the settings before they are deleted.
    mc.setGlobalSettings (nullptr);
    settings.reset();
    GlobalSettingManager::setSettingsDirectoryForTesting ({});
}

// Unlike a refused name, an entry that cannot be written stops the extraction, and the entries
// after it are not tried.
TEST_F (ZipExtraction, AFailedEntryEndsTheExtractionWithItsReason)
{
    writeZip ("two.zip", { { "blocked/a.txt", "A" }, { "b.txt", "B" } });
    path ("target").createDirectory();
    // A file takes the place of the folder that blocked/a.txt needs, so creating that folder
    // fails.
    path ("target/blocked").replaceWithText ("a file where a folder should be");

    const auto calls = extract ("two.zip", "\"" + path ("target").getFullPathName() + "\"", true);
    // The four calls are the start, the entry, the same entry again with the reason and still at
    // 0.00, and the end, which repeats the reason.
    ASSERT_EQ (calls.size(), 4);
    EXPECT_TRUE (calls[2].startsWith ("1 0.00 blocked/a.txt|Failed to create target folder")) << calls[2];
    EXPECT_TRUE (calls[3].startsWith ("2 1.00 |Failed to create target folder")) << calls[3];
    EXPECT_FALSE (path ("target/b.txt").exists());
}

// Entry names as juce::ZipFile gives them, bytes kept as they are. A name that is not whole
// UTF-8 can reach an entry past the archive's own name check (a damaged directory that
// juce::ZipFile reads apart from it): juce::File misreads such a name's separators, so it never
// becomes a file.
TEST (ZipEntryPaths, OnlyRelativeTextNamesWithoutClimbingStepsAreSafe)
{
    // Builds the string from a start and an end pointer without checking or repairing the bytes,
    // so the broken names below reach the function as they are.
    const auto rawName = [] (std::string_view bytes) {
        return juce::String (juce::CharPointer_UTF8 (bytes.data()),
                             juce::CharPointer_UTF8 (bytes.data() + bytes.size()));
    };

    // The accepted names include a backslash and whole two-byte and three-byte characters. The
    // refused ones step upwards, start at a root, a home folder or a drive, or are not valid
    // UTF-8: in "1\xcf/b.txt" the lead byte wants a continuation and meets the slash instead.
    const struct
    {
        std::string_view name;
        bool safe;
    } cases[] = {
        { "a.txt", true },
        { "folder/sub/b.txt", true },
        { "folder\\b.txt", true },
        { "f\xc3\xa4/\xe2\x82\xac.txt", true },
        { "../x", false },
        { "a/../../x", false },
        { "/etc/x", false },
        { "~/x", false },
        { "C:x", false },
        { "1\xcf/b.txt", false },
        { "\xc3(b", false },
        { "bb\xe2", false },
        { "\xc0u]1,t..xt/b", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (ZipUnpacker::isSafeEntryPath (rawName (c.name)), c.safe) << c.name;
}

TEST_F (ZipExtraction, AnArchiveNamingAnEntryWithBytesThatAreNotTextIsRefusedWhole)
{
    // The damage goes into the second name in the central directory, where names are read from.
    const struct
    {
        const char* what;
        // Three bytes and the terminator. The three replace "bbb" exactly, so the name lengths and
        // offsets in the archive remain correct.
        const char bytes[4];
    } cases[] = {
        { "a lead byte without its continuation", "\xC3(b" },
        { "a sequence cut off by the name's end", "bb\xE2" },
        { "a zero byte", "b\0b" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        writeZip ("damaged.zip", { { "a.txt", "A" }, { "bbb", "B" } });
        juce::MemoryBlock data;
        ASSERT_TRUE (path ("damaged.zip").loadFileAsData (data));
        auto* bytes = static_cast<char*> (data.getData());
        // The name occurs twice, first in the entry's local header and then in the central
        // directory, which follows the entries. Searching from the end finds the second. The
        // content is a capital B and cannot match.
        const auto name = std::string_view (bytes, data.getSize()).rfind ("bbb");
        ASSERT_NE (name, std::string_view::npos);
        // The count is fixed because one case has a zero byte in the middle, where a string copy
        // would stop.
        std::memcpy (bytes + name, c.bytes, 3);
        ASSERT_TRUE (path ("damaged.zip").replaceWithData (data.getData(), data.getSize()));

        path ("target").deleteRecursively();
        path ("target").createDirectory();
        eval ("log = [];");
        const auto calls = extract ("damaged.zip", "\"" + path ("target").getFullPathName() + "\"", true);
        ASSERT_FALSE (calls.isEmpty());
        EXPECT_EQ (calls[calls.size() - 1], "2 1.00 |The archive names an entry with bytes that are not UTF-8 text (a "
                                            "damaged or hostile archive): nothing was extracted");
        // The first entry, a.txt, has a good name and still must not be written: one bad name
        // refuses the whole archive.
        EXPECT_EQ (path ("target").findChildFiles (juce::File::findFilesAndDirectories, true).size(), 0);
        // Counting applies the same refusal, so the archive gives 0 and not 1 or 2.
        EXPECT_EQ ((int) eval ("FileSystem.fromAbsolutePath(\"" + path ("damaged.zip").getFullPathName() +
                               "\").getNumZippedItems()"),
                   0);
    }
}

} // namespace vezu::test

namespace vezu::test
{
TEST (PartUpdater, CallsOnTheMessageThreadUntilReleased)
{
    std::atomic<int> calls{ 0 };
    std::atomic<bool> offTheMessageThread{ false };

    // The callback can tell by itself if it runs on the wrong thread, and it notes that in a flag,
    // as the check belongs on the test's own thread at the end.
    auto updater = std::make_unique<PartUpdater> (
        [&]
        {
            if (!juce::MessageManager::existsAndIsCurrentThread())
                offTheMessageThread = true;

            ++calls;
        });

    // Waiting for two calls shows that the updater repeats and does not fire just once.
    EXPECT_TRUE (runMessageLoopUntil ([&] { return calls.load() >= 2; }));

    // Released from another thread, as the extraction does: no call starts afterwards.
    std::thread ([&] { PartUpdater::release (std::move (updater)); }).join();
    // Read after the join, so the release is complete. The loop then runs on with a condition that
    // is never met, which gives a call still queued the chance to show itself as a higher count.
    const auto atRelease = calls.load();
    runMessageLoopUntil ([] { return false; }, 500);

    EXPECT_EQ (calls.load(), atRelease);
    EXPECT_FALSE (offTheMessageThread.load());
}
} // namespace vezu::test

namespace vezu::test
{
// The script fixture of the extraction serves for the File methods' argument checks too.
using ScriptFileReports = ZipExtraction;

TEST_F (ScriptFileReports, MisusedTargetsGiveTheirResultsWithoutAConsoleText)
{
    // Creates the folder src along with the file. The expressions below are script code that the
    // cases extend with a method call.
    path ("src/inner.txt").create();
    const auto src = "FileSystem.fromAbsolutePath(\"" + path ("src/inner.txt").getFullPathName() + "\")";
    const auto dir = "FileSystem.fromAbsolutePath(\"" + path ("src").getFullPathName() + "\")";
    const auto newDir = "FileSystem.fromAbsolutePath(\"" + path ("new").getFullPathName() + "\")";

    // A wrong argument gives a plain false and leaves the console empty, so a script has to look
    // at the result to notice it. The last case is the valid counterpart, with a target folder
    // that does not exist yet.
    const struct
    {
        juce::String code;
        bool result;
    } cases[] = {
        { src + ".move(5)", false },
        { src + ".copy(\"x\")", false },
        { dir + ".copyDirectory(5)", false },
        { dir + ".copyDirectory(" + newDir + ")", true }, // the copy makes the folder
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.code);
        mc.consoleLines().clear();
        EXPECT_EQ ((bool) eval (c.code), c.result);
        EXPECT_TRUE (mc.drainConsole().isEmpty());
    }

    // The copy has the file, and the original is still in place, so the refused move did not touch
    // it either.
    EXPECT_TRUE (path ("new/inner.txt").existsAsFile());
    EXPECT_TRUE (path ("src/inner.txt").existsAsFile());
}
} // namespace vezu::test

namespace vezu::test
{
using FileSystemSearch = ZipExtraction;

TEST_F (FileSystemSearch, APatternMatchesNamesWithoutCaseInTheFolderAndBelowIt)
{
    // The names mix the case of the extension and the folder depth. The file c.txt matches none of
    // the patterns, and sub/g.aif just the one with two parts.
    for (const auto* name : { "a.wav", "b.WAV", "F.Wav", "sub/d.wav", "sub/E.WAV", "c.txt", "sub/g.aif" })
        path (name).create();

    const auto dir = "FileSystem.fromAbsolutePath(\"" + folder.getFullPathName() + "\")";

    // The case of the pattern makes no difference, a semicolon separates alternatives, and without
    // the recursive flag the files in sub are left out.
    const struct
    {
        const char* pattern;
        bool recursive;
        const char* expected;
    } cases[] = {
        { "*.wav", false, "F.Wav a.wav b.WAV" },
        { "*.WAV", false, "F.Wav a.wav b.WAV" },
        { "*.wav", true, "F.Wav a.wav b.WAV sub/E.WAV sub/d.wav" },
        { "*.WAV", true, "F.Wav a.wav b.WAV sub/E.WAV sub/d.wav" },
        { "*.wav;*.AIF", true, "F.Wav a.wav b.WAV sub/E.WAV sub/d.wav sub/g.aif" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.pattern) + (c.recursive ? " recursive" : ""));
        const auto found =
            eval ("FileSystem.findFiles(" + dir + ", \"" + c.pattern + "\", " + (c.recursive ? "true" : "false") + ")");
        juce::StringArray names;

        // Keeps just the results that are existing files and turns them into paths relative to the
        // test folder, which is where the "sub/" in the expected text comes from.
        for (const auto& v : *found.getArray())
            if (auto* f = dynamic_cast<ScriptingObjects::ScriptFile*> (v.getObject());
                f != nullptr && f->getFile().existsAsFile())
                names.add (f->getFile().getRelativePathFrom (folder));

        // The sort makes the result independent of the order in which the file system lists names.
        // It respects case, so capitals come first: F.Wav before a.wav, and sub/E.WAV before
        // sub/d.wav.
        names.sort (false);
        EXPECT_EQ (names.joinIntoString (" "), c.expected);
    }
}
} // namespace vezu::test
