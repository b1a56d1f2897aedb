// orvallis-render as a user runs it, with damaged inputs, presets and outputs: each is refused
// with its exit code and a message naming the fault, and the existing output stays as it was.
// The accepted preset forms are applied.

#include "support/TestPaths.h"
#include "FrontendTestSupport.h"
#include "hosting/PluginLoader.h"
#include "support/AudioFiles.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{

// The exit code stays -1 when the program cannot be started, which matches none of the codes the
// tests expect.
struct Run
{
    int exitCode = -1;
    juce::String output;
};

// Starts the program from an argument list, without a shell, so paths need no quoting. The plug-in
// option is added here, so callers pass only the input, the output and further options.
Run runRender (const juce::StringArray& arguments)
{
    juce::StringArray command;
    command.add (ORVALLIS_RENDER_PATH);
    command.addArray (arguments);
    command.add ("--plugin");
    command.add (ORVALLIS_VST3_PATH);

    juce::ChildProcess process;
    Run run;
    if (!process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return run;

    // The output is read to its end before the wait. The other way round, a child that fills the
    // pipe would block on its write while the test waits for it to exit.
    run.output = process.readAllProcessOutput();
    process.waitForProcessToFinish (60000);
    run.exitCode = (int) process.getExitCode();
    return run;
}

// An assertion that fails in here returns only from this helper; the calling test goes on unless
// it checks for the failure itself.
void writeBytes (const juce::File& file, const juce::MemoryBlock& bytes)
{
    file.deleteFile();
    // replaceWithData deletes the file when it is given no bytes, so an empty file has to be
    // created explicitly.
    if (bytes.isEmpty())
        ASSERT_TRUE (file.create().wasOk());
    else
        ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
}

// A PCM WAV header with the given claims, followed by dataBytes of silence.
juce::MemoryBlock wavFile (int channels, juce::uint32 rate, juce::uint32 claimedDataBytes, size_t dataBytes)
{
    juce::MemoryOutputStream out;
    // Two bytes a sample, cut to the header field's 16 bits: 65 channels give 130, while 32768
    // channels give 65536, which wraps to 0.
    const auto blockAlign = (juce::uint16) (channels * 2);
    out.write ("RIFF", 4);
    // The RIFF size follows the bytes really written, not the claimed ones: 4 for the WAVE tag, 24
    // for the format chunk, 8 for the data chunk's header and then the samples.
    out.writeInt ((int) (36 + dataBytes));
    out.write ("WAVEfmt ", 8);
    out.writeInt (16);
    out.writeShort (1);
    // 32768 is stored as the bit pattern 0x8000, which a reader using signed 16-bit numbers takes
    // for -32768.
    out.writeShort ((short) (juce::uint16) channels);
    out.writeInt ((int) rate);
    // The product is unsigned and wraps: 48000 Hz in stereo gives 192000, but 2100000000 * 4
    // leaves 4105032704.
    out.writeInt ((int) (rate * blockAlign));
    out.writeShort ((short) blockAlign);
    out.writeShort (16);
    out.write ("data", 4);
    // This is the field the damaged cases falsify; it may differ from the number of zero bytes
    // written next.
    out.writeInt ((int) claimedDataBytes);
    out.writeRepeatedByte (0, dataBytes);
    return out.getMemoryBlock();
}

// The bytes are taken without a terminating zero, as a text file holds them.
juce::MemoryBlock text (const juce::String& s)
{
    return juce::MemoryBlock (s.toRawUTF8(), s.getNumBytesAsUTF8());
}

// JUCE's binary XML, the form the VST3 hosting saves a plug-in's state in.
juce::MemoryBlock binaryXml (const juce::String& xml)
{
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    // The length counts the zero byte written after the text, because the stream operator writes
    // the characters alone.
    out.writeInt ((int) xml.getNumBytesAsUTF8() + 1);
    out << xml;
    out.writeByte (0);
    return out.getMemoryBlock();
}

// One row of the refusal table. The prepare step puts the damaged file in place, absolute() then
// turns the arguments into paths, and the message is a fragment that must occur somewhere in the
// program's combined output.
struct RenderCase
{
    const char* name;
    std::function<void (const juce::File& folder)> prepare;
    juce::StringArray arguments; // relative to the folder
    int exitCode;
    const char* message;
};

class RenderRefusals : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // createTempFile only picks an unused name; the directory itself is made on the next line.
        folder = juce::File::createTempFile ("render-refusals");
        ASSERT_TRUE (folder.createDirectory());
        // The valid input the tests share: 9600 bytes at 4 bytes a frame are 2400 frames, or 0.05
        // s at 48 kHz.
        writeBytes (folder.getChildFile ("ok.wav"), wavFile (2, 48000, 9600, 9600));
    }

    void TearDown() override
    {
        ::chmod (folder.getChildFile ("fifo").getFullPathName().toRawUTF8(), 0644);
        folder.deleteRecursively();
    }

    // Options and plain numbers pass through unchanged and everything else becomes a path in the
    // test folder. So "--sample-rate", "1" stays as it is while "out.wav" is expanded. A test file
    // must therefore not have a name made of digits alone.
    juce::StringArray absolute (const juce::StringArray& arguments) const
    {
        juce::StringArray result;
        for (const auto& a : arguments)
            result.add (
                a.startsWith ("--") || a.containsOnly ("0123456789") ? a : folder.getChildFile (a).getFullPathName());
        return result;
    }

    juce::File folder;
};

} // namespace

