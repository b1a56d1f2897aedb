// External modulation of root parameters: the host's source is told of every change of the
// record, and hosted blocks drive the modulated parameters from its chains.

#include "radedodade/core/NetworkBlock.h"
#include "runtime/converters/ValueToTextConverter.h"
#include "support/MessageLoop.h"
#include "support/radedodade/TestNodes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

namespace radedodade::testing
{
namespace
{

using Source = vezu::ModulatorChain::ExtraModulatorRuntimeTargetSource;

struct TestSource : public Source
{
    void onModulationPropertiesChanged (const modulation::ParameterProperties& r, const InitDataFunction& f) override
    {
        ++numCalls;
        record = r;
        firstInit = r.numRegistered > 0 ? f (r.getParameterIndex (0)) : ParameterInitData();
    }

    int getNumExtraModulationChains() const noexcept override { return 2; }
    float getExtraModulationValue (int chain, int) const noexcept override { return chain == 0 ? 0.5f : 1.0f; }

    int numCalls = 0;
    modulation::ParameterProperties record;
    ParameterInitData firstInit;
};

struct SourceHolder : public TestHolder
{
    Source* getExtraModulatorSource() override { return &source; }
    TestSource source;
};

struct ExternalModulationTest : public ::testing::Test
{
    ExternalModulationTest()
    {
        auto* n = holder.getOrCreate ("net");
        auto params = n->getRootNode()->getValueTree().getOrCreateChildWithName (PropertyIds::Parameters, nullptr);

        juce::ValueTree p (PropertyIds::Parameter);
        p.setProperty (PropertyIds::ID, "Freq", nullptr);
        p.setProperty (PropertyIds::MinValue, 20.0, nullptr);
        p.setProperty (PropertyIds::MaxValue, 220.0, nullptr);
        p.setProperty (PropertyIds::Value, 50.0, nullptr);
        params.appendChild (p, nullptr);
        parameterTree = p;
    }

    /** The root's parameter objects follow its tree in the real container; the stand-in builds
        them once, so the network is rebuilt from the changed description: the parameter takes
        "Combined" external modulation with one connection. */
    DspNetwork* rebuildWithCombinedModulation()
    {
        parameterTree.setProperty (PropertyIds::ExternalModulation, "Combined", nullptr);
        parameterTree.getOrCreateChildWithName (PropertyIds::Connections, nullptr)
            .appendChild (juce::ValueTree (PropertyIds::Connection), nullptr);

        juce::ValueTree state ("Processor");
        holder.saveNetworks (state);
        holder.restoreNetworks (state);
        return holder.getActiveNetwork();
    }

