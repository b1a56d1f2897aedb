// What every global modulator shares: its connection to one modulator of a global modulator
// container ("<container id>:<modulator id>", weak references, so that a deleted container or
// source leaves the modulator unconnected), retried at prepare and after a whole tree was
// restored while its text is pending, and the "UseTable" / "Inverted" flags with their state.
// A source with tables shows their values in this modulator's texts; the containers of the tree
// at construction are watched, and a change of their modulators goes out as a change of this
// module.
//
// Threads: connecting runs on the thread that restores, loads or prepares (audio suspended);
// the audio thread only reads the weak references.
#pragma once

#include "processors/data/ProcessorWithExternalData.h"
#include "processors/synth/GlobalModulatorContainer.h"

namespace vezu
{

class GlobalModulator : public LookupTableProcessor, public Chain::Handler::Listener
{
public:
    enum ModulatorType
    {
        VoiceStart = 0,
        TimeVariant,
        StaticTimeVariant,
        Envelope
    };

    explicit GlobalModulator (Modulator& asModulator);
    ~GlobalModulator() override;

    virtual ModulatorType getModulatorType() const = 0;

    /** Connects over the containers of the whole tree; see GlobalModulatorConnection::connect. */
    bool connectToGlobalModulator (const juce::String& text);

    /** Connects the pending text; empties it on success. */
    void retryPendingConnection();

    bool isConnected() const noexcept { return connection.isConnected(); }
    GlobalModulatorContainer* getContainer() const noexcept;
    Modulator* getSource() const noexcept;
    juce::String getPendingConnection() const { return connection.pendingConnection; }

    /** "<container id>:<source id>" when connected, else empty (a pending text is not stored). */
    juce::String getConnectionText() const;

    bool isUsingTable() const noexcept { return useTable; }
    bool isInverted() const noexcept { return inverted; }

    /** After a tree was restored: every global modulator below the root with a pending text
        tries again. */
    static void connectPendingModulators (Processor& root);

    /** A watched container's modulators changed: an asynchronous change of this module. */
    void processorChanged (Chain::Handler::EventType t, Processor* p) override;

    int getNumWatchedContainers() const noexcept { return watchedContainers.size(); }

protected:
    void writeGlobalState (juce::ValueTree& v) const;
    void restoreGlobalState (const juce::ValueTree& v);

    float applyInversion (float v) const noexcept { return inverted ? 1.0f - v : v; }

    /** Audio thread: the table's value at v (v itself without a table); any notification but
        dontSendNotification shows the position in the table's editors. */
    float lookUp (float v, juce::NotificationType n) noexcept;

    bool useTable = false;
    bool inverted = false;

private:
    /** Gives a source with tables this modulator's value texts (replacing an earlier entry). */
    void registerValueTexts();

    Modulator& self;
    GlobalModulatorConnection connection;
    juce::Array<juce::WeakReference<Processor>> watchedContainers;
};

} // namespace vezu
