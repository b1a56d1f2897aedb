// A host reset reaches the networks of the product's script effects: what an effect gives for
// silence after a reset does not depend on what it heard before.

#include "FrontendTestSupport.h"

#include "processors/core/ProcessorIterator.h"
#include "radedodade/core/DspNetwork.h"
#include "scripting/processor/JavascriptMasterEffect.h"

namespace
{

using namespace vezu;

juce::AudioBuffer<float> silenceAfterReset (JavascriptMasterEffect& e)
{
    e.clearAudioState();
    juce::AudioBuffer<float> b (2, 512);
    b.clear();
    e.renderMasterBlock (b);
    return b;
}

TEST (ScriptEffectReset, ANetworkForgetsWhatItHeard)
{
    test::ScopedSettingsFolder settings;
    auto p = test::createProductProcessor();
    test::drainConsole (*p);
    p->prepareToPlay (48000.0, 512);

    int numChecked = 0;
    ProcessorIterator<JavascriptMasterEffect> it (&p->getRootChain());

    while (auto* e = it.getNextProcessor())
    {
        auto* network = e->getActiveNetwork();

        if (network == nullptr || network->getErrorHandler().getNumErrors() != 0)
            continue;

        SCOPED_TRACE (e->getId().toStdString());
        e->setBypassed (false);

        // Past the bypass fade, so both measured blocks see the effect fully on.
        for (int block = 0; block < 20; ++block)
            silenceAfterReset (*e);

        const auto fresh = silenceAfterReset (*e);

        juce::Random r (7);

        for (int block = 0; block < 20; ++block)
        {
            juce::AudioBuffer<float> noise (2, 512);

            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 512; ++i)
                    noise.setSample (c, i, r.nextFloat() * 2.0f - 1.0f);

            e->renderMasterBlock (noise);
        }

        const auto afterNoise = silenceAfterReset (*e);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
                ASSERT_NEAR (fresh.getSample (c, i), afterNoise.getSample (c, i), 1e-6f) << c << " " << i;

        ++numChecked;
    }

    EXPECT_GE (numChecked, 1);
}

} // namespace
