// The five networks of the product's script effects, as the plug-in builds them: each effect
// rendered on its own with test tones, measured against what its network is meant to do.

#include "FrontendTestSupport.h"

#include "processors/core/ProcessorIterator.h"
#include "radedodade/core/DspNetwork.h"
#include "radedodade/core/NodeBase.h"
#include "radedodade/core/Parameter.h"
#include "scripting/processor/JavascriptMasterEffect.h"

#include <functional>

namespace
{

using namespace vezu;

constexpr double embeddedNetworksSampleRate = 48000.0;
constexpr int blockSize = 64;
// Half a second holds a whole number of periods of every tone measured here.
constexpr int settle = 24000, window = 24000;

JavascriptMasterEffect* findScriptEffect (FrontendProcessor& p, const juce::String& id)
{
    ProcessorIterator<JavascriptMasterEffect> it (&p.getRootChain());

    while (auto* e = it.getNextProcessor())
        if (e->getId() == id)
            return e;

    return nullptr;
}

/** Level in dB of the tone f in the window at the end of x. */
double levelAt (const std::vector<float>& x, double f)
{
    double re = 0.0, im = 0.0;
    const size_t start = x.size() - window;

    for (size_t i = start; i < x.size(); ++i)
    {
        const double w = juce::MathConstants<double>::twoPi * f * (double) i / embeddedNetworksSampleRate;
        re += x[i] * std::cos (w);
        im += x[i] * std::sin (w);
    }

    return juce::Decibels::gainToDecibels (2.0 * std::sqrt (re * re + im * im) / window, -200.0);
}

/** A stereo sine at dBFS through the effect alone, on the channel pair it works on; channel
    `channel` of the result. */
std::vector<float> renderTone (MasterEffectProcessor& e, double f, double dBFS, int channel)
{
    const auto amplitude = juce::Decibels::decibelsToGain (dBFS);
    std::vector<float> out;
    juce::AudioBuffer<float> block (4, blockSize);

    for (int b = 0; b < (settle + window) / blockSize; ++b)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            const auto s = (float) (amplitude * std::sin (juce::MathConstants<double>::twoPi * f *
                                                          (double) (b * blockSize + i) / embeddedNetworksSampleRate));
            for (int c = 0; c < 4; ++c)
                block.setSample (c, i, s);
        }

        e.renderMasterBlock (block);

        for (int i = 0; i < blockSize; ++i)
            out.push_back (block.getSample (channel, i));
    }

    return out;
}

/** The network's own stored parameter values in place of what the default preset's controls
    sent it, prepared again. */
void useStoredNetworkSettings (JavascriptMasterEffect& e)
{
    auto* root = e.getActiveNetwork()->getRootNode();

    for (int i = 0; i < root->getNumParameters(); ++i)
    {
        auto* parameter = root->getParameterFromIndex (i);
        parameter->forwardToDynamicTarget ((double) parameter->getTreeData()[radedodade::PropertyIds::Value]);
    }

    e.prepareToPlay (embeddedNetworksSampleRate, blockSize);
}

} // namespace

TEST (EmbeddedNetworks, EachScriptEffectDoesWhatItsNameSays)
{
    struct Case
    {
        const char* effect;
        double frequency, dBFS;
        int channel;
        double expectedGain;       // dB at the tone
        double thirdHarmonicAbove; // dB below the tone the third harmonic at least reaches
        double thirdHarmonicBelow; // dB below the tone it stays under
    };

    const Case cases[] = {
        // The preamp drives a quiet tone into saturation and brings it back near its level.
        { "Preamp", 110.0, -18.0, 0, -3.3, -30.0, 0.0 },
        // The power amp is clean for quiet tones and saturates loud ones.
        { "PowerAmp", 110.0, -40.0, 0, 0.0, -300.0, -60.0 },
        { "PowerAmp", 110.0, 0.0, 0, -1.7, -25.0, 0.0 },
        // The three bands: low shelf +6 dB at 60 Hz, mid scoop -8 dB at 500 Hz, high shelf +6 dB at 6 kHz.
        { "UltraEqs", 60.0, -30.0, 0, 3.0, -300.0, -60.0 },
        { "UltraEqs", 500.0, -30.0, 0, -8.0, -300.0, -60.0 },
        { "UltraEqs", 6000.0, -30.0, 0, 3.0, -300.0, -60.0 },
        // The boost adds its 6 dB and saturates loud tones.
        { "Boost", 110.0, -30.0, 0, 6.0, -300.0, -50.0 },
        { "Boost", 110.0, 0.0, 0, 0.9, -25.0, 0.0 },
        // The mic works on the cabinet pair and leaves the level of low tones.
        { "CabMic", 110.0, -30.0, 2, 0.0, -300.0, -60.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.effect) + " " + juce::String (c.frequency) + " Hz " + juce::String (c.dBFS) +
                      " dBFS");
        test::ScopedSettingsFolder settings;
        auto p = test::createProductProcessor();
        p->prepareToPlay (embeddedNetworksSampleRate, blockSize);
        auto* e = findScriptEffect (*p, c.effect);
        ASSERT_NE (e, nullptr);
        ASSERT_EQ (e->getActiveNetwork()->getErrorHandler().getNumErrors(), 0);
        e->setBypassed (false);
        useStoredNetworkSettings (*e);

        const auto out = renderTone (*e, c.frequency, c.dBFS, c.channel);
        const auto gain = levelAt (out, c.frequency) - c.dBFS;
        const auto third = levelAt (out, 3.0 * c.frequency) - levelAt (out, c.frequency);
        EXPECT_NEAR (gain, c.expectedGain, 0.5);
        EXPECT_GT (third, c.thirdHarmonicAbove);
        EXPECT_LT (third, c.thirdHarmonicBelow);
    }
}

