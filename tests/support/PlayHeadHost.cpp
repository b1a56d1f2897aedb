/*
 * Runs a root chain controller on a play head supplied by the test, by overriding the getter for
 * the host's play head.
 */
#include "support/PlayHeadHost.h"

#include "support/ControllerFixtures.h"

namespace vezu::test
{

namespace
{
class PlayHeadController final : public RootChainController
{
public:
    PlayHeadController (juce::AudioPlayHead& h, int numVoices) : RootChainController (numVoices), head (h) {}

    // Never null, so the controller always finds a play head.
    juce::AudioPlayHead* getHostPlayHead() override { return &head; }

private:
    juce::AudioPlayHead& head;
};
} // namespace

PlayHeadHost::PlayHeadHost (juce::AudioPlayHead& hostPlayHead, int numVoices)
    : ModuleHostFixture (std::make_unique<PlayHeadController> (hostPlayHead, numVoices))
{
}

} // namespace vezu::test
