// vezu_host_bench: a plug-in's real-time factor as a host runs it. The plug-in (a VST3 bundle, or
// an LV2 plug-in by its URI) is loaded through JUCE's hosting, prepared for the rate and block
// size, and fed a bass test signal from an audio thread while the main thread runs the message
// loop, as in a host. The figure is audio seconds per CPU second of the whole process (getrusage:
// user and system time of every thread, the plug-in's workers and timers too); the wall-clock
// factor is printed beside it. Pin the run to one core (taskset -c N) so that every thread shares
// it; bench/host/compare-with-peer runs the alternating rounds.
//
// With --render the same host writes the plug-in's output for the test signal (looped for the
// given seconds) as a 32-bit float WAV file, after a user preset (--preset) went into the
// plug-in's state and a fixed number of silent blocks were played at the pace of real time: the
// plug-in's loads and parameter glides then end during the silence, and two renders of the
// same build agree to the bit. bench/host/reference-renders renders and compares whole sets.
//
// --avx512 off runs the plug-in as on a processor without AVX-512 (its 8-lane tanh, the
// convolution's 256-bit heads), through the engine's VEZU_HIDE_AVX512, for measuring those
// forms on any machine.
//
//   vezu_host_bench [--plugin PATH|URI] [--oversampling TEXT] [--seconds N] [--warmup N]
//                   [--block N] [--rate HZ] [--avx512 on|off] [--render OUT.wav [--preset FILE]]

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "../frontend/BassSignal.h"

#include <sys/resource.h>

#include <atomic>
#include <cstdlib>
#include <chrono>
#include <cmath>
#include <iostream>
#include <thread>

namespace
{

struct Options
{
    juce::String plugin = juce::File ("/").getChildFile (ORVALLIS_DEFAULT_VST3_PATH).getFullPathName();
    juce::String oversampling; // the plug-in's "Oversampling" parameter by its text; empty: as loaded
    double seconds = 60.0;
    double warmupSeconds = 5.0;
    int block = 64;
    double rate = 48000.0;
    bool avx512 = true;
    juce::File render, preset;
};

double processCpuSeconds()
{
    rusage u{};
    getrusage (RUSAGE_SELF, &u);
    const auto seconds = [] (const timeval& t) { return (double) t.tv_sec + 1.0e-6 * (double) t.tv_usec; };
    return seconds (u.ru_utime) + seconds (u.ru_stime);
}

juce::AudioBuffer<float> makeSignal (double rate)
{
    return vezu::bench::makeBassSignal (rate);
}

bool parseOptions (int argc, char** argv, Options& o)
{
    // Every option takes a value.
    for (int i = 1; i < argc; i += 2)
    {
        const juce::String arg (argv[i]);
        const juce::String value (i + 1 < argc ? argv[i + 1] : "");

        if (arg == "--plugin")
            o.plugin = value.contains (":")
                           ? value
                           : juce::File::getCurrentWorkingDirectory().getChildFile (value).getFullPathName();
        else if (arg == "--oversampling")
            o.oversampling = value;
        else if (arg == "--seconds")
            o.seconds = value.getDoubleValue();
        else if (arg == "--warmup")
            o.warmupSeconds = value.getDoubleValue();
        else if (arg == "--block")
            o.block = value.getIntValue();
        else if (arg == "--rate")
            o.rate = value.getDoubleValue();
        else if (arg == "--avx512" && (value == "on" || value == "off"))
            o.avx512 = value == "on";
        else if (arg == "--render")
            o.render = juce::File::getCurrentWorkingDirectory().getChildFile (value);
        else if (arg == "--preset")
            o.preset = juce::File::getCurrentWorkingDirectory().getChildFile (value);
        else
            return false;
    }

    return o.plugin.isNotEmpty() && o.seconds > 0.0 && o.warmupSeconds >= 0.0 && o.block > 0 && o.block <= 65536 &&
           o.rate >= 8000.0;
}

std::unique_ptr<juce::AudioPluginInstance> load (const Options& o, juce::String& error)
{
    juce::AudioPluginFormatManager formats;
    formats.addFormat (new juce::VST3PluginFormat());
    formats.addFormat (new juce::LV2PluginFormat());

    for (auto* format : formats.getFormats())
    {
        if (!format->fileMightContainThisPluginType (o.plugin))
            continue;

        juce::OwnedArray<juce::PluginDescription> types;
        format->findAllTypesForFile (types, o.plugin);

        if (!types.isEmpty())
            return formats.createPluginInstance (*types[0], o.rate, o.block, error);
    }

    error = "no plug-in found at " + o.plugin;
    return {};
}

juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& p, const juce::String& name)
{
    for (auto* parameter : p.getParameters())
        if (parameter->getName (64) == name)
            return parameter;
    return nullptr;
}