TEST (EmbeddedNetworks, ThePreampTurnsSilenceIntoSilenceWithoutAnOffset)
{
    // The bias between the shaper's two stages gives it its even harmonics and a constant
    // offset with them; the high-pass after the shaper keeps the offset from the output.
    test::ScopedSettingsFolder settings;
    auto p = test::createProductProcessor();
    p->prepareToPlay (embeddedNetworksSampleRate, blockSize);
    auto* e = findScriptEffect (*p, "Preamp");
    ASSERT_NE (e, nullptr);
    e->setBypassed (false);

    const auto out = renderTone (*e, 110.0, -400.0, 0);
    double sum = 0.0;

    for (size_t i = out.size() - window; i < out.size(); ++i)
        sum += out[i];

    EXPECT_LT (std::abs (sum / window), 1.0e-5) << "an offset of " << sum / window;
}

TEST (EmbeddedNetworks, TheMicDelaysTheCabinetPairByItsDistanceAndLeavesTheAmpPair)
{
    test::ScopedSettingsFolder settings;
    auto p = test::createProductProcessor();
    p->prepareToPlay (embeddedNetworksSampleRate, blockSize);
    auto* mic = findScriptEffect (*p, "CabMic");
    ASSERT_NE (mic, nullptr);

    // The network's fade-in of a new delay line is over after a second of silence.
    juce::AudioBuffer<float> block (4, blockSize);

    for (int b = 0; b < 750; ++b)
    {
        block.clear();
        mic->renderMasterBlock (block);
    }

    block.clear();
    for (int c = 0; c < 4; ++c)
        block.setSample (c, 0, 1.0f);

    mic->renderMasterBlock (block);

    // "Distance" 0.5 of 0..5 ms: 24 samples at 48 kHz.
    constexpr int delay = 24;

    for (int c = 0; c < 4; ++c)
    {
        SCOPED_TRACE (c);

        if (c < 2)
        {
            EXPECT_EQ (block.getSample (c, 0), 1.0f);
            EXPECT_EQ (block.getMagnitude (c, 1, blockSize - 1), 0.0f);
            continue;
        }

        EXPECT_EQ (block.getMagnitude (c, 0, delay), 0.0f);
        EXPECT_GT (block.getSample (c, delay), 0.5f);
    }
}

namespace
{

struct ChainRender
{
    explicit ChainRender (FrontendProcessor& p) : processor (p)
    {
        auto* fx = p.getRootChain().getEffectChain();

        for (int i = 0; i < fx->getHandler()->getNumProcessors(); ++i)
            effects.push_back (dynamic_cast<MasterEffectProcessor*> (fx->getHandler()->getProcessor (i)));
    }

    MasterEffectProcessor* get (const juce::String& id) const
    {
        for (auto* e : effects)
            if (e != nullptr && e->getId() == id)
                return e;

        return nullptr;
    }

    /** Renders x in host blocks; counts, per effect, the blocks it rendered (its level display
        is overwritten with each block it renders). */
    std::vector<float> render (const std::vector<float>& x)
    {
        std::vector<float> out;
        juce::AudioBuffer<float> block (2, blockSize);
        rendered.assign (effects.size(), 0);
        numBlocks = 0;

        for (size_t start = 0; start + blockSize <= x.size(); start += blockSize)
        {
            for (auto* e : effects)
                e->setDisplayValues ({ -1.0f, -1.0f, -1.0f, -1.0f });

            for (int c = 0; c < 2; ++c)
                block.copyFrom (c, 0, x.data() + start, blockSize);

            juce::MidiBuffer midi;
            processor.processBlock (block, midi);
            ++numBlocks;

            for (size_t i = 0; i < effects.size(); ++i)
                rendered[i] += effects[i]->getDisplayValues().outL >= 0.0f ? 1 : 0;

            for (int i = 0; i < blockSize; ++i)
                out.push_back (block.getSample (0, i));
        }

        return out;
    }

    FrontendProcessor& processor;
    std::vector<MasterEffectProcessor*> effects;
    std::vector<int> rendered;
    int numBlocks = 0;
};

std::vector<float> sine (double f, double dBFS, int numSamples)
{
    std::vector<float> x ((size_t) numSamples);
    const auto a = juce::Decibels::decibelsToGain (dBFS);

    for (size_t i = 0; i < x.size(); ++i)
        x[i] =
            (float) (a * std::sin (juce::MathConstants<double>::twoPi * f * (double) i / embeddedNetworksSampleRate));

    return x;
}

} // namespace

