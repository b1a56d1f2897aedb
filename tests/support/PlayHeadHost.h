// A main controller with a "Master Chain" root that reads its transport from a play head the
// test moves, as from a host's.
#pragma once

#include "support/ModuleHostFixtures.h"

namespace vezu::test
{

class PlayHeadHost : public ModuleHostFixture
{
public:
    /** The head must outlive the controller. */
    explicit PlayHeadHost (juce::AudioPlayHead& hostPlayHead, int numVoices = 256);

    ModulatorSynthChain& root() noexcept { return *host()->getMainSynthChain(); }
};

} // namespace vezu::test