// Sets a stepped parameter to the step whose text is the given one.
bool setByText (juce::AudioProcessorParameter& parameter, const juce::String& text)
{
    const int steps = juce::jmax (2, parameter.getNumSteps());

    for (int i = 0; i < steps; ++i)
    {
        const auto value = (float) i / (float) (steps - 1);

        if (parameter.getText (value, 64) == text)
        {
            parameter.beginChangeGesture();
            parameter.setValueNotifyingHost (value);
            parameter.endChangeGesture();
            return true;
        }
    }

    return false;
}

// Runs the body on an audio thread of its own while this thread serves the message loop.
template <typename Body> void runOnAudioThread (Body&& body)
{
    std::atomic<bool> done{ false };
    std::thread audio (
        [&]
        {
            body();
            done = true;
        });

    while (!done)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

    audio.join();
}

struct Figures
{
    double cpuSeconds = 0.0, wallSeconds = 0.0;
    float peak = 0.0f;
};

Figures play (juce::AudioPluginInstance& p, const juce::AudioBuffer<float>& signal, int block, juce::int64 numBlocks)
{
    Figures f;
    runOnAudioThread (
        [&]
        {
            juce::AudioBuffer<float> work (juce::jmax (2, p.getTotalNumInputChannels(), p.getTotalNumOutputChannels()),
                                           block);
            juce::MidiBuffer midi;
            int pos = 0;
            const auto wallStart = std::chrono::steady_clock::now();
            const auto cpuStart = processCpuSeconds();

            for (juce::int64 b = 0; b < numBlocks; ++b)
            {
                if (pos + block > signal.getNumSamples())
                    pos = 0;
                for (int ch = 0; ch < work.getNumChannels(); ++ch)
                    work.copyFrom (ch, 0, signal, ch % 2, pos, block);
                midi.clear();
                p.processBlock (work, midi);
                f.peak = juce::jmax (f.peak, work.getMagnitude (0, block));
                pos += block;
            }

            f.cpuSeconds = processCpuSeconds() - cpuStart;
            f.wallSeconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - wallStart).count();
        });
    return f;
}

// A user preset's interface values ("Content") in place of the plug-in's own, through the state
// a VST3 host keeps: XML around the component's chunk, which is the plug-in's value tree.
juce::Result applyPreset (juce::AudioPluginInstance& p, const juce::File& file)
{
    const auto preset = juce::parseXML (file);
    const auto* content = preset != nullptr ? preset->getChildByName ("Content") : nullptr;

    if (content == nullptr)
        return juce::Result::fail ("no interface values (Content) in " + file.getFullPathName());

    juce::MemoryBlock hostState;
    p.getStateInformation (hostState);
    auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    auto* component = xml != nullptr ? xml->getChildByName ("IComponent") : nullptr;
    juce::MemoryBlock chunk;

    if (component == nullptr || !chunk.fromBase64Encoding (component->getAllSubText()))
        return juce::Result::fail ("the plug-in's state has no component chunk");

    auto state = juce::ValueTree::readFromData (chunk.getData(), chunk.getSize());
    auto data = state.getOrCreateChildWithName ("InterfaceData", nullptr);
    data.removeAllChildren (nullptr);
    data.appendChild (juce::ValueTree::fromXml (*content), nullptr);

    juce::MemoryOutputStream stream;
    state.writeToStream (stream);
    component->deleteAllTextElements();
    component->addTextElement (stream.getMemoryBlock().toBase64Encoding());
    juce::AudioProcessor::copyXmlToBinary (*xml, hostState);
    p.setStateInformation (hostState.getData(), (int) hostState.getSize());
    return juce::Result::ok();
}