    ScopedTestFactories factories;
    SourceHolder holder;
    juce::ValueTree parameterTree;
};

TEST_F (ExternalModulationTest, TheSourceHearsOfEveryModeChangeAtOnce)
{
    const auto before = holder.source.numCalls;
    parameterTree.setProperty (PropertyIds::ExternalModulation, "Gain", nullptr);

    EXPECT_GT (holder.source.numCalls, before);
    EXPECT_EQ (holder.source.record.getSlot (0), 0);
    EXPECT_EQ (holder.source.record.modes[0], 2);
    EXPECT_EQ (holder.source.firstInit.value, 50.0);
    EXPECT_EQ (holder.source.firstInit.range.start, 20.0);
    EXPECT_EQ (holder.source.firstInit.range.end, 220.0);

    EXPECT_FALSE (holder.source.firstInit.inverted);

    // Without a text mode the plain number converter shows the value.
    for (const auto v : { 50.0, 50.125, 0.5 })
        EXPECT_EQ (holder.source.firstInit.converter (v), juce::String (v)) << v;

    // A parameter tree without "Value" starts from 0, whatever its range.
    parameterTree.removeProperty (PropertyIds::Value, nullptr);
    parameterTree.setProperty (PropertyIds::ExternalModulation, "Combined", nullptr);
    EXPECT_EQ (holder.source.firstInit.value, 0.0);

    // An inverted range is stored start above end, and the parameter's text mode is used.
    parameterTree.setProperty (PropertyIds::MinValue, 220.0, nullptr);
    parameterTree.setProperty (PropertyIds::MaxValue, 20.0, nullptr);
    parameterTree.setProperty (PropertyIds::TextToValueConverter, "Frequency", nullptr);
    parameterTree.setProperty (PropertyIds::ExternalModulation, "Offset", nullptr);
    EXPECT_EQ (holder.source.firstInit.range.start, 20.0);
    EXPECT_EQ (holder.source.firstInit.range.end, 220.0);
    EXPECT_TRUE (holder.source.firstInit.inverted);
    EXPECT_EQ (holder.source.firstInit.converter (1000.0),
               vezu::ValueToTextConverter::createForMode ("Frequency").getTextForValue (1000.0));

    parameterTree.setProperty (PropertyIds::ExternalModulation, "Disabled", nullptr);
    EXPECT_EQ (holder.source.record.getSlot (0), -1);
}

// The specs hold the modulation block size; a change of channels prepares with the host's size,
// so the nodes get the host's blocks again once the modulation goes.
TEST_F (ExternalModulationTest, AChannelChangeKeepsTheHostsBlockSizeUnderAModulationBlockSize)
{
    holder.getActiveNetwork()->getValueTree().setProperty (PropertyIds::ModulationBlockSize, 16, nullptr);
    auto* n = rebuildWithCombinedModulation();

    n->setNumChannels (1);
    n->prepareToPlay (48000.0, 64);
    ASSERT_TRUE (n->getModulationProperties().isActive());
    ASSERT_EQ (n->getCurrentSpecs().blockSize, 16);

    n->setNumChannels (2);
    EXPECT_EQ (n->getCurrentSpecs().blockSize, 16);

    n->getRootNode()
        ->getValueTree()
        .getChildWithName (PropertyIds::Parameters)
        .getChild (0)
        .setProperty (PropertyIds::ExternalModulation, "Disabled", nullptr);
    ASSERT_FALSE (n->getModulationProperties().isActive());
    EXPECT_EQ (n->getCurrentSpecs().blockSize, 64);
}

TEST_F (ExternalModulationTest, HostedBlocksSetModulatedParametersInTheirRange)
{
    auto* n = rebuildWithCombinedModulation();

    n->setNumChannels (1);
    n->prepareToPlay (48000.0, 64);
    ASSERT_TRUE (n->getModulationProperties().isActive());
    ASSERT_DOUBLE_EQ (n->getRootNode()->getParameterFromIndex (0)->getValue(), 50.0);

    juce::AudioBuffer<float> b (1, 64);
    NetworkBlock block (*n, nullptr, 0, b.getArrayOfWritePointers(), 1, 0, 64);
    block.process (&holder.source);

    // Chain 0 sits at 0.5: the middle of 20 ... 220.
    EXPECT_DOUBLE_EQ (n->getRootNode()->getParameterFromIndex (0)->getValue(), 120.0);
}

// A change of the settings while the audio thread is inside a block: the message thread does not
// wait for the block to end (a waiting writer keeps every other voice of the holder out), and the
// change is made on the message thread once the block is over.
TEST_F (ExternalModulationTest, ASettingsChangeThatMeetsTheAudioThreadIsMadeOnceItsBlockIsOver)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    auto* n = rebuildWithCombinedModulation();
    n->setNumChannels (1);
    n->prepareToPlay (48000.0, 64);
    ASSERT_TRUE (n->isInitialised());
    ASSERT_EQ (n->getCurrentSpecs().blockSize, 64);
    auto& lock = n->getNetworkLock();

    struct Case
    {
        const char* name;
        std::function<void()> change;
        std::function<bool()> made;
    };

    auto rootParameter = n->getRootNode()->getValueTree().getChildWithName (PropertyIds::Parameters).getChild (0);

    const Case cases[] = {
        { "ModulationBlockSize", [&] { n->getValueTree().setProperty (PropertyIds::ModulationBlockSize, 16, nullptr); },
          [&] { return n->getCurrentSpecs().blockSize == 16; } },
        { "ExternalModulation",
          [&] { rootParameter.setProperty (PropertyIds::ExternalModulation, "Disabled", nullptr); },
          [&] { return !n->getModulationProperties().isActive() && n->getCurrentSpecs().blockSize == 64; } },
    };

    for (const auto& c : cases)
    {
        std::atomic<bool> inside{ false }, release{ false }, timedOut{ false };

        std::thread audio (
            [&]
            {
                vezu::SimpleReadWriteLock::ScopedTryReadLock sl (lock);
                inside = sl.holdsLock();
                const auto end = juce::Time::getMillisecondCounter() + 3000;

                while (!release)
                {
                    if (juce::Time::getMillisecondCounter() > end)
                    {
                        timedOut = true;
                        break;
                    }

                    std::this_thread::yield();
                }
            });

        while (!inside)
            std::this_thread::yield();

        c.change();
        const bool returnedWhileInside = !timedOut;
        EXPECT_FALSE (c.made()) << c.name << ": made while the block runs";
        EXPECT_TRUE (lock.isWritePending()) << c.name;

        release = true;
        audio.join();
        EXPECT_TRUE (returnedWhileInside) << c.name << ": the change waited for the block";

        EXPECT_TRUE (vezu::test::pumpUntil (c.made, 2000)) << c.name << ": never made";
        EXPECT_FALSE (lock.isWritePending()) << c.name;
    }
}

} // namespace
} // namespace radedodade::testing
