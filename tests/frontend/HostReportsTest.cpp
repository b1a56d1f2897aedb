// What the host is told about the chain: its tail (the room's decay) and its latency (the
// limiter's look-ahead), measured on the message thread and updated when they change.

#include "FrontendTestSupport.h"

#include "modules/effects/ConvolutionEffect.h"
#include "modules/effects/DynamicsEffect.h"
#include "processors/core/ProcessorIterator.h"

namespace
{

using namespace vezu;

struct LatencyListener final : public juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor* p, const ChangeDetails& details) override
    {
        if (details.latencyChanged)
            reported.push_back (p->getLatencySamples());
    }

    std::vector<int> reported;
};

template <typename T> std::vector<T*> all (FrontendProcessor& p)
{
    std::vector<T*> found;
    ProcessorIterator<T> it (&p.getRootChain());
    while (auto* x = it.getNextProcessor())
        found.push_back (x);
    return found;
}

} // namespace

TEST (FrontendHostReports, TheTailIsThatOfTheActiveConvolutions)
{
    test::ScopedSettingsFolder settings;
    auto processor = test::createProductProcessor();
    processor->prepareToPlay (48000.0, 512);

    const auto convolutions = all<ConvolutionEffect> (*processor);
    ASSERT_EQ (convolutions.size(), 2u);

    // The default preset starts with the cabinet off: switched on, both responses count.
    for (auto* c : convolutions)
        c->setBypassed (false, juce::dontSendNotification);

    // The tail is known from the loaded files at once; the convolvers, which take the responses
    // up in the background at the processing rate, confirm it.
    for (int i = 0; i < 200; ++i)
    {
        if (convolutions[0]->getImpulseLength() > 0 && convolutions[1]->getImpulseLength() > 0)
            break;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }

    double expected = 0.0;
    for (auto* c : convolutions)
    {
        ASSERT_GT (c->getImpulseLength(), 0) << c->getId();
        expected += c->getImpulseLength() / 48000.0 + c->getAttribute (ConvolutionEffect::Predelay) / 1000.0;
    }

    processor->updateHostReports();
    EXPECT_GT (processor->getTailLengthSeconds(), 0.05);
    EXPECT_NEAR (processor->getTailLengthSeconds(), expected, 2.0e-3);

    // A bypassed room leaves only the cabinet's response.
    auto* room = convolutions[0]->getId() == "CabIr" ? convolutions[1] : convolutions[0];
    auto* cabinet = room == convolutions[0] ? convolutions[1] : convolutions[0];
    room->setBypassed (true, juce::dontSendNotification);
    processor->updateHostReports();
    EXPECT_NEAR (processor->getTailLengthSeconds(), cabinet->getImpulseLength() / 48000.0, 1.0e-3);

    cabinet->setBypassed (true, juce::dontSendNotification);
    processor->updateHostReports();
    EXPECT_EQ (processor->getTailLengthSeconds(), 0.0);
}

TEST (FrontendHostReports, TheLimiterLookAheadIsReportedAsLatencyWheneverItChanges)
{
    test::ScopedSettingsFolder settings;
    auto processor = test::createProductProcessor();
    LatencyListener listener;
    processor->addListener (&listener);
    processor->prepareToPlay (48000.0, 512);

    const auto dynamics = all<DynamicsEffect> (*processor);
    ASSERT_EQ (dynamics.size(), 1u);
    auto* limiter = dynamics[0];
    // The default preset starts with the limiter off: nothing to report.
    ASSERT_FALSE (limiter->getCore().isLimiterEnabled());
    EXPECT_EQ (processor->getLatencySamples(), 0);

    struct Step
    {
        const char* what;
        int attribute;
        float value;
        int latency;
    };

    // The embedded project's limiter has a 1 ms attack.
    const Step steps[] = {
        { "limiter on", DynamicsEffect::LimiterEnabled, 1.0f, 48 },
        { "5 ms attack", DynamicsEffect::LimiterAttack, 5.0f, 240 },
        { "attack beyond the longest look-ahead", DynamicsEffect::LimiterAttack, 500.0f, 4800 },
        { "limiter off", DynamicsEffect::LimiterEnabled, 0.0f, 0 },
        { "limiter on again", DynamicsEffect::LimiterEnabled, 1.0f, 4800 },
    };

    std::vector<int> expectedReports;

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        limiter->setAttribute (step.attribute, step.value, juce::dontSendNotification);

        // The reporting timer picks the change up on the message thread.
        for (int i = 0; i < 2000 && processor->getLatencySamples() != step.latency; ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

        EXPECT_EQ (processor->getLatencySamples(), step.latency);
        expectedReports.push_back (step.latency);
    }

    EXPECT_EQ (listener.reported, expectedReports);

    // Measuring again without a change tells the host nothing.
    processor->updateHostReports();
    EXPECT_EQ (listener.reported.size(), expectedReports.size());

    // A bypassed limiter adds no latency.
    limiter->setBypassed (true, juce::dontSendNotification);
    processor->updateHostReports();
    EXPECT_EQ (processor->getLatencySamples(), 0);

    processor->removeListener (&listener);
}