juce::Result render (juce::AudioPluginInstance& p, const Options& o)
{
    const auto signal = makeSignal (o.rate);
    const auto total = (int) std::ceil (o.seconds * o.rate);
    juce::AudioBuffer<float> output (2, total);

    runOnAudioThread (
        [&]
        {
            juce::AudioBuffer<float> work (2, o.block);
            juce::MidiBuffer midi;
            const auto blockTime = std::chrono::duration<double> (o.block / o.rate);

            for (int b = 0; b < (int) std::ceil (2.0 * o.rate / o.block); ++b)
            {
                work.clear();
                midi.clear();
                p.processBlock (work, midi);
                std::this_thread::sleep_for (blockTime);
            }

            for (int pos = 0; pos < total; pos += o.block)
            {
                const int n = juce::jmin (o.block, total - pos);
                juce::AudioBuffer<float> piece (work.getArrayOfWritePointers(), 2, n);
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < n; ++i)
                        piece.setSample (ch, i, signal.getSample (ch, (pos + i) % signal.getNumSamples()));
                midi.clear();
                p.processBlock (piece, midi);
                for (int ch = 0; ch < 2; ++ch)
                    output.copyFrom (ch, pos, piece, ch, 0, n);
            }
        });

    o.render.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (o.render.createOutputStream().release(), o.rate, 2, 32, {}, 0));

    if (writer == nullptr || !writer->writeFromAudioSampleBuffer (output, 0, total))
        return juce::Result::fail ("cannot write " + o.render.getFullPathName());

    return juce::Result::ok();
}

} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    Options o;

    if (!parseOptions (argc, argv, o))
    {
        std::cerr << "usage: vezu_host_bench [--plugin PATH|URI] [--oversampling TEXT] [--seconds N] [--warmup N] "
                     "[--block N] [--rate HZ] [--avx512 on|off] [--render OUT.wav [--preset FILE]]\n";
        return 2;
    }

    // Read by the plug-in's engine once, on its first processor check: set before it loads.
    if (!o.avx512)
        setenv ("VEZU_HIDE_AVX512", "1", 1);

    juce::String error;
    auto plugin = load (o, error);

    if (plugin == nullptr)
    {
        std::cerr << "vezu_host_bench: " << error << "\n";
        return 1;
    }

    juce::AudioProcessor::BusesLayout stereo;
    stereo.inputBuses.add (juce::AudioChannelSet::stereo());
    stereo.outputBuses.add (juce::AudioChannelSet::stereo());
    plugin->setBusesLayout (stereo);

    if (o.oversampling.isNotEmpty())
    {
        auto* parameter = findParameter (*plugin, "Oversampling");

        if (parameter == nullptr || !setByText (*parameter, o.oversampling))
        {
            std::cerr << "vezu_host_bench: the plug-in has no \"Oversampling\" step \"" << o.oversampling << "\"\n";
            return 1;
        }
    }

    if (o.preset != juce::File())
    {
        if (const auto r = applyPreset (*plugin, o.preset); r.failed())
        {
            std::cerr << "vezu_host_bench: " << r.getErrorMessage() << "\n";
            return 1;
        }
    }

    plugin->setRateAndBufferSizeDetails (o.rate, o.block);
    plugin->prepareToPlay (o.rate, o.block);

    if (o.render != juce::File())
    {
        const auto r = render (*plugin, o);
        plugin->releaseResources();

        if (r.failed())
            std::cerr << "vezu_host_bench: " << r.getErrorMessage() << "\n";
        return r.wasOk() ? 0 : 1;
    }

    const auto signal = makeSignal (o.rate);
    const auto blocksFor = [&o] (double seconds) { return (juce::int64) std::ceil (seconds * o.rate / o.block); };

    // The plug-in may keep its output silent while it sets up (scripts, presets, responses): the
    // warm-up goes on for its length after the output came alive, so a muted start is never timed.
    Figures warmup;
    for (int attempt = 0; attempt < 20 && warmup.peak <= 0.0f; ++attempt)
        warmup = play (*plugin, signal, o.block, blocksFor (juce::jmax (1.0, o.warmupSeconds)));

    if (warmup.peak <= 0.0f)
    {
        std::cerr << "vezu_host_bench: the plug-in's output stayed silent\n";
        return 1;
    }

    play (*plugin, signal, o.block, blocksFor (o.warmupSeconds));

    const auto numBlocks = blocksFor (o.seconds);
    const auto f = play (*plugin, signal, o.block, numBlocks);
    const auto audioSeconds = (double) numBlocks * o.block / o.rate;

    plugin->releaseResources();

    std::cout << "plugin=\"" << plugin->getName() << "\" oversampling=\""
              << (o.oversampling.isEmpty() ? juce::String ("default") : o.oversampling)
              << "\" avx512=" << (o.avx512 ? "on" : "off") << " rate=" << o.rate << " block=" << o.block
              << " audio_s=" << audioSeconds << " cpu_s=" << f.cpuSeconds << " wall_s=" << f.wallSeconds
              << " cpu_rtf=" << (f.cpuSeconds > 0.0 ? audioSeconds / f.cpuSeconds : 0.0)
              << " wall_rtf=" << (f.wallSeconds > 0.0 ? audioSeconds / f.wallSeconds : 0.0) << " peak=" << f.peak
              << "\n";
    return 0;
}