TEST_F (RenderRefusals, DamagedInputsPresetsAndOutputsAreRefusedWithAMessage)
{
    // The XML is well formed, with every tag closed, so its depth is the only thing to refuse. It
    // has to outlive the table below, since one prepare step holds it by reference.
    const auto deepXml = "<ControlData>" + juce::String::repeatedString ("<a>", 50000) +
                         juce::String::repeatedString ("</a>", 50000) + "</ControlData>";

    // The rows share one folder and run in order, so files from earlier rows are still there and
    // each prepare step overwrites the name it uses. In the row claiming gigabytes, 0xF0000000
    // must be read as unsigned to appear as 4026531840 in the message.
    const std::vector<RenderCase> cases = {
        { "channel count read as negative",
          [] (const juce::File& f) { writeBytes (f.getChildFile ("in.wav"), wavFile (32768, 48000, 64, 64)); },
          { "in.wav", "out.wav" },
          1,
          "claims 32768 channels" },
        { "more channels than supported",
          [] (const juce::File& f) { writeBytes (f.getChildFile ("in.wav"), wavFile (65, 48000, 130, 130)); },
          { "in.wav", "out.wav" },
          1,
          "claims 65 channels" },
        { "data longer than the file",
          [] (const juce::File& f) { writeBytes (f.getChildFile ("in.wav"), wavFile (2, 48000, 100000000, 400)); },
          { "in.wav", "out.wav" },
          1,
          "truncated or damaged" },
        { "gigabytes of data claimed",
          [] (const juce::File& f) { writeBytes (f.getChildFile ("in.wav"), wavFile (2, 48000, 0xF0000000u, 400)); },
          { "in.wav", "out.wav" },
          1,
          "claims 4026531840 bytes of audio but holds 400" },
        { "rate of 1 Hz",
          [] (const juce::File& f) { writeBytes (f.getChildFile ("in.wav"), wavFile (2, 1, 400, 400)); },
          { "in.wav", "out.wav" },
          1,
          "sample rate of 1 Hz" },
        { "rate of 2.1 GHz",
          [] (const juce::File& f) { writeBytes (f.getChildFile ("in.wav"), wavFile (2, 2100000000u, 400, 400)); },
          { "in.wav", "out.wav" },
          1,
          "8000 to 384000 Hz" },
        { "not audio",
          [] (const juce::File& f) { writeBytes (f.getChildFile ("in.wav"), text ("hello")); },
          { "in.wav", "out.wav" },
          1,
          "not a readable audio file" },
        { "XML nested 50,000 deep",
          [&] (const juce::File& f) { writeBytes (f.getChildFile ("p.xml"), text (deepXml)); },
          { "ok.wav", "out.wav", "--preset", "p.xml" },
          1,
          "deeper than 256 levels" },
        { "negative base-64 size",
          [] (const juce::File& f)
          {
              // The number before the dot is the decoded size in bytes; here it carries a minus
              // sign.
              writeBytes (f.getChildFile ("p.state"),
                          binaryXml ("<VST3PluginState><IComponent>-5.AAAA</IComponent></VST3PluginState>"));
          },
          { "ok.wav", "out.wav", "--preset", "p.state" },
          1,
          "IComponent has no valid size field" },
        { "base-64 size of 2147483647",
          [] (const juce::File& f)
          {
              // This is the largest signed 32-bit value, while the four characters after the dot
              // can hold 3 bytes at most.
              writeBytes (f.getChildFile ("p.state"),
                          binaryXml ("<VST3PluginState><IComponent>2147483647.AAAA</IComponent></VST3PluginState>"));
          },
          { "ok.wav", "out.wav", "--preset", "p.state" },
          1,
          "claims 2147483647 bytes" },
        { "binary XML length beyond the file",
          [] (const juce::File& f)
          {
              auto bytes = binaryXml ("<VST3PluginState/>");
              // The text has 18 characters, so the length field says 19 with the terminator.
              // Cutting 4 of the 27 bytes leaves only 15 after the 8-byte header.
              bytes.setSize (bytes.getSize() - 4);
              writeBytes (f.getChildFile ("p.state"), bytes);
          },
          { "ok.wav", "out.wav", "--preset", "p.state" },
          1,
          "length field does not fit" },
        { "garbage preset",
          [] (const juce::File& f) { writeBytes (f.getChildFile ("p.bin"), text ("\x01\x02garbage\x7f")); },
          { "ok.wav", "out.wav", "--preset", "p.bin" },
          1,
          "neither a saved state, XML nor a value tree" },
        { "empty preset",
          [] (const juce::File& f) { writeBytes (f.getChildFile ("p.xml"), {}); },
          { "ok.wav", "out.wav", "--preset", "p.xml" },
          1,
          "is empty" },
        { "user preset without interface values",
          [] (const juce::File& f) { writeBytes (f.getChildFile ("p.xml"), text ("<Preset Version=\"1.0.1\"/>")); },
          { "ok.wav", "out.wav", "--preset", "p.xml" },
          1,
          "without interface values" },
        { "tree of another kind",
          [] (const juce::File& f)
          { writeBytes (f.getChildFile ("p.xml"), text ("<Processor Type=\"SynthChain\"/>")); },
          { "ok.wav", "out.wav", "--preset", "p.xml" },
          1,
          "not the plug-in's state" },
        { "missing preset",
          [] (const juce::File&) {},
          { "ok.wav", "out.wav", "--preset", "none.xml" },
          1,
          "file not found" },
        { "output is a directory",
          [] (const juce::File& f) { f.getChildFile ("dir").createDirectory(); },
          { "ok.wav", "dir" },
          1,
          "is a directory" },
        { "output is a FIFO",
          [] (const juce::File& f) { ::mkfifo (f.getChildFile ("fifo").getFullPathName().toRawUTF8(), 0644); },
          { "ok.wav", "fifo" },
          1,
          "is not a regular file" },
        { "output folder missing", [] (const juce::File&) {}, { "ok.wav", "none/out.wav" }, 1, "does not exist" },
        { "rate option out of range",
          [] (const juce::File&) {},
          { "ok.wav", "out.wav", "--sample-rate", "1" },
          2,
          "--sample-rate needs" },
    };

    // This text stands for an existing output. It is not audio, so a render that wrote anything to
    // the file would be noticed.
    const juce::String kept ("an earlier render");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto out = folder.getChildFile ("out.wav");
        // The text is written again for each row, so a row that damages the file does not make the
        // later ones fail too.
        ASSERT_TRUE (out.replaceWithText (kept));
        c.prepare (folder);

        const auto run = runRender (absolute (c.arguments));
        EXPECT_EQ (run.exitCode, c.exitCode) << run.output;
        EXPECT_TRUE (run.output.contains (c.message)) << run.output;
        EXPECT_EQ (out.loadFileAsString(), kept) << "a refused render leaves the output alone";

        // The leading dot matches hidden files, so a temporary file the program abandoned beside
        // its output is reported. ADD_FAILURE lets the search go on and list them all.
        for (const auto& f : folder.findChildFiles (juce::File::findFiles, false, ".*partial*"))
            ADD_FAILURE() << "left behind: " << f.getFullPathName();
    }
}

