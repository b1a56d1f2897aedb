#include "orvallis-render/Renderer.h"

#include "hosting/PluginLoader.h"

namespace vezu::render
{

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
        const auto noteIndex = (i / noteLength) % 4;
        const auto tn = static_cast<double> (i % noteLength) / sampleRate;
        const auto f0 = notes[noteIndex];

        double pluck = 0.0;
        for (int h = 1; h <= 6; ++h)
            pluck += std::sin (juce::MathConstants<double>::twoPi * f0 * h * tn) * std::exp (-tn * (3.0 + h * 2.0)) / h;

        const auto sweepFreq = 40.0 * std::pow (100.0, t / seconds);
        sweepPhase += juce::MathConstants<double>::twoPi * sweepFreq / sampleRate;
        const auto sweep = 0.05 * std::sin (sweepPhase);

        const auto s = static_cast<float> (0.5 * pluck + sweep);
        buffer.setSample (0, i, s);
        buffer.setSample (1, i, s);
    }

    return buffer;
}

namespace
{

juce::Result readInput (const juce::File& file, juce::AudioBuffer<float>& buffer, double& sampleRate)
{
    if (!file.existsAsFile())
        return juce::Result::fail ("cannot open input '" + file.getFullPathName() + "': file not found");

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

    if (reader == nullptr)
        return juce::Result::fail ("cannot read input '" + file.getFullPathName() + "': not a readable audio file");

    if (reader->lengthInSamples > std::numeric_limits<int>::max() || reader->numChannels == 0)
        return juce::Result::fail ("cannot read input '" + file.getFullPathName() +
                                   "': unsupported length or channel count");

    buffer.setSize (static_cast<int> (reader->numChannels), static_cast<int> (reader->lengthInSamples));
    if (!reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true))
        return juce::Result::fail ("cannot read input '" + file.getFullPathName() + "': read error");

    sampleRate = reader->sampleRate;
    return juce::Result::ok();
}

juce::AudioBuffer<float> resample (const juce::AudioBuffer<float>& in, double fromRate, double toRate)
{
    const auto ratio = fromRate / toRate;
    const auto outLength = static_cast<int> (std::ceil (in.getNumSamples() / ratio));
    juce::AudioBuffer<float> out (in.getNumChannels(), outLength);

    for (int ch = 0; ch < in.getNumChannels(); ++ch)
    {
        juce::LagrangeInterpolator interpolator;
        // The interpolator reads ahead a few samples: give it a padded copy.
        juce::HeapBlock<float> padded (static_cast<size_t> (in.getNumSamples() + 8), true);
        std::copy (in.getReadPointer (ch), in.getReadPointer (ch) + in.getNumSamples(), padded.get());
        interpolator.process (ratio, padded.get(), out.getWritePointer (ch), outLength);
    }

    return out;
}

juce::Result applyPreset (juce::AudioPluginInstance& plugin, const juce::File& presetFile)
{
    juce::MemoryBlock data;
    if (!presetFile.loadFileAsData (data))
        return juce::Result::fail ("cannot read preset '" + presetFile.getFullPathName() + "'");

    // XML presets are handed over as a value tree stream, the form of the plug-in's state.
    if (auto xml = juce::parseXML (data.toString()))
    {
        auto tree = juce::ValueTree::fromXml (*xml);
        if (!tree.isValid())
            return juce::Result::fail ("preset '" + presetFile.getFullPathName() + "' is not a valid state");

        juce::MemoryOutputStream out;
        tree.writeToStream (out);
        data = out.getMemoryBlock();
    }

    plugin.setStateInformation (data.getData(), static_cast<int> (data.getSize()));
    return juce::Result::ok();
}

} // namespace

juce::Result render (const Options& options, const ProgressCallback& progress)
{
    juce::AudioBuffer<float> input;
    double inputRate = 44100.0;

    if (options.input == juce::File())
        input = makeTestSignal (options.sampleRate > 0.0 ? options.sampleRate : inputRate, 8.0);
    else if (auto r = readInput (options.input, input, inputRate); r.failed())
        return r;

    const auto sampleRate = options.sampleRate > 0.0 ? options.sampleRate : inputRate;
    if (options.input != juce::File() && sampleRate != inputRate)
        input = resample (input, inputRate, sampleRate);

    if (options.blockSize < 1 || options.blockSize > 65536)
        return juce::Result::fail ("block size must be between 1 and 65536");

    hosting::LoadedPlugin plugin;
    if (auto r = hosting::loadVst3 (options.plugin, sampleRate, options.blockSize, plugin); r.failed())
        return r;

    auto& processor = *plugin.instance;

    const auto wantMono = input.getNumChannels() == 1;
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (wantMono ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo());
    layout.outputBuses.add (wantMono ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo());
    if (!processor.setBusesLayout (layout))
        return juce::Result::fail ("the plug-in refused a " + juce::String (wantMono ? "mono" : "stereo") + " layout");

    if (options.preset != juce::File())
        if (auto r = applyPreset (processor, options.preset); r.failed())
            return r;

    const auto numChannels = wantMono ? 1 : 2;
    processor.setRateAndBufferSizeDetails (sampleRate, options.blockSize);
    processor.prepareToPlay (sampleRate, options.blockSize);

    const auto tailSamples = static_cast<int> (juce::jlimit (0.0, 10.0, processor.getTailLengthSeconds()) * sampleRate);
    const auto totalSamples = input.getNumSamples() + tailSamples;

    juce::AudioBuffer<float> output (numChannels, totalSamples);
    output.clear();
    for (int ch = 0; ch < numChannels; ++ch)
        output.copyFrom (ch, 0, input, juce::jmin (ch, input.getNumChannels() - 1), 0, input.getNumSamples());

    juce::AudioBuffer<float> block (numChannels, options.blockSize);
    juce::MidiBuffer midi;

    for (int pos = 0; pos < totalSamples; pos += options.blockSize)
    {
        const auto n = juce::jmin (options.blockSize, totalSamples - pos);
        block.setSize (numChannels, n, false, false, true);
        for (int ch = 0; ch < numChannels; ++ch)
            block.copyFrom (ch, 0, output, ch, pos, n);

        midi.clear();
        processor.processBlock (block, midi);

        for (int ch = 0; ch < numChannels; ++ch)
            output.copyFrom (ch, pos, block, ch, 0, n);

        if (progress)
            progress (static_cast<double> (pos + n) / totalSamples);
    }

    processor.releaseResources();

    options.output.deleteFile();
    std::unique_ptr<juce::OutputStream> stream (options.output.createOutputStream());
    if (stream == nullptr)
        return juce::Result::fail ("cannot write output '" + options.output.getFullPathName() + "'");

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (
        stream.get(), sampleRate, static_cast<unsigned int> (numChannels), 24, juce::StringPairArray(), 0));
    if (writer == nullptr)
        return juce::Result::fail ("cannot write a WAV file at " + juce::String (sampleRate) + " Hz");
    stream.release(); // owned by the writer now

    if (!writer->writeFromAudioSampleBuffer (output, 0, output.getNumSamples()))
        return juce::Result::fail ("write error on '" + options.output.getFullPathName() + "'");

    return juce::Result::ok();
}

} // namespace vezu::render
