// The factory presets as a user clicks through them: each sounds like its class (clean, edge,
// drive), all arrive at about the same loudness, and none clips.

#include "support/TestPaths.h"
#include "FrontendTestSupport.h"
#include "orvallis-render/Renderer.h"

#include "engine/KillStateHandler.h"
#include "engine/userpresets/UserPresetHandler.h"

#include <cmath>
#include <cstdio>
#include <complex>
#include <map>
#include <utility>

namespace
{

using namespace vezu;

constexpr double factoryPresetsSampleRate = 44100.0;
constexpr int factoryPresetsBlockSize = 512;

// One line of the product README's preset table: "| name | bank | for | class | intent |".
struct Voicing
{
    juce::String bank, name, instrument, kind;
};

std::vector<Voicing> presetTable()
{
    const auto readme = juce::File (ORVALLIS_PRODUCT_SOURCE_DIR).getChildFile ("README.md");
    juce::StringArray lines;
    readme.readLines (lines);
    std::vector<Voicing> table;
    bool inSection = false;

    for (const auto& line : lines)
    {
        if (line.startsWith ("## "))
            inSection = line == "## Factory presets";

        if (!inSection || !line.startsWith ("| ") || line.startsWith ("| preset ") || line.startsWith ("|---"))
            continue;

        juce::StringArray cells;
        cells.addTokens (line.substring (1), "|", "");
        cells.trim();

        if (cells.size() >= 5)
            table.push_back ({ cells[1], cells[0], cells[2], cells[3] });
    }

    return table;
}

float attributeOf (FrontendProcessor& p, const char* module, const char* attribute)
{
    auto* m = ProcessorHelpers::findProcessorById (&p.getRootChain(), module);
    return m != nullptr ? m->getAttribute (m->getParameterIndexForIdentifier (attribute)) : NAN;
}

double storedValue (const juce::ValueTree& preset, const char* id)
{
    return (double) preset.getChildWithName ("Content").getChildWithProperty ("id", id)["value"];
}

// Whether the interface script's callbacks, the last of them too, have driven the effects to the
// preset's values and the audio runs again.
bool isApplied (FrontendProcessor& p, const juce::ValueTree& preset)
{
    const auto near = [] (double a, double b) { return std::abs (a - b) < 1.0e-3; };
    const auto& k = p.getKillStateHandler();
    return k.isClear() && k.isAudioRunning() &&
           near (attributeOf (p, "Preamp", "Level"), 0.5 + storedValue (preset, "PowerAmp") / 20.0) &&
           near (attributeOf (p, "Output", "Gain"), storedValue (preset, "Output")) &&
           near (attributeOf (p, "Convolution Reverb1", "Predelay"), 5.0 * storedValue (preset, "RoomSize"));
}

// Loads the file as the preset browser does and waits until it is applied.
bool loadAndWait (FrontendProcessor& p, const juce::File& file)
{
    const auto preset = juce::ValueTree::fromXml (*juce::parseXML (file));

    if (!p.getUserPresetHandler().loadUserPreset (file).wasOk())
        return false;

    const auto applied = [&] { return isApplied (p, preset); };
    const auto deadline = juce::Time::getMillisecondCounter() + 20000;

    // The host keeps playing meanwhile: the load waits for the audio thread to fade the old sound.
    juce::AudioBuffer<float> silence (2, factoryPresetsBlockSize);
    juce::MidiBuffer midi;

    while (!applied() && juce::Time::getMillisecondCounter() < deadline)
    {
        silence.clear();
        p.processBlock (silence, midi);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }

    return applied();
}

juce::AudioBuffer<float> renderThrough (FrontendProcessor& p, const juce::AudioBuffer<float>& input)
{
    juce::AudioBuffer<float> out;
    out.makeCopyOf (input);
    juce::MidiBuffer midi;

    for (int pos = 0; pos < out.getNumSamples(); pos += factoryPresetsBlockSize)
    {
        juce::AudioBuffer<float> block (out.getArrayOfWritePointers(), 2, pos,
                                        std::min (factoryPresetsBlockSize, out.getNumSamples() - pos));
        p.processBlock (block, midi);
    }

    return out;
}

// Half a second of silence: ramps settle and the last render's room dies away.
void factoryPresetsSettle (FrontendProcessor& p)
{
    juce::AudioBuffer<float> silence (2, (int) (0.5 * factoryPresetsSampleRate));
    silence.clear();
    renderThrough (p, silence);
}

double rmsDecibels (const juce::AudioBuffer<float>& b, int start, int length)
{
    double sum = 0.0;

    for (int c = 0; c < b.getNumChannels(); ++c)
        for (int i = start; i < start + length; ++i)
            sum += (double) b.getSample (c, i) * b.getSample (c, i);

    return juce::Decibels::gainToDecibels (std::sqrt (sum / (b.getNumChannels() * length)), -200.0);
}

double rmsDecibels (const juce::AudioBuffer<float>& b)
{
    return rmsDecibels (b, 0, b.getNumSamples());
}

double peakDecibels (const juce::AudioBuffer<float>& b)
{
    float peak = 0.0f;

    for (int c = 0; c < b.getNumChannels(); ++c)
        peak = std::max (peak, b.getMagnitude (c, 0, b.getNumSamples()));

    return juce::Decibels::gainToDecibels ((double) peak, -200.0);
}

juce::AudioBuffer<float> factoryPresetsSine (double hz, double decibels, double seconds)
{
    juce::AudioBuffer<float> b (2, (int) (seconds * factoryPresetsSampleRate));
    const auto amplitude = juce::Decibels::decibelsToGain (decibels);

    for (int i = 0; i < b.getNumSamples(); ++i)
        for (int c = 0; c < 2; ++c)
            b.setSample (c, i,
                         (float) (amplitude *
                                  std::sin (juce::MathConstants<double>::twoPi * hz * i / factoryPresetsSampleRate)));

    return b;
}

// Harmonics 2 ... 9 against the fundamental, in percent, over the last second: the settled output
// repeats every period, and a second holds a whole number of 110 Hz periods.
double thdPercent (const juce::AudioBuffer<float>& b, double hz)
{
    const int n = (int) factoryPresetsSampleRate, start = b.getNumSamples() - n;
    double fundamental = 0.0, harmonics = 0.0;

    for (int k = 1; k <= 9; ++k)
    {
        const auto step = std::polar (1.0, -juce::MathConstants<double>::twoPi * hz * k / factoryPresetsSampleRate);
        std::complex<double> phasor (1.0, 0.0), sum;

        for (int i = 0; i < n; ++i, phasor *= step)
            sum += (double) b.getSample (0, start + i) * phasor;

        (k == 1 ? fundamental : harmonics) += std::norm (sum);
    }

    return 100.0 * std::sqrt (harmonics / fundamental);
}

struct Measured
{
    double rms, peakAtMinus6, thd;
};

// The installed presets as the preset browser lists them: by path, ignoring case.
juce::Array<juce::File> inBrowserOrder (const juce::File& folder)
{
    struct ByPathIgnoringCase
    {
        static int compareElements (const juce::File& a, const juce::File& b)
        {
            return a.getFullPathName().compareIgnoreCase (b.getFullPathName());
        }
    };

    auto files = folder.findChildFiles (juce::File::findFiles, true, "*.preset");
    ByPathIgnoringCase sorter;
    files.sort (sorter, false);
    return files;
}

// Plays the input from its start and, at the block that reaches switchAt, loads the file as the
// preset browser does. The host goes on playing at its own pace meanwhile, a block per block's
// length, until the load is applied; then the rest of the input follows. Empty when the input
// ends before the load is applied.
juce::AudioBuffer<float> switchWhilePlaying (FrontendProcessor& p, const juce::AudioBuffer<float>& input, int switchAt,
                                             const juce::File& file)
{
    const auto preset = juce::ValueTree::fromXml (*juce::parseXML (file));
    const auto blockMs = (int) std::ceil (1000.0 * factoryPresetsBlockSize / factoryPresetsSampleRate);
    juce::AudioBuffer<float> out;
    out.makeCopyOf (input);
    juce::MidiBuffer midi;
    bool loading = false, applied = false;

    for (int pos = 0; pos < out.getNumSamples(); pos += factoryPresetsBlockSize)
    {
        if (!loading && pos + factoryPresetsBlockSize > switchAt)
        {
            loading = true;

            if (!p.getUserPresetHandler().loadUserPreset (file).wasOk())
                return {};
        }

        juce::AudioBuffer<float> block (out.getArrayOfWritePointers(), 2, pos,
                                        std::min (factoryPresetsBlockSize, out.getNumSamples() - pos));
        p.processBlock (block, midi);

        if (loading && !applied && !(applied = isApplied (p, preset)))
            juce::MessageManager::getInstance()->runDispatchLoopUntil (blockMs);
    }

    return applied ? out : juce::AudioBuffer<float>();
}

} // namespace