TEST_F (RenderRefusals, SymbolicLinkOutputIsWrittenThroughToItsTarget)
{
    const auto target = folder.getChildFile ("target.wav");
    // The old content is not a WAV file, so a reader that opens below proves the target was really
    // rewritten.
    ASSERT_TRUE (target.replaceWithText ("old"));
    const auto link = folder.getChildFile ("link.wav");
    ASSERT_TRUE (target.createSymbolicLink (link, true));

    const auto run = runRender ({ folder.getChildFile ("ok.wav").getFullPathName(), link.getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.output;

    // Moving a finished file onto the link's name would have replaced the link with a regular
    // file.
    EXPECT_TRUE (link.isSymbolicLink());
    juce::WavAudioFormat wav;
    // The reader takes over the released stream, and the true makes createReaderFor delete it if
    // no reader can be made.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (target.createInputStream().release(), true));
    ASSERT_NE (reader, nullptr) << "the link's target holds the render";

    // The input's 2400 frames and then the chain's tail, as the plug-in reports it.
    double tail = 0.0;
    {
        // The settings folder is declared first so that it outlasts the processor, a temporary
        // that is gone at the end of the next statement.
        vezu::test::ScopedSettingsFolder settings;
        tail = vezu::test::createProductProcessor()->getTailLengthSeconds();
    }
    // The cast drops any fraction of a frame. A tail of 0.5 s, for example, would add 24000 frames
    // and make 26400 in all.
    EXPECT_EQ (reader->lengthInSamples, 2400 + (juce::int64) (tail * 48000.0));
}

TEST_F (RenderRefusals, SavedStateAndControlDataPresetsAreApplied)
{
    // A state the hosted plug-in saved, as a project would hold it.
    juce::MemoryBlock saved;
    {
        // The inner scope releases this plug-in instance before the program loads the same bundle
        // in its own process.
        vezu::hosting::LoadedPlugin loaded;
        ASSERT_TRUE (vezu::hosting::loadVst3 (juce::File (ORVALLIS_VST3_PATH), 48000.0, 512, loaded).wasOk());
        loaded.instance->getStateInformation (saved);
    }
    writeBytes (folder.getChildFile ("saved.state"), saved);
    writeBytes (folder.getChildFile ("control.xml"), text ("<ControlData Program=\"0\" Version=\"1.0.1\"/>"));

    juce::MemoryOutputStream tree;
    // This is the binary form of a value tree, with no XML around it: the third kind of preset the
    // loop tries.
    juce::ValueTree ("ControlData").setProperty ("Program", 0, nullptr).writeToStream (tree);
    writeBytes (folder.getChildFile ("control.tree"), tree.getMemoryBlock());

    for (const auto* preset : { "saved.state", "control.xml", "control.tree" })
    {
        SCOPED_TRACE (preset);
        const auto run = runRender (absolute ({ "ok.wav", "out.wav", "--preset", preset }));
        EXPECT_EQ (run.exitCode, 0) << run.output;
        // The three runs write to the same file name, so the program's own report is checked as
        // well as its exit code.
        EXPECT_TRUE (run.output.contains ("wrote")) << run.output;
    }
}

TEST_F (RenderRefusals, TheInputIsNeverOverwrittenUnderAnyOfItsNames)
{
    const auto input = folder.getChildFile ("ok.wav");
    const auto before = input.loadFileAsString();
    ASSERT_TRUE (input.createSymbolicLink (folder.getChildFile ("link.wav"), true));
    // The folder must exist, or the system could not resolve "sub/../ok.wav" to the input.
    ASSERT_TRUE (folder.getChildFile ("sub").createDirectory());

    for (const auto* output : { "ok.wav", "link.wav", "sub/../ok.wav", "./ok.wav" })
    {
        SCOPED_TRACE (output);
        // The path is joined as plain text so that the dots reach the program; getChildFile would
        // resolve a leading "./" itself.
        const auto run = runRender ({ input.getFullPathName(), folder.getFullPathName() + "/" + output });
        EXPECT_EQ (run.exitCode, 1) << run.output;
        EXPECT_TRUE (run.output.contains ("is the input file")) << run.output;
        EXPECT_EQ (input.loadFileAsString(), before);
    }

    // Read through a link, written to the file it names: the same file.
    const auto run = runRender ({ folder.getChildFile ("link.wav").getFullPathName(), input.getFullPathName() });
    EXPECT_EQ (run.exitCode, 1) << run.output;
    EXPECT_EQ (input.loadFileAsString(), before);
}

TEST_F (RenderRefusals, AWriteErrorFailsWithAMessageAndLeavesNoOutput)
{
    // The whole render's size, then a file-size limit a few bytes short of it: the last bytes
    // fail to reach the disk when the file is closed.
    const auto full = runRender (absolute ({ "ok.wav", "full.wav" }));
    // Without a complete render there is no size to derive the limits from, so the test stops
    // here.
    ASSERT_EQ (full.exitCode, 0) << full.output;
    const auto size = folder.getChildFile ("full.wav").getSize();

    // POSIX counts ulimit -f in blocks of 512 bytes, and the division rounds down: a file of 10000
    // bytes would get 19 blocks, or 9728 bytes, 272 short. This needs a size that is no multiple
    // of 512. The second limit, 8 blocks or 4096 bytes, is reached much earlier.
    for (const auto limit : { size / 512, (juce::int64) 8 })
    {
        SCOPED_TRACE (limit);
        const auto out = folder.getChildFile ("out.wav");
        // The file must not exist beforehand, or the check at the end would say nothing about this
        // run.
        out.deleteFile();

        // Ignoring XFSZ makes the write over the limit return an error instead of killing the
        // process, and an ignored signal stays ignored across exec. The first argument after the
        // script becomes $0 and the rest $@, so the paths need no quoting. Because exec replaces
        // the shell, the exit code is the program's own.
        juce::StringArray command{ "/bin/sh",
                                   "-c",
                                   "trap '' XFSZ; ulimit -f " + juce::String (limit) + "; exec \"$0\" \"$@\"",
                                   ORVALLIS_RENDER_PATH,
                                   folder.getChildFile ("ok.wav").getFullPathName(),
                                   out.getFullPathName(),
                                   "--plugin",
                                   ORVALLIS_VST3_PATH };
        juce::ChildProcess process;
        ASSERT_TRUE (process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr));
        const auto output = process.readAllProcessOutput();
        process.waitForProcessToFinish (60000);

        EXPECT_EQ (process.getExitCode(), 1u) << output;
        EXPECT_TRUE (output.contains ("write error on")) << output;
        EXPECT_FALSE (out.exists());
    }
}

TEST_F (RenderRefusals, NonFiniteAudioFromThePlugInFailsTheRender)
{
    // 32-bit float samples that are not numbers: the plug-in silences what they make of its
    // output, and the render says so instead of writing silence.
    juce::AudioBuffer<float> samples (2, 4800);
    // Each channel gets 48 NaN samples, the first at index 50, among ordinary values of 0.1.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < samples.getNumSamples(); ++i)
            samples.setSample (ch, i, i % 100 == 50 ? std::numeric_limits<float>::quiet_NaN() : 0.1f);

    const auto input = folder.getChildFile ("nan.wav");
    // The samples are stored as 32-bit floats because integer formats cannot hold a NaN.
    vezu::test::writeWavFile (input, samples, 48000.0, 32);
    // A fatal failure inside the helper ends only the helper, so it is checked for here before the
    // render runs.
    ASSERT_FALSE (HasFatalFailure());

    const auto out = folder.getChildFile ("out.wav");
    out.deleteFile();
    const auto run = runRender ({ input.getFullPathName(), out.getFullPathName() });
    EXPECT_EQ (run.exitCode, 1) << run.output;
    EXPECT_TRUE (run.output.contains ("non-finite audio (NaN or infinity)")) << run.output;
    EXPECT_FALSE (out.exists());
}
