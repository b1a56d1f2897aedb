/*
 * Runs one stretch of audio and events through a network, refreshing the modulated parameters
 * before each network call. Without an active modulation block size smaller than the stretch, it
 * makes a single call; otherwise the stretch is cut into pieces so that modulation values follow
 * more closely. Channel pointers already include startSample, while modulation is read at
 * startSample plus the piece's offset: offset 32 in a block starting at 64 reads position 96.
 */
#include "radedodade/core/NetworkBlock.h"

#include "runtime/realtime/BlockSplitter.h"

namespace radedodade
{

//==============================================================================
NetworkBlock::NetworkBlock (DspNetwork& n, vezu::VezuEvent* e, int ne, float* const* channels, int nc, int start,
                            int ns) noexcept
    : events (e), numSamples (ns), numEvents (e != nullptr ? ne : 0), numChannels (juce::jmin (nc, maxChannels)),
      network (n), table (n.getModulationProperties()), startSample (start)
{
    for (int i = 0; i < numChannels; ++i)
        channelPointers[(size_t) i] = channels[i] + startSample;
}

void NetworkBlock::sendParameterValues (const vezu::ModulatorChain::ExtraModulatorRuntimeTargetSource* modulation,
                                        int samplePosition) noexcept
{
    if (modulation == nullptr || !table.isActive())
        return;

    // Limits the loop to slots that both sides have: with 5 registered parameters and 3 chains,
    // slots 0 to 2 are sent.
    const int numSlots = juce::jmin ((int) table.numRegistered, modulation->getNumExtraModulationChains());

    for (int slot = 0; slot < numSlots; ++slot)
        if (table.connected[(size_t) slot] != 0 && table.parameterOfSlot[(size_t) slot] != -1)
            network.setModulatedParameter (slot, modulation->getExtraModulationValue (slot, samplePosition));
}

bool NetworkBlock::process (const vezu::ModulatorChain::ExtraModulatorRuntimeTargetSource* modulation) noexcept
{
    const int chunk = table.modulationBlockSize;

    if (!(table.isActive() && chunk > 0 && numSamples > chunk))
    {
        sendParameterValues (modulation, startSample);

        ProcessDataDyn d{ channelPointers.data(), events, numSamples, numEvents, numChannels };
        return lockHeld ? network.processHeld (d) : network.process (d);
    }

    bool processed = true;
    auto chunkChannels = channelPointers;

    vezu::BlockSplitter::forEachEventPiece (
        events, numEvents, numSamples, chunk,
        [&] (int offset, int n, vezu::VezuEvent* pieceEvents, int numPieceEvents)
        {
            for (int c = 0; c < numChannels; ++c)
                chunkChannels[(size_t) c] = channelPointers[(size_t) c] + offset;

            sendParameterValues (modulation, startSample + offset);

            ProcessDataDyn data{ chunkChannels.data(), pieceEvents, n, numPieceEvents, numChannels };
            // The network call stands before the && so that a piece still runs after an earlier
            // one returned false; the result is true only if every piece succeeded.
            processed = (lockHeld ? network.processHeld (data) : network.process (data)) && processed;
        });

    return processed;
}

} // namespace radedodade
