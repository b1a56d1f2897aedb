#include "radedodade/core/DspNetwork.h"

namespace radedodade
{

DspNetwork::DspNetwork (juce::ValueTree d, vezu::JavascriptProcessor* p, bool isPoly)
    : data (d), processor (p), polyphonic (isPoly), errorHandler (this)
{
}

DspNetwork::~DspNetwork()
{
    // Nodes reach back into the network while they go; release them before its members.
    root = nullptr;
    nodes.clear();
}

juce::UndoManager* DspNetwork::getUndoManager (bool returnIfPending)
{
    if (!undoEnabled)
        return nullptr;

    if (undoManager.isPerformingUndoRedo() && !returnIfPending)
        return nullptr;

    return &undoManager;
}

NodeBase::Holder* DspNetwork::getCurrentHolder() noexcept
{
    if (auto* h = currentHolder.get())
        return h;

    return this;
}

void DspNetwork::prepareToPlay (PrepareSpecs specs)
{
    currentSpecs = specs;

    if (root == nullptr)
        return;

    try
    {
        root->prepare (specs);
        errorHandler.removeError (root.get(), Error::AllClearable);
    }
    catch (const Error& e)
    {
        errorHandler.addError (root.get(), e);
    }
}

void DspNetwork::prepareAgain()
{
    if (currentSpecs.sampleRate > 0.0)
        prepareToPlay (currentSpecs);
}

} // namespace radedodade