TEST (EmbeddedNetworks, TheWholeChainRendersEveryEffectWithItsNetworkAndTheAmpIsHeard)
{
    test::ScopedSettingsFolder settings;
    auto p = test::createProductProcessor();
    const auto console = test::drainConsole (*p).joinIntoString ("\n");
    p->prepareToPlay (embeddedNetworksSampleRate, blockSize);
    ChainRender chain (*p);
    ASSERT_EQ (chain.effects.size(), 18u);

    ProcessorIterator<JavascriptMasterEffect> it (&p->getRootChain());
    int numNetworks = 0;

    while (auto* e = it.getNextProcessor())
    {
        auto* network = e->getActiveNetwork();
        ASSERT_NE (network, nullptr) << e->getId();
        EXPECT_EQ (network->getErrorHandler().getNumErrors(), 0)
            << e->getId() << "\n"
            << network->getErrorHandler().getNetworkErrors().joinIntoString ("\n");

        // A node no factory knows is left out and the rest plays: every node tree has its node.
        std::function<void (const juce::ValueTree&)> checkBuilt = [&] (const juce::ValueTree& t)
        {
            if (t.hasType (radedodade::PropertyIds::Node))
            {
                EXPECT_NE (network->getNodeForValueTree (t), nullptr)
                    << e->getId() << ": " << t[radedodade::PropertyIds::FactoryPath].toString();
            }

            for (const auto& child : t)
                checkBuilt (child);
        };

        checkBuilt (network->getValueTree());
        ++numNetworks;
    }

    EXPECT_EQ (numNetworks, 5);
    EXPECT_FALSE (console.contains ("network")) << console;

    // The drive turned up from the default preset's 1.5 to the middle of its range.
    auto* interface = test::findInterfaceScript (*p);
    ASSERT_NE (interface, nullptr);
    interface->setControlValue (interface->getControlIndex ("Drive"), 5.0f);
    auto* preamp = findScriptEffect (*p, "Preamp");
    ASSERT_FLOAT_EQ (preamp->getAttribute (preamp->getParameterIndexForIdentifier ("Drive")), 0.5f);

    const auto out = chain.render (sine (110.0, -18.0, settle + window));
    // The default preset has the cabinet off (so its response and the series mute too) and the
    // boost on; the calibration stage stays bypassed as stored.
    const juce::StringArray bypassedAtStart{ "CalibGain", "ParaSeries", "CabIr" };

    for (size_t i = 0; i < chain.effects.size(); ++i)
    {
        const auto* e = chain.effects[i];
        const auto id = e->getId();

        // The routers copy channels and keep no level display: they only have to be on.
        if (e->getType().toString() == "RouteFX")
            EXPECT_EQ (e->getSoftBypassState(), MasterEffectProcessor::Active) << id;
        else
            EXPECT_EQ (chain.rendered[i], bypassedAtStart.contains (id) ? 0 : chain.numBlocks) << id;
    }

    // A quiet bass tone comes out with the driven amp's harmonics.
    const auto third = levelAt (out, 330.0) - levelAt (out, 110.0);
    EXPECT_GT (third, -40.0);
    EXPECT_GT (levelAt (out, 110.0), -40.0);
}

TEST (EmbeddedNetworks, OpeningTheCabinetRoomLetsTheMicDelayReachTheOutput)
{
    // The cabinet pair's share of the output: the chain with "CabRm0" opened minus the chain as it
    // starts. With the mic on, that share is the one without it, 24 samples later.
    auto cabinetShare = [] (bool micOn)
    {
        test::ScopedSettingsFolder settings;
        std::vector<float> shares[2];

        for (int open = 0; open < 2; ++open)
        {
            auto p = test::createProductProcessor();
            p->prepareToPlay (embeddedNetworksSampleRate, blockSize);
            ChainRender chain (*p);
            chain.get ("Convolution Reverb1")->setBypassed (true);
            chain.get ("CabIr")->setBypassed (false); // the default preset has the cabinet off
            chain.get ("CabMic")->setBypassed (!micOn);

            if (open == 1)
                chain.get ("CabRm0")->setAttribute (0, 0.0f, juce::dontSendNotification);

            shares[open] = chain.render (sine (110.0, -18.0, settle + window));
        }

        for (size_t i = 0; i < shares[0].size(); ++i)
            shares[1][i] -= shares[0][i];

        return shares[1];
    };

    const auto withMic = cabinetShare (true);
    const auto withoutMic = cabinetShare (false);

    double energy = 0.0;
    for (size_t i = settle; i < withoutMic.size(); ++i)
        energy += withoutMic[i] * withoutMic[i];
    ASSERT_GT (energy, 1.0e-3);

    int bestLag = -1;
    double best = -1.0e30;

    for (int lag = 0; lag < 64; ++lag)
    {
        double sum = 0.0;
        for (size_t i = settle; i < withMic.size(); ++i)
            sum += (double) withMic[i] * withoutMic[i - (size_t) lag];
        if (sum > best)
        {
            best = sum;
            bestLag = lag;
        }
    }

    EXPECT_EQ (bestLag, 24);
}