TEST (FactoryPresets, SoundLikeTheirClassAtMatchedLevelsWithoutClipping)
{
    if (juce::SystemStats::getEnvironmentVariable ("ORVALLIS_PRESET_TEST", {}) != "1")
        GTEST_SKIP() << "runs as the frontend_presets test";

    const auto table = presetTable();
    ASSERT_EQ (table.size(), 36u) << "the README lists every factory preset once";

    const test::ScopedSettingsFolder settings;
    auto p = test::createProductProcessor();
    p->setRateAndBufferSizeDetails (factoryPresetsSampleRate, factoryPresetsBlockSize);
    p->prepareToPlay (factoryPresetsSampleRate, factoryPresetsBlockSize);
    // Installed from the embedded bank at construction, as on a first start.
    const auto folder = settings.folder.getChildFile ("User Presets");
    p->getUserPresetHandler().setUserPresetFolder (folder);

    // Everything installed is in the table.
    int installed = 0;
    for (const auto& bank : { "FACTORY", "QUORVANE", "USER" })
        installed += folder.getChildFile (bank).getNumberOfChildFiles (juce::File::findFiles, "*.preset");
    EXPECT_EQ (installed, (int) table.size());

    // The render tool's signal for the levels; its first four seconds (every note twice), peaking
    // at -6 dBFS, for the ceiling.
    const auto signal = render::makeTestSignal (factoryPresetsSampleRate, 8.0);
    juce::AudioBuffer<float> atMinus6 (2, (int) (4.0 * factoryPresetsSampleRate));
    for (int c = 0; c < 2; ++c)
        atMinus6.copyFrom (c, 0, signal, c, 0, atMinus6.getNumSamples());
    atMinus6.applyGain (juce::Decibels::decibelsToGain (-6.0f) / atMinus6.getMagnitude (0, atMinus6.getNumSamples()));
    const auto tone = factoryPresetsSine (110.0, -18.0, 1.5);
    const auto inputRms = rmsDecibels (signal);

    std::map<juce::String, Measured> measured;

    for (const auto& v : table)
    {
        SCOPED_TRACE ((v.bank + "/" + v.name).toStdString());
        const auto file = folder.getChildFile (v.bank).getChildFile (v.name + ".preset");
        ASSERT_TRUE (file.existsAsFile());
        ASSERT_TRUE (loadAndWait (*p, file));

        Measured m;
        factoryPresetsSettle (*p);
        m.rms = rmsDecibels (renderThrough (*p, signal));
        factoryPresetsSettle (*p);
        m.peakAtMinus6 = peakDecibels (renderThrough (*p, atMinus6));
        m.thd = thdPercent (renderThrough (*p, tone), 110.0);
        measured[v.name] = m;
    }

    const auto reference = measured.at ("FACTORY").rms;
    EXPECT_NEAR (reference, inputRms, 3.0) << "the default preset against its input";

    for (const auto& v : table)
    {
        const auto& m = measured.at (v.name);
        const auto line = juce::String::formatted ("%s: RMS %.2f dB, peak %.2f dBFS, THD %.2f %%", v.name.toRawUTF8(),
                                                   m.rms, m.peakAtMinus6, m.thd);
        SCOPED_TRACE (line.toStdString());

        EXPECT_NEAR (m.rms, reference, 3.0);
        EXPECT_LT (m.peakAtMinus6, -0.3);

        if (v.kind == "clean")
            EXPECT_LT (m.thd, 3.0);
        else if (v.kind == "edge")
            EXPECT_TRUE (m.thd >= 3.0 && m.thd <= 10.0);
        else if (v.kind == "drive")
            EXPECT_GT (m.thd, 10.0);
        else
            ADD_FAILURE() << "class " << v.kind;

        // For whoever voices the presets: ORVALLIS_PRESET_TABLE=1 prints the measured table.
        if (juce::SystemStats::getEnvironmentVariable ("ORVALLIS_PRESET_TABLE", {}).isNotEmpty())
            std::printf ("%s\n", line.toRawUTF8());
    }
}

