/*
 * Runs a sound file, or a synthesized signal, through a hosted VST3 plug-in and writes the result
 * as a 24-bit WAV. render settles the output path and creates a hidden file beside it, renderInto
 * fills that file, and a rename puts it in place, so a failed run leaves an existing output alone.
 * Inside renderInto the order matters: input, plug-in, bus layout, preset, preparation,
 * processing, writing. Sizes claimed by audio and preset headers are held against limits before
 * memory is reserved for them. Errors travel as juce::Result, and the first one ends the run.
 */
#include "orvallis-render/Renderer.h"
#include "runtime/audio/WavChunkCheck.h"
#include "runtime/text/XmlFiles.h"

#include "hosting/PluginLoader.h"
#include "hosting/StateChunk.h"
#include "pools/compression/ZCompressor.h"

#include <cstdio>
#include <dlfcn.h>
#include <sys/stat.h>

namespace vezu::render
{

// Both channels get the same samples, and nothing is random, so equal arguments give an equal
// signal. The rate must be at least 2 Hz, or noteLength becomes 0 and the divisions by it fail.
juce::AudioBuffer<float> makeTestSignal (double sampleRate, double seconds)
{
    const auto numSamples = juce::jmax (1, static_cast<int> (sampleRate * seconds));
    juce::AudioBuffer<float> buffer (2, numSamples);

    // Plucked notes (E1, A1, D2, G2) every half second, each a few decaying harmonics, over a
    // quiet sweep from 40 Hz to 4 kHz: enough to hear gain staging, tone and the cabinet.
    const double notes[] = { 41.2, 55.0, 73.42, 98.0 };
    const auto noteLength = static_cast<int> (sampleRate * 0.5);

    double sweepPhase = 0.0;
    for (int i = 0; i < numSamples; ++i)
    {
        const auto t = static_cast<double> (i) / sampleRate;
        // At 44100 Hz a note lasts 22050 samples: sample 50000 falls in note 2 (D2), 5900 samples
        // or about 0.13 s after its start.
        const auto noteIndex = (i / noteLength) % 4;
        const auto tn = static_cast<double> (i % noteLength) / sampleRate;
        const auto f0 = notes[noteIndex];

        double pluck = 0.0;
        // Harmonic h has amplitude 1/h and decays at 3 + 2h per second, 5 for the first and 15 for
        // the sixth, so a note loses its brightness first, like a string.
        for (int h = 1; h <= 6; ++h)
            pluck += std::sin (juce::MathConstants<double>::twoPi * f0 * h * tn) * std::exp (-tn * (3.0 + h * 2.0)) / h;

        // Exponential sweep, equal time per octave: 40 Hz at the start, 400 Hz halfway, 4000 Hz at
        // the end.
        const auto sweepFreq = 40.0 * std::pow (100.0, t / seconds);
        // The phase is summed step by step because the frequency changes; multiplying the current
        // frequency by the time would sweep too fast.
        sweepPhase += juce::MathConstants<double>::twoPi * sweepFreq / sampleRate;
        const auto sweep = 0.05 * std::sin (sweepPhase);

        const auto s = static_cast<float> (0.5 * pluck + sweep);
        buffer.setSample (0, i, s);
        buffer.setSample (1, i, s);
    }

    return buffer;
}

// checkWavChunks walks the chunks and passes the format fields to this callback, which holds them
// against the renderer's limits. Runs on the raw stream, before an audio reader exists.
juce::Result checkWavHeader (juce::InputStream& in, const juce::String& name)
{
    return checkWavChunks (
        in, name,
        [&name] (const WavFormatFields& format)
        {
            if (format.channels < 1 || format.channels > limits::maxInputChannels)
                return juce::Result::fail (name + " claims " + juce::String (format.channels) + " channels; 1 to " +
                                           juce::String (limits::maxInputChannels) + " are supported");

            if (format.sampleRate < limits::minSampleRate || format.sampleRate > limits::maxSampleRate)
                return juce::Result::fail (name + " claims a sample rate of " + juce::String (format.sampleRate) +
                                           " Hz; " + juce::String (limits::minSampleRate) + " to " +
                                           juce::String (limits::maxSampleRate) + " Hz are supported");

            // Whole bytes only: 24 passes, 12 does not.
            if (format.bitsPerSample < 8 || format.bitsPerSample > 64 || format.bitsPerSample % 8 != 0)
                return juce::Result::fail (name + " claims " + juce::String (format.bitsPerSample) +
                                           " bits per sample");

            return juce::Result::ok();
        });
}

// Unlike checkWavHeader, this looks at an opened reader and so covers every registered format. The
// order counts: later tests multiply and divide by values that earlier ones have bounded.
juce::Result checkInputClaims (const juce::AudioFormatReader& reader, juce::int64 fileSize, const juce::String& name)
{
    // Header fields are claims: check them before they size anything. A channel count read
    // as signed 16 bits turns 32768 and more into a negative (or huge unsigned) number.
    const auto numChannels = (juce::int64) (int) reader.numChannels;
    // For the message, a negative count is turned back into the 16-bit number in the header:
    // -32768 is shown as 32768.
    if (numChannels < 1 || numChannels > limits::maxInputChannels)
        return juce::Result::fail (name + " claims " +
                                   juce::String (numChannels < 0 ? numChannels & 0xffff : numChannels) +
                                   " channels; 1 to " + juce::String (limits::maxInputChannels) + " are supported");

    // Written as a negated range so that NaN, which fails every comparison, is refused as well.
    if (!(reader.sampleRate >= limits::minSampleRate && reader.sampleRate <= limits::maxSampleRate))
        return juce::Result::fail (name + " claims a sample rate of " + juce::String (reader.sampleRate) + " Hz; " +
                                   juce::String (limits::minSampleRate) + " to " +
                                   juce::String (limits::maxSampleRate) + " Hz are supported");

    const auto length = reader.lengthInSamples;
    // Buffer lengths are ints, hence the first bound; the second limits the playing time at the
    // file's own rate.
    if (length < 1 || length > std::numeric_limits<int>::max() ||
        (double) length > limits::maxInputSeconds * reader.sampleRate)
        return juce::Result::fail (name + " claims " + juce::String (length) + " samples; at most " +
                                   juce::String (limits::maxInputSeconds / 3600.0) + " hours are rendered");

    // Both factors fit in 32 bits by now, so the 64-bit product can't overflow.
    if (length * numChannels > limits::maxInputSamples)
        return juce::Result::fail (name + " claims " + juce::String (length) + " samples of " +
                                   juce::String (numChannels) + " channels; at most " +
                                   juce::String (limits::maxInputSamples) + " samples in all are read");

    // Uncompressed data cannot be longer than the file that holds it.
    const auto isUncompressed = reader.getFormatName() == "WAV file" || reader.getFormatName() == "AIFF file";
    // 24-bit stereo takes 2 * 3 = 6 bytes per frame, so a file of 600 bytes holds 100 frames at
    // most. The minimum of 1 avoids a division by zero below 8 bits.
    const auto bytesPerFrame = numChannels * juce::jmax (1, (int) reader.bitsPerSample / 8);
    if (isUncompressed && length > fileSize / bytesPerFrame)
        return juce::Result::fail (name + " claims " + juce::String (length) + " samples, more than its " +
                                   juce::String (fileSize) + " bytes can hold: the file is truncated or damaged");

    return juce::Result::ok();
}

juce::Result readChecked (juce::AudioFormatReader& reader, juce::int64 fileSize, const juce::String& name,
                          juce::AudioBuffer<float>& buffer)
{
    if (auto r = checkInputClaims (reader, fileSize, name); r.failed())
        return r;

    // The checks above make these narrowing casts exact.
    buffer.setSize ((int) reader.numChannels, (int) reader.lengthInSamples);
    if (!reader.read (&buffer, 0, buffer.getNumSamples(), 0, true, true))
        return juce::Result::fail ("cannot read " + name + ": read error");

    return juce::Result::ok();
}

namespace
{

// Goes from cheap to costly: existence, raw header, reader, claims, samples. sampleRate is set
// only on success.
juce::Result readInput (const juce::File& file, juce::AudioBuffer<float>& buffer, double& sampleRate)
{
    const auto name = "input '" + file.getFullPathName() + "'";

    if (!file.existsAsFile())
        return juce::Result::fail ("cannot open " + name + ": file not found");

    // JUCE's WAV reader builds its channel layout from the header's count: checked first.
    if (juce::FileInputStream header (file); header.openedOk())
        if (auto r = checkWavHeader (header, name); r.failed())
            return r;

    juce::AudioFormatManager formats;
    vezu::registerBasicAudioFormats (formats);
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

    if (reader == nullptr)
        return juce::Result::fail ("cannot read " + name + ": not a readable audio file");

    if (auto r = readChecked (*reader, file.getSize(), name, buffer); r.failed())
        return r;

    sampleRate = reader->sampleRate;
    return juce::Result::ok();
}

juce::AudioBuffer<float> resample (const juce::AudioBuffer<float>& in, double fromRate, double toRate)
{
    // Input samples per output sample: 96000 to 48000 is 2, 44100 to 48000 is 0.91875. Rounding up
    // keeps the tail, so 1000 samples at the latter ratio become 1089.
    const auto ratio = fromRate / toRate;
    const auto outLength = static_cast<int> (std::ceil (in.getNumSamples() / ratio));
    juce::AudioBuffer<float> out (in.getNumChannels(), outLength);

    for (int ch = 0; ch < in.getNumChannels(); ++ch)
    {
        // It carries history from sample to sample, so each channel starts with a fresh one.
        juce::LagrangeInterpolator interpolator;
        // The interpolator reads ahead a few samples: give it a padded copy.
        juce::HeapBlock<float> padded (static_cast<size_t> (in.getNumSamples() + 8), true);
        std::copy (in.getReadPointer (ch), in.getReadPointer (ch) + in.getNumSamples(), padded.get());
        interpolator.process (ratio, padded.get(), out.getWritePointer (ch), outLength);
    }

    return out;
}

// The preset forms: the state JUCE's VST3 hosting saves (binary XML with base-64 chunks), the
// plug-in's own state tree ("ControlData", as a value-tree stream or as XML). All of them are
// checked before any parser sees them, then applied the way a host restores the plug-in: as the
// component chunk of its VST3 state, read back afterwards to see that it was taken.
const juce::Identifier stateType ("ControlData");

// JUCE's base-64 form is "<size>.<characters>": the size drives the allocation, so it must be a
// plain non-negative number that the characters can actually hold.
juce::Result checkBase64Chunk (const juce::String& text, const juce::String& what)
{
    const auto trimmed = text.trim();
    const auto dot = trimmed.indexOfChar ('.');
    const auto sizeText = trimmed.substring (0, dot);

    // No dot gives -1 and a leading dot 0, both refused. Ten digits at most also keep the
    // conversion below within 64 bits.
    if (dot <= 0 || dot > 10 || !sizeText.containsOnly ("0123456789"))
        return juce::Result::fail (what + " has no valid size field");

    const auto claimed = sizeText.getLargeIntValue();
    // Six bits per character, rounded down, plus one byte of slack: "3.abcd" has 4 characters and
    // so room for 4, which covers the claimed 3, while "100.abcd" is refused.
    const auto available = (juce::int64) (trimmed.length() - dot - 1) * 6 / 8 + 1;

    if (claimed > limits::maxPresetBytes || claimed > available)
        return juce::Result::fail (what + " claims " + sizeText + " bytes but holds at most " +
                                   juce::String (available));

    return juce::Result::ok();
}

juce::Result treeFromChunk (const juce::MemoryBlock& chunk, juce::ValueTree& tree, const juce::String& what)
{
    // The validity test catches data that was read without an error but gave no tree.
    if (!zstd::readValueTreeFromMemoryBlock (chunk, tree) || !tree.isValid())
        return juce::Result::fail (what + " is not a value tree");
    return juce::Result::ok();
}

// Tells the forms apart by content, not by file name: the binary magic first, then text starting
// with "<", and whatever is left is tried as a value-tree stream. The tree's type is not judged
// here; applyPreset does that.
juce::Result readPresetTree (const juce::File& file, juce::ValueTree& tree)
{
    const auto name = "preset '" + file.getFullPathName() + "'";

    if (!file.existsAsFile())
        return juce::Result::fail ("cannot read " + name + ": file not found");
    if (file.getSize() == 0)
        return juce::Result::fail (name + " is empty");
    // Tested before loading, so an oversized file is not read into memory. The shift by 20 turns
    // bytes into megabytes.
    if (file.getSize() > limits::maxPresetBytes)
        return juce::Result::fail (name + " is larger than " + juce::String (limits::maxPresetBytes >> 20) + " MB");

    juce::MemoryBlock data;
    if (!file.loadFileAsData (data))
        return juce::Result::fail ("cannot read " + name);

    // JUCE's binary XML: a magic number, the text's length, the text.
    constexpr juce::uint32 binaryXmlMagic = 0x21324356;
    juce::String xmlText;

    // Eight bytes hold the magic and the length; a shorter file can't be this form and falls
    // through to the next.
    if (data.getSize() >= 8 && juce::ByteOrder::littleEndianInt (data.getData()) == binaryXmlMagic)
    {
        const auto textLength = (juce::int64) juce::ByteOrder::littleEndianInt (data.begin() + 4);
        // The length is widened to 64 bits, so a huge value does not turn negative. A file of 108
        // bytes has room for 100 bytes of text.
        if (textLength <= 0 || textLength > (juce::int64) data.getSize() - 8)
            return juce::Result::fail (name + " is a binary XML state whose length field does not fit the file");
        xmlText = juce::String::fromUTF8 (data.begin() + 8, (int) textLength);
    }
    else if (juce::CharPointer_UTF8::isValidString (data.begin(), (int) data.getSize()) &&
             data.toString().trimStart().startsWithChar ('<'))
    {
        xmlText = data.toString();
    }
    else
    {
        if (auto r = treeFromChunk (data, tree, name); r.failed())
            return juce::Result::fail (name + " is neither a saved state, XML nor a value tree");
        return juce::Result::ok();
    }

    // Nesting is limited before parsing because JUCE's XML parser recurses into child elements.
    if (auto r = checkXmlDocument (xmlText, limits::maxXmlDepth); r.failed())
        return juce::Result::fail (name + " is not valid XML: " + r.getErrorMessage());

    const auto xml = juce::parseXML (xmlText);
    if (xml == nullptr)
        return juce::Result::fail (name + " is not valid XML");

    if (xml->hasTagName ("VST3PluginState"))
    {
        // Tests the chunks of all children, though just IComponent is decoded below.
        for (auto* chunk : xml->getChildIterator())
            if (auto r = checkBase64Chunk (chunk->getAllSubText(), name + ", " + chunk->getTagName()); r.failed())
                return r;

        auto* component = xml->getChildByName ("IComponent");
        juce::MemoryBlock chunk;
        if (component == nullptr || !chunk.fromBase64Encoding (component->getAllSubText()))
            return juce::Result::fail (name + " holds no plug-in state (IComponent)");

        return treeFromChunk (chunk, tree, name + ", IComponent");
    }

    // XML with another root is taken as a value tree in its XML form.
    tree = juce::ValueTree::fromXml (*xml);
    if (!tree.isValid())
        return juce::Result::fail (name + " is not a value tree in XML form");
    return juce::Result::ok();
}

// Needs a loaded plug-in, and renderInto calls it before prepareToPlay. A user preset is first
// merged into the plug-in's current state; a full state is used as it is. Either way the tree goes
// through the same write and read-back.
juce::Result applyPreset (juce::AudioPluginInstance& plugin, const juce::File& presetFile)
{
    const auto name = "preset '" + presetFile.getFullPathName() + "'";
    juce::ValueTree tree;

    if (auto r = readPresetTree (presetFile, tree); r.failed())
        return r;

    // A user preset's interface values go into the plug-in's own state in place of its current ones.
    if (tree.hasType ("Preset"))
    {
        const auto content = tree.getChildWithName ("Content");

        if (!content.isValid())
            return juce::Result::fail (name + " is a user preset without interface values (Content)");

        juce::MemoryBlock current;
        plugin.getStateInformation (current);
        juce::ValueTree state;

        if (!zstd::readValueTreeFromMemoryBlock (hosting::componentStateOf (current), state) ||
            !state.hasType (stateType))
            return juce::Result::fail ("the plug-in's own state could not be read to apply " + name);

        // ValueTree objects are references to shared data, so edits through data change state
        // itself.
        auto data = state.getOrCreateChildWithName ("InterfaceData", nullptr);
        data.removeAllChildren (nullptr);
        // A tree node can have one parent, and content still belongs to the preset tree, hence the
        // copy.
        data.appendChild (content.createCopy(), nullptr);
        tree = state;
    }

    // Also turns away value trees of some other kind that parsed without trouble.
    if (!tree.hasType (stateType))
        return juce::Result::fail (name + " is a \"" + tree.getType().toString() +
                                   "\" tree, not the plug-in's state (ControlData)");

    juce::MemoryOutputStream stream;
    tree.writeToStream (stream);

    juce::MemoryBlock hostState;
    // The current host state serves as the envelope: only its component chunk is exchanged, and
    // its other elements stay.
    plugin.getStateInformation (hostState);
    hostState = hosting::withComponentState (hostState, stream.getMemoryBlock());
    plugin.setStateInformation (hostState.getData(), (int) hostState.getSize());

    // The plug-in ignores a state it cannot read: what it saves now shows whether it took this one.
    juce::MemoryBlock after;
    plugin.getStateInformation (after);
    juce::ValueTree taken;
    // The result can go unchecked: if reading fails, taken stays empty and the comparison below
    // finds its properties missing.
    zstd::readValueTreeFromMemoryBlock (hosting::componentStateOf (after), taken);

    for (int i = 0; i < tree.getNumProperties(); ++i)
    {
        const auto property = tree.getPropertyName (i);
        // Compares the root's own properties, leaving out Version. The first one that differs
        // names itself in the error.
        if (property != juce::Identifier ("Version") && taken[property] != tree[property])
            return juce::Result::fail ("the plug-in did not take " + name + " (" + property.toString() + ")");
    }

    return juce::Result::ok();
}

// Where the WAV goes: a symbolic link is written through to its target; a directory, a FIFO or
// a device is refused rather than replaced.
juce::Result resolveOutput (const juce::File& requested, juce::File& target)
{
    target = requested;
    // The hop limit ends a cycle such as a -> b -> a. What remains then is still a link, which the
    // lstat test below refuses as not a regular file.
    for (int hops = 0; target.isSymbolicLink() && hops < 16; ++hops)
        target = target.getLinkedTarget();

    const auto name = "output '" + requested.getFullPathName() + "'";

    if (target.isDirectory())
        return juce::Result::fail (name + " is a directory");

    struct stat info
    {
    };
    // A failing lstat normally means that nothing is there yet, which is fine for an output. lstat
    // looks at the entry itself and does not follow links.
    if (::lstat (target.getFullPathName().toRawUTF8(), &info) == 0 && !S_ISREG (info.st_mode))
        return juce::Result::fail (name + " exists and is not a regular file");

    if (!target.getParentDirectory().isDirectory())
        return juce::Result::fail ("cannot write " + name + ": folder " +
                                   target.getParentDirectory().getFullPathName() + " does not exist");

    return juce::Result::ok();
}

// Refuses an output that is the input itself (the same file under any name, through links too):
// the render would replace what it reads.
juce::Result checkOutputIsNotInput (const Options& options, const juce::File& target)
{
    struct stat in
    {
    }, out{};

    // With no input file, or an output that does not exist yet, there is nothing to collide.
    if (options.input == juce::File() || ::stat (options.input.getFullPathName().toRawUTF8(), &in) != 0 ||
        ::stat (target.getFullPathName().toRawUTF8(), &out) != 0)
        return juce::Result::ok();

    // Device and inode together identify a file, so hard links are recognised as well as paths
    // spelled differently.
    if (in.st_dev == out.st_dev && in.st_ino == out.st_ino)
        return juce::Result::fail ("output '" + options.output.getFullPathName() + "' is the input file '" +
                                   options.input.getFullPathName() + "': it is not overwritten");

    return juce::Result::ok();
}

// Declared ahead because render calls it; the definition follows in the second unnamed namespace,
// which is the same one within a source file.
juce::Result renderInto (const Options& options, const juce::File& destination, const ProgressCallback& progress);

} // namespace

juce::Result render (const Options& options, const ProgressCallback& progress)
{
    // The output is checked, and a file beside it created, before anything is rendered; the
    // WAV goes into that file and replaces the output only when complete.
    juce::File target;
    if (auto r = resolveOutput (options.output, target); r.failed())
        return r;
    if (auto r = checkOutputIsNotInput (options, target); r.failed())
        return r;

    // For "out.wav" the name is ".out.wav.partial-" and a random hex number, so parallel runs
    // don't share a file. A sibling lies in the same folder, as rename can't move a file between
    // file systems.
    const auto temporary =
        target.getSiblingFile ("." + target.getFileName() + ".partial-" +
                               juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
    if (!temporary.create())
        return juce::Result::fail ("cannot write output '" + options.output.getFullPathName() + "': folder " +
                                   target.getParentDirectory().getFullPathName() + " is not writable");

    const auto result = renderInto (options, temporary, progress);
    if (result.failed())
    {
        // The partial file is removed on both failure paths, here and after a failed rename.
        temporary.deleteFile();
        return result;
    }

    // rename replaces an existing target in one step, so a reader sees the old file or the
    // complete new one.
    if (std::rename (temporary.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
    {
        temporary.deleteFile();
        return juce::Result::fail ("cannot replace output '" + options.output.getFullPathName() + "'");
    }

    return juce::Result::ok();
}

namespace
{
// The output blocks the plug-in reports having silenced because they held NaN or infinity (its
// own count over the process; 0 for a bundle that keeps none). The bundle must be loaded.
juce::uint64 silencedNonFiniteBlocks (const juce::File& bundle)
{
    juce::uint64 total = 0;

    for (const auto& library : bundle.getChildFile ("Contents").findChildFiles (juce::File::findFiles, true, "*.so"))
    {
        // RTLD_NOLOAD gives a handle only if the library is already in the process, so nothing is
        // loaded just to be asked. A successful call still adds a reference, which dlclose gives
        // back.
        if (auto* handle = ::dlopen (library.getFullPathName().toRawUTF8(), RTLD_LAZY | RTLD_NOLOAD))
        {
            using Count = unsigned long long (*)();

            // A library without this symbol adds nothing to the total.
            if (auto* count = reinterpret_cast<Count> (::dlsym (handle, "orvallisSilencedNonFiniteBlocks")))
                total += count();

            ::dlclose (handle);
        }
    }

    return total;
}

bool holdsNonFinite (const juce::AudioBuffer<float>& b)
{
    for (int ch = 0; ch < b.getNumChannels(); ++ch)
        for (int i = 0; i < b.getNumSamples(); ++i)
            if (!std::isfinite (b.getSample (ch, i)))
                return true;

    return false;
}

// Passes the writer's bytes on to a stream it does not own, keeping the furthest position
// written: what the file must hold once flushed.
class WrittenExtent final : public juce::OutputStream
{
public:
    // Both references must outlive this object: the writer deletes it, while the caller goes on
    // using the stream and the extent.
    WrittenExtent (juce::OutputStream& s, juce::int64& e) : target (s), extent (e) {}

    void flush() override { target.flush(); }
    bool setPosition (juce::int64 p) override { return target.setPosition (p); }
    juce::int64 getPosition() override { return target.getPosition(); }

    bool write (const void* data, size_t numBytes) override
    {
        const auto ok = target.write (data, numBytes);
        // The maximum matters because the WAV writer seeks back to complete its header: the
        // position then drops to the start of the file, but the extent keeps the end.
        extent = juce::jmax (extent, target.getPosition());
        return ok;
    }

private:
    juce::OutputStream& target;
    juce::int64& extent;
};

// Writes only to destination; options.output appears just in messages. The file is opened after
// all audio has been processed and found finite.
juce::Result renderInto (const Options& options, const juce::File& destination, const ProgressCallback& progress)
{
    juce::AudioBuffer<float> input;
    double inputRate = 44100.0;

    if (options.input == juce::File())
        input = makeTestSignal (options.sampleRate > 0.0 ? options.sampleRate : inputRate, 8.0);
    else if (auto r = readInput (options.input, input, inputRate); r.failed())
        return r;

    // A rate of 0 means "as the input". The test signal was already made at the wanted rate, so
    // only real files are resampled.
    const auto sampleRate = options.sampleRate > 0.0 ? options.sampleRate : inputRate;
    if (options.input != juce::File() && sampleRate != inputRate)
        input = resample (input, inputRate, sampleRate);

    if (options.blockSize < 1 || options.blockSize > 65536)
        return juce::Result::fail ("block size must be between 1 and 65536");

    hosting::LoadedPlugin plugin;
    if (auto r = hosting::loadVst3 (options.plugin, sampleRate, options.blockSize, plugin); r.failed())
        return r;

    auto& processor = *plugin.instance;

    // One channel runs as mono, everything else as stereo; of an input with more than two
    // channels, the first two are used.
    const auto wantMono = input.getNumChannels() == 1;
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (wantMono ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo());
    layout.outputBuses.add (wantMono ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo());
    // The layout is settled before prepareToPlay, since a plug-in sizes its processing for its
    // channels there.
    if (!processor.setBusesLayout (layout))
        return juce::Result::fail ("the plug-in refused a " + juce::String (wantMono ? "mono" : "stereo") + " layout");

    if (options.preset != juce::File())
        if (auto r = applyPreset (processor, options.preset); r.failed())
            return r;

    const auto numChannels = wantMono ? 1 : 2;
    processor.setRateAndBufferSizeDetails (sampleRate, options.blockSize);
    processor.prepareToPlay (sampleRate, options.blockSize);

    // Reverbs and the like ring on after the input. The clamp keeps an infinite tail to 10 s; a
    // tail of 2.5 s at 48000 Hz adds 120000 samples.
    const auto tailSamples = static_cast<int> (juce::jlimit (0.0, 10.0, processor.getTailLengthSeconds()) * sampleRate);
    const auto totalSamples = input.getNumSamples() + tailSamples;

    juce::AudioBuffer<float> output (numChannels, totalSamples);
    // Clearing leaves silence behind the input, which feeds the plug-in while its tail plays out.
    output.clear();
    for (int ch = 0; ch < numChannels; ++ch)
        output.copyFrom (ch, 0, input, juce::jmin (ch, input.getNumChannels() - 1), 0, input.getNumSamples());

    juce::AudioBuffer<float> block (numChannels, options.blockSize);
    juce::MidiBuffer midi;
    // The count runs for the whole process, so just the growth since this point belongs to the
    // render.
    const auto silencedBefore = silencedNonFiniteBlocks (options.plugin);
    juce::uint64 nonFiniteBlocks = 0;

    for (int pos = 0; pos < totalSamples; pos += options.blockSize)
    {
        // The last block is usually shorter: 1000 samples in blocks of 512 make 512 and 488.
        const auto n = juce::jmin (options.blockSize, totalSamples - pos);
        // The final true keeps the allocated memory when the block shrinks; contents need no
        // keeping, as the copy below fills it.
        block.setSize (numChannels, n, false, false, true);
        for (int ch = 0; ch < numChannels; ++ch)
            block.copyFrom (ch, 0, output, ch, pos, n);

        // The plug-in may leave MIDI output in the buffer, which would otherwise come back as
        // input to the next block.
        midi.clear();
        processor.processBlock (block, midi);
        nonFiniteBlocks += holdsNonFinite (block) ? 1 : 0;

        // The result goes back over the input it came from, so one buffer serves for both.
        for (int ch = 0; ch < numChannels; ++ch)
            output.copyFrom (ch, pos, block, ch, 0, n);

        if (progress)
            progress (static_cast<double> (pos + n) / totalSamples);
    }

    processor.releaseResources();

    // The plug-in silences such blocks itself and says so; a bundle that does not would pass them.
    nonFiniteBlocks += silencedNonFiniteBlocks (options.plugin) - silencedBefore;
    if (nonFiniteBlocks > 0)
        return juce::Result::fail ("the plug-in produced non-finite audio (NaN or infinity) in " +
                                   juce::String (nonFiniteBlocks) + " of its blocks: '" +
                                   options.output.getFullPathName() + "' was not written");

    std::unique_ptr<juce::FileOutputStream> file (destination.createOutputStream());
    // JUCE opens an existing file at its end to append, so the stream is rewound and the file cut
    // to nothing.
    if (file == nullptr || !file->setPosition (0) || file->truncate().failed())
        return juce::Result::fail ("cannot write output '" + options.output.getFullPathName() + "'");

    const auto writeError = [&options] (const juce::String& why)
    { return juce::Result::fail ("write error on '" + options.output.getFullPathName() + "'" + why); };

    juce::int64 extent = 0;
    juce::WavAudioFormat wav;
    // The writer owns the wrapper and not the file stream, so the stream can still be flushed and
    // checked once the writer is gone.
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new WrittenExtent (*file, extent), sampleRate,
                                                                          static_cast<unsigned int> (numChannels), 24,
                                                                          juce::StringPairArray(), 0));
    if (writer == nullptr)
        return juce::Result::fail ("cannot write a WAV file at " + juce::String (sampleRate) + " Hz");

    if (!writer->writeFromAudioSampleBuffer (output, 0, output.getNumSamples()))
        return writeError ({});

    writer.reset(); // writes the header
    file->flush();

    // The file stream keeps the last bytes in its buffer: a failure to write them (a full disk, a
    // size limit) only shows in its status, or in a file shorter than what was written.
    if (file->getStatus().failed())
        return writeError (": " + file->getStatus().getErrorMessage());

    // Closes the file before its size is compared with the furthest position written.
    file.reset();
    if (destination.getSize() != extent)
        return writeError (": " + juce::String (destination.getSize()) + " of " + juce::String (extent) +
                           " bytes reached the disk");

    return juce::Result::ok();
}

} // namespace

} // namespace vezu::render
