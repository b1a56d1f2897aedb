// Channel routing of a module whose audio channels can be sent to the channels of its parent.
//
// The matrix maps each source channel to at most one destination and one send channel, keeps
// smoothed peak values for level displays and persists itself as "RoutingMatrix". Renderers
// read the owner's four cached channels without locking; everything else edits the matrix
// under its spin read-write lock.
#pragma once

#include "processors/core/RestorableObject.h"
#include "runtime/threading/SimpleReadWriteLock.h"
#include "runtime/updaters/SafeChangeBroadcaster.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <atomic>

namespace vezu
{

class Processor;

class RoutableProcessor
{
public:
    static constexpr int maxChannels = 16;

    class MatrixData : public RestorableObject, public SafeChangeBroadcaster
    {
    public:
        MatrixData (RoutableProcessor* owner);
        ~MatrixData() override;

        static const juce::Identifier typeId;

        /** Message or scripting thread. Both counts are kept within 1 ... 16. */
        void setNumSourceChannels (int n);
        void setNumDestinationChannels (int n);
        int getNumSourceChannels() const noexcept { return numSourceChannels; }
        int getNumDestinationChannels() const noexcept { return numDestinationChannels; }

        /** 2 selects the stereo-pair rules; any other value allows free connections. */
        void setNumAllowedConnections (int n) noexcept { numAllowedConnections = n; }
        int getNumAllowedConnections() const noexcept { return numAllowedConnections; }

        /** Whether scripts may change the source count; off until the owner allows it. */
        void setAllowResizing (bool shouldAllow = true) noexcept { allowResizing = shouldAllow; }
        bool resizingIsAllowed() const noexcept { return allowResizing; }

        /** Message or scripting thread; false (nothing changed) for indexes out of range. */
        bool addConnection (int source, int destination);
        bool removeConnection (int source, int destination);
        bool addSendConnection (int source, int destination);
        bool removeSendConnection (int source, int destination);

        void resetToDefault();
        void clearAllConnections();

        /** 10000 ... 10004; other codes leave the matrix cleared. */
        void applyPreset (int code);

        /** -1 outside the source range or when the destination lies beyond the current count. */
        int getConnectionForSourceChannel (int source) const noexcept;
        int getSendForSourceChannel (int source) const noexcept;

        /** Audio thread: smoothed peak update; skipped when another thread writes. */
        void setGainValues (const float* values, bool isSource) noexcept;
        void setGainValuesFromBuffers (const juce::AudioSampleBuffer& source,
                                       const juce::AudioSampleBuffer* destination, bool useDestination) noexcept;

        /** Message thread: 0 when another thread writes. */
        float getGainValue (int channel, bool isSource) const noexcept;

        /** Displays raise a channel's count while they show it. */
        void increaseDisplayCounter (int channel, bool shouldIncrease) noexcept;
        bool isDisplayEnabled() const noexcept { return displayEnabled.load(); }

        /** Message thread: raises (or lowers, not below 0) the count of every listed channel
            below 16, then empties the list. A meter that changes its channels lowers its old
            list before it raises the new one, so a channel two meters share stays shown. */
        void setDisplayedChannels (juce::Array<int>& channels, bool shouldIncrease) noexcept;

        /** False for indexes outside 0 ... 15. */
        bool isChannelDisplayed (int channel) const noexcept;

        /** Message thread: how far a rising and a falling peak moves towards the new value per
            update, each kept within 0 ... 1 (1 and 1: no smoothing). */
        void setPeakFactors (float rise, float fall) noexcept;
        float getRiseFactor() const noexcept { return riseFactor; }
        float getFallFactor() const noexcept { return fallFactor; }

        /** Message thread: a new owner (null: the owner's module, when it is routable), then the
            default routing. */
        void setOwnerProcessor (RoutableProcessor* newOwner);

        void setTargetProcessor (Processor* p);
        Processor* getTargetProcessor() const;

        void setEditorFlag (int index, bool value) noexcept { editorFlags[index & 1] = value; }
        bool getEditorFlag (int index) const noexcept { return editorFlags[index & 1]; }

        SimpleReadWriteLock& getLock() noexcept { return lock; }

        juce::ValueTree exportAsValueTree() const override;

        /** Restored destinations outside -1 ... 15 become -1: renderers index channel arrays with
            them, and a corrupt tree must not reach that far. */
        void restoreFromValueTree (const juce::ValueTree& v) override;

        void refreshRouting();

    private:
        bool isOwnerRootChain() const;
        void refreshCachedChannels();
        int countConnected (const int* list) const noexcept;
        bool addToList (int* list, int source, int destination, bool allowRootException);
        bool removeFromList (int* list, int source, int destination);

        RoutableProcessor* owner;
        int numAllowedConnections = 2;
        int numSourceChannels = 2;
        int numDestinationChannels = 2;
        bool allowResizing = false;
        std::atomic<bool> displayEnabled{ false };
        float riseFactor = 1.0f;
        float fallFactor = 0.97f;
        mutable SimpleReadWriteLock lock{ true };
        juce::WeakReference<Processor> targetProcessor;
        bool editorFlags[2] = { false, false };
        std::atomic<int> displayCounters[maxChannels];
        float sourceGainValues[maxChannels] = {};
        float destinationGainValues[maxChannels] = {};
        int channelConnections[maxChannels];
        int sendConnections[maxChannels];

        JUCE_DECLARE_WEAK_REFERENCEABLE (MatrixData)
        JUCE_DECLARE_NON_COPYABLE (MatrixData)
    };

    RoutableProcessor();
    virtual ~RoutableProcessor();

    virtual void numSourceChannelsChanged() = 0;
    virtual void numDestinationChannelsChanged() = 0;
    virtual void connectionChanged() {}

    MatrixData& getMatrix() noexcept { return matrix; }
    const MatrixData& getMatrix() const noexcept { return matrix; }

    /** Audio thread reads these without locking; -1 when not connected. */
    int getLeftSourceChannel() const noexcept { return leftSourceChannel.load (std::memory_order_relaxed); }
    int getRightSourceChannel() const noexcept { return rightSourceChannel.load (std::memory_order_relaxed); }
    int getLeftDestinationChannel() const noexcept { return leftDestinationChannel.load (std::memory_order_relaxed); }
    int getRightDestinationChannel() const noexcept { return rightDestinationChannel.load (std::memory_order_relaxed); }

    /** The module side of the owner, used to recognise the root synth chain. */
    void setOwnerModule (Processor* p) noexcept { ownerModule = p; }
    Processor* getOwnerModule() const noexcept { return ownerModule; }

private:
    friend class MatrixData;

    Processor* ownerModule = nullptr;
    std::atomic<int> leftSourceChannel{ -1 }, rightSourceChannel{ -1 };
    std::atomic<int> leftDestinationChannel{ -1 }, rightDestinationChannel{ -1 };
    MatrixData matrix;

    JUCE_DECLARE_WEAK_REFERENCEABLE (RoutableProcessor)
};

} // namespace vezu