// Clicking to the next or the previous preset while playing: the switch fades the old sound out
// and the new one in, and on its way no 50 ms of it is more than 1 dB louder than the louder of
// the two presets plays there. A drive that reached a driven preset's gain before its level came
// down was louder than either for a tenth of a second.
TEST (FactoryPresets, ASwitchToANeighbourWhilePlayingIsNeverLouderThanTheLouderOfTheTwo)
{
    if (juce::SystemStats::getEnvironmentVariable ("ORVALLIS_PRESET_TEST", {}) != "1")
        GTEST_SKIP() << "runs as the frontend_presets test";

    const test::ScopedSettingsFolder settings;
    auto p = test::createProductProcessor();
    p->setRateAndBufferSizeDetails (factoryPresetsSampleRate, factoryPresetsBlockSize);
    p->prepareToPlay (factoryPresetsSampleRate, factoryPresetsBlockSize);
    const auto folder = settings.folder.getChildFile ("User Presets");
    p->getUserPresetHandler().setUserPresetFolder (folder);

    const auto presets = inBrowserOrder (folder);
    ASSERT_EQ (presets.size(), 36);

    // The render tool's signal; the switch comes just before its third note.
    const auto signal = render::makeTestSignal (factoryPresetsSampleRate, 4.0);
    const auto switchAt = (int) (0.9 * factoryPresetsSampleRate);
    const auto window = (int) (0.05 * factoryPresetsSampleRate), hop = window / 5;

    // Each preset settled, over the whole signal.
    std::vector<juce::AudioBuffer<float>> steady;

    for (const auto& file : presets)
    {
        ASSERT_TRUE (loadAndWait (*p, file)) << file.getFileName();
        factoryPresetsSettle (*p);
        steady.push_back (renderThrough (*p, signal));
    }

    const auto print = juce::SystemStats::getEnvironmentVariable ("ORVALLIS_PRESET_TABLE", {}).isNotEmpty();
    auto loudest = -200.0;

    for (int i = 0; i + 1 < presets.size(); ++i)
    {
        for (const auto& [from, to] : { std::pair (i, i + 1), std::pair (i + 1, i) })
        {
            const auto name =
                presets[from].getFileNameWithoutExtension() + " -> " + presets[to].getFileNameWithoutExtension();
            SCOPED_TRACE (name.toStdString());
            ASSERT_TRUE (loadAndWait (*p, presets[from]));
            factoryPresetsSettle (*p);

            const auto heard = switchWhilePlaying (*p, signal, switchAt, presets[to]);
            ASSERT_EQ (heard.getNumSamples(), signal.getNumSamples()) << "the load was not applied in time";

            auto over = -200.0, at = 0.0;

            for (int start = switchAt; start + window <= heard.getNumSamples(); start += hop)
            {
                const auto louder = std::max (rmsDecibels (steady[(size_t) from], start, window),
                                              rmsDecibels (steady[(size_t) to], start, window));
                const auto excess = rmsDecibels (heard, start, window) - louder;

                if (excess > over)
                {
                    over = excess;
                    at = start / factoryPresetsSampleRate;
                }
            }

            EXPECT_LE (over, 1.0) << "at " << at << " s";
            loudest = std::max (loudest, over);

            if (print)
                std::printf ("%s: %+.2f dB at %.2f s\n", name.toRawUTF8(), over, at);
        }
    }

    if (print)
        std::printf ("loudest switch: %+.2f dB over the louder preset\n", loudest);
}
