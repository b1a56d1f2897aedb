#include "radedodade/core/NetworkErrorHandler.h"

#include "radedodade/core/DspNetwork.h"
#include "radedodade/core/NodeBase.h"
#include "radedodade/core/PropertyIds.h"

namespace radedodade
{

// The free text is kept per entry: with one text for the whole handler, a node's error showed
// the text another node's error brought ("Can't add a bypass here" on a node whose channels do
// not match), and the removal every prepare makes wiped the text of errors that still hold, so
// the root's id mismatch, whose code has no message of its own, showed as bare numbers.
struct NetworkErrorHandler::Entry
{
    juce::WeakReference<NodeBase> node;
    Error error;
    juce::String customText;
};

NetworkErrorHandler::NetworkErrorHandler (DspNetwork* n) : network (n) {}

NetworkErrorHandler::~NetworkErrorHandler() = default;

void NetworkErrorHandler::notify (NodeBase* node, const Error& e)
{
    if (errorBroadcaster.getNumListeners() > 0)
        errorBroadcaster.sendMessage (juce::sendNotificationAsync, node, e);
}

void NetworkErrorHandler::updateCount() noexcept
{
    numErrors.store (entries.size() + networkErrors.size(), std::memory_order_relaxed);
}

void NetworkErrorHandler::addNetworkError (Error error, const juce::String& text)
{
    {
        const juce::ScopedLock sl (lock);
        networkErrors.add (text);
        updateCount();
        currentError = error;
        currentNode = nullptr;
    }

    notify (nullptr, error);
}

juce::StringArray NetworkErrorHandler::getNetworkErrors() const
{
    const juce::ScopedLock sl (lock);
    return networkErrors;
}

void NetworkErrorHandler::addError (NodeBase* node, Error error, const juce::String& customText)
{
    {
        const juce::ScopedLock sl (lock);
        Entry* entry = nullptr;

        for (auto* e : entries)
            if (e->node.get() == node)
                entry = e;

        if (entry != nullptr)
        {
            if (entry->error == error && entry->customText == customText)
                return;

            // The stored error changed: an editor that still shows the old one must hear of it.
            entry->error = error;
            entry->customText = customText;
        }
        else
        {
            entries.add (new Entry{ node, error, customText });
            updateCount();
        }

        currentError = error;
        currentNode = node;
    }

    notify (node, error);
}

void NetworkErrorHandler::removeError (NodeBase* node, int code)
{
    NodeBase* nodeToTell = nullptr;
    Error errorToTell;

    {
        const juce::ScopedLock sl (lock);
        bool removed = false;

        for (int i = 0; i < entries.size();)
        {
            auto* e = entries.getUnchecked (i);
            const auto c = e->error.code;
            const bool codeMatches = c == code || (code == Error::AllClearable && c != Error::IllegalMode &&
                                                   c != Error::IllegalBypassConnection);

            if (e->node == nullptr || (codeMatches && (node == nullptr || e->node.get() == node)))
            {
                entries.remove (i);
                removed = true;
                continue;
            }

            ++i;
        }

        if (!removed)
            return;

        updateCount();

        if (auto* last = entries.getLast())
        {
            currentError = last->error;
            currentNode = last->node.get();
        }
        else
        {
            currentError = {};
            currentNode = nullptr;
        }

        nodeToTell = currentNode;
        errorToTell = currentError;
    }

    notify (nodeToTell, errorToTell);
}

Error NetworkErrorHandler::getCurrentError() const
{
    const juce::ScopedLock sl (lock);
    return currentError;
}

NodeBase* NetworkErrorHandler::getCurrentNode() const
{
    const juce::ScopedLock sl (lock);
    return currentNode;
}

Error NetworkErrorHandler::getErrorForNode (NodeBase* node) const
{
    const juce::ScopedLock sl (lock);

    for (auto* e : entries)
        if (e->node.get() == node)
            return e->error;

    return {};
}

juce::String NetworkErrorHandler::getErrorMessageForNode (NodeBase* node) const
{
    const juce::ScopedLock sl (lock);

    for (auto* e : entries)
    {
        if (node != nullptr && e->node.get() != node)
            continue;

        if (e->node == nullptr || e->error.code == Error::OK)
            return {};

        // By the id the node was built with, as the node base's description gives it (an error
        // stays named as it was raised while the node is renamed); the error list's summary
        // says only "the node's ID".
        return e->node->getCurrentId() + " - " +
               (e->customText.isNotEmpty() ? e->customText : Error::getErrorMessage (e->error));
    }

    return {};
}

bool NetworkErrorHandler::isFixable (int code) noexcept
{
    return code == Error::NoMatchingParent || code == Error::CompilationRequired || code == Error::CompilationForbidden;
}

bool NetworkErrorHandler::fixError (NodeBase*, int code)
{
    if (code == Error::CompilationRequired || code == Error::CompilationForbidden)
    {
        if (network != nullptr)
            network->getValueTree().setProperty (PropertyIds::AllowCompilation, code == Error::CompilationRequired,
                                                 network->getUndoManager());
        return true;
    }

    return code == Error::NoMatchingParent;
}

void NetworkErrorHandler::fixErrors (NodeBase* node)
{
    juce::Array<int> codes;

    {
        const juce::ScopedLock sl (lock);

        for (auto* e : entries)
            if (e->node.get() == node)
                codes.add (e->error.code);
    }

    // Fixing changes the network's tree, whose listeners may reach back in: no lock held here.
    for (auto code : codes)
        if (fixError (node, code))
            removeError (node, code);

    if (network != nullptr)
        network->prepareAgain();
}

void NetworkErrorHandler::checkMidiContext (NodeBase* node)
{
    auto* n = node->getRootNetwork();
    bool hasContext = n != nullptr && n->isForwardingMidi();

    for (auto* p = node->getParentNode(); p != nullptr; p = p->getParentNode())
    {
        const auto path = p->getValueTree()[PropertyIds::FactoryPath].toString();

        if (path.contains ("no_midi"))
            Error::throwError (Error::NoMatchingParent);

        if (path.contains ("midichain"))
            hasContext = true;
    }

    if (!hasContext)
        Error::throwError (Error::NoMatchingParent);
}

} // namespace radedodade
