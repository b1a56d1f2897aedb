// The error list of one network: at most one error per node, with a free text each. A network
// with entries processes nothing; the graph editor shows them and can fix some with one click.

#pragma once

#include "radedodade/core/NetworkError.h"
#include "runtime/updaters/LambdaBroadcaster.h"

#include <utility>

namespace radedodade
{

class DspNetwork;
class NodeBase;

/** Message or scripting thread, except getNumErrors. */
class NetworkErrorHandler
{
public:
    /** network may be null (then fixing changes no network). */
    explicit NetworkErrorHandler (DspNetwork* network = nullptr);
    ~NetworkErrorHandler();

    /** Stores the error for the node, or replaces the node's entry. Listeners hear of every
        change of a stored error; re-adding the same error and text tells nobody. */
    void addError (NodeBase* node, Error error, const juce::String& customText = {});

    /** Removes the entries of the node (all nodes when null) with that code; AllClearable
        matches every code except IllegalMode and IllegalBypassConnection. Entries whose node
        is gone are dropped too. */
    void removeError (NodeBase* node, int code = Error::AllClearable);

    /** "<id> - <text>" for the first entry of the node (the first entry at all when null): the
        entry's own custom text, else the code's message; empty when there is none. */
    juce::String getErrorMessageForNode (NodeBase* node) const;

    /** An error of the network itself, with no node to hold it (a root no factory could build).
        It stays for the network's life and keeps the network silent like any other entry. */
    void addNetworkError (Error error, const juce::String& text);

    /** The texts of the network's own errors, in the order they came. */
    juce::StringArray getNetworkErrors() const;

    /** The stored error of the node; a zero record when it has none. */
    Error getErrorForNode (NodeBase* node) const;

    static bool isFixable (int code) noexcept;

    /** Fixes what one click can: the compile flag for CompilationRequired / CompilationForbidden;
        NoMatchingParent changes nothing. True when the code was one of those. */
    bool fixError (NodeBase* node, int code);

    /** Fixes the node's fixable errors, then prepares the network again. The handler's own
        description names it so; the graph editor's summary calls it autoFix. */
    void fixErrors (NodeBase* node);

    /** Throws NoMatchingParent unless the node has a MIDI context: a polyphonic network, or a
        "midichain" container above it with no "no_midi" container anywhere above it. */
    static void checkMidiContext (NodeBase* node);

    /** The audio entry processes nothing while this is not zero. Any thread. */
    int getNumErrors() const noexcept { return numErrors.load (std::memory_order_relaxed); }

    Error getCurrentError() const;
    NodeBase* getCurrentNode() const;

    /** Tells the graph editor and node components (node, error), on the message thread. */
    vezu::LambdaBroadcaster<NodeBase*, Error> errorBroadcaster;

    /** Calls f (*owner, node, error) after each change while the owner lives (and, unless told
        otherwise, at once with the current pair); the owner leaves through errorBroadcaster. */
    template <class T, typename F> void addErrorListener (T* owner, F&& f, bool sendWithInitialValue = true)
    {
        errorBroadcaster.addListener (owner, std::forward<F> (f), sendWithInitialValue);
    }

private:
    struct Entry;

    void updateCount() noexcept;
    void notify (NodeBase* node, const Error& e);

    DspNetwork* network;

    // Preparation may run on the scripting thread while an editor reads the list on the message
    // thread. The audio thread never takes it: it reads only the count.
    juce::CriticalSection lock;
    Error currentError;
    NodeBase* currentNode = nullptr;
    juce::OwnedArray<Entry> entries;
    juce::StringArray networkErrors;
    std::atomic<int> numErrors{ 0 };

    JUCE_DECLARE_NON_COPYABLE (NetworkErrorHandler)
};

} // namespace radedodade
