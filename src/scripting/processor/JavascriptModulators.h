// The script modulators: a voice-start modulator whose "onVoiceStart" returns the voice's value
// ("ScriptVoiceStartModulator"), a time-variant modulator whose values come from a mono network
// or the "processBlock" callback ("ScriptTimeVariantModulator"), and an envelope whose voices
// are the voices of a polyphonic network ("ScriptEnvelopeModulator"). Each script sees its
// event through "Message" and changes its own module through "Modulator".
//
// Threads: the event entry, voice start and stop, the network's voice resets and the block
// calculation run on the audio thread, so do the callbacks they run (under the audio callbacks'
// time limit); the network's lock is only tried there. Preparation runs where the module tree
// prepares, and again after each compilation.
#pragma once

#include "processors/core/ModuleIcons.h"
#include "processors/modulators/Modulator.h"
#include "radedodade/core/NetworkBlock.h"
#include "runtime/containers/VariantBuffer.h"
#include "scripting/api/midi/ScriptingMessage.h"
#include "scripting/api/midi/ScriptingSynth.h"
#include "scripting/processor/JavascriptContentProcessor.h"
#include "scripting/processor/ScriptModuleAttributes.h"

namespace vezu
{

/** What the three share: the message and synth objects, the script objects and
    the attributes of the interface (or a forwarding network) past the base's own. */
class ScriptModulatorParts
{
public:
    /** The audio callbacks' time limit: an endless loop ends with the timeout error. */
    static constexpr double callbackSeconds = 5.0;

    ScriptModulatorParts (JavascriptProcessor& script, ProcessorWithScriptingContent& content, Processor& module,
                          Modulation& modulation);
    virtual ~ScriptModulatorParts();

    /** Runs the callback when it holds code; its outcome becomes the last result. */
    juce::var runCallback (int index);

    /** Message, Engine, Console, Modulator (and for the envelope Settings, FileSystem and
        Threads), the synth object, then "Libraries" and "Buffer" where asked. */
    void registerScriptObjects (bool withSettingsAndFiles, bool withLibrariesAndBuffer);

    /** Audio thread: the keys "Synth" reports held (artificial events do not count). */
    void countKeys (const VezuEvent& e) noexcept;

    /** Points "Message" at the event, read-only, for its lifetime. */
    struct ScopedMessage
    {
        ScopedMessage (ScriptModulatorParts& parts, const VezuEvent& e) noexcept;
        ~ScopedMessage();

        ScriptingApi::Message* message;
        VezuEvent* previousWritable = nullptr;
        const VezuEvent* previousReadable = nullptr;
    };

protected:
    JavascriptProcessor& script;
    ProcessorWithScriptingContent& content;
    Processor& module;
    Modulation& modulation;
    juce::ReferenceCountedObjectPtr<ScriptingApi::Message> messageObject;
    juce::ReferenceCountedObjectPtr<ScriptingApi::Synth> synthObject;
};

class JavascriptVoiceStartModulator final : public JavascriptContentProcessor,
                                            public VoiceStartModulator,
                                            public ScriptModulatorParts
{
public:
    enum Callback
    {
        onInit = 0,
        onVoiceStart,
        onVoiceStop,
        onController,
        onControl,
        numCallbacks
    };

    JavascriptVoiceStartModulator (MainController* mc, const juce::String& id, int numVoices, int mode);
    ~JavascriptVoiceStartModulator() override;

    static juce::Identifier getClassType() { return "ScriptVoiceStartModulator"; }
    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "Script Voice Start Modulator"; }
    juce::String getDescription() const override
    {
        return "Creates a scriptable modulation value at the start of the voice.";
    }
    juce::Path getSpecialSymbol() const override { return ModuleIcons::script(); }

    float getAttribute (int index) const override;
    juce::Identifier getIdentifierForParameterIndex (int index) const override;
    int getParameterIndexForIdentifier (const juce::Identifier& id) const override;
    int getNumParameters() const override;

    /** Counts the keys, then a note-off runs "onVoiceStop" (with 0), a controller "onController". */
    void handleVezuEvent (const VezuEvent& e) override;

    /** The value "onVoiceStart" returns for the voice, after the voice's script gain and pitch
        factors went back to 1. */
    float startVoice (int voiceIndex) override;
    float calculateVoiceStartValue (const VezuEvent&) override { return unsavedValue; }

    void registerApiClasses() override { registerScriptObjects (false, false); }
    int getControlCallbackIndex() const override { return onControl; }

    juce::ValueTree exportAsValueTree() const override;
    void restoreFromValueTree (const juce::ValueTree& v) override;

protected:
    void applyAttribute (int index, float value) override;

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE (JavascriptVoiceStartModulator)
    JUCE_DECLARE_NON_COPYABLE (JavascriptVoiceStartModulator)
};

class JavascriptTimeVariantModulator final
    : public JavascriptContentProcessor,
      public ScriptModuleAttributes<JavascriptTimeVariantModulator, TimeVariantModulator, 0,
                                    AttributeValues::activeNetwork>,
      public ScriptModulatorParts
{
public:
    enum Callback
    {
        onInit = 0,
        prepareToPlayCallback,
        processBlockCallback,
        onNoteOn,
        onNoteOff,
        onController,
        onControl,
        numCallbacks
    };

    JavascriptTimeVariantModulator (MainController* mc, const juce::String& id, int mode);
    ~JavascriptTimeVariantModulator() override;

    static juce::Identifier getClassType() { return "ScriptTimeVariantModulator"; }
    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "Script Time Variant Modulator"; }
    juce::String getDescription() const override { return "Creates a scriptable monophonic modulation signal."; }
    juce::Path getSpecialSymbol() const override { return ModuleIcons::script(); }

    void prepareToPlay (double sampleRate, int blockSize) override;

    /** Counts the keys, hands the event to the network, then runs the note or controller callback. */
    void handleVezuEvent (const VezuEvent& e) override;

    /** A network's values clipped to 0 ... 1, else the values "processBlock" writes (unclipped,
        and only while the last compilation succeeded). */
    void calculateBlock (int startSample, int numSamples) override;

    void registerApiClasses() override { registerScriptObjects (false, true); }
    void postCompileCallback() override;
    int getControlCallbackIndex() const override { return onControl; }

    juce::ValueTree exportAsValueTree() const override;
    void restoreFromValueTree (const juce::ValueTree& v) override;

private:
    VariantBuffer::Ptr valueBuffer;
    juce::var valueBufferVar;

    JUCE_DECLARE_WEAK_REFERENCEABLE (JavascriptTimeVariantModulator)
    JUCE_DECLARE_NON_COPYABLE (JavascriptTimeVariantModulator)
};

class JavascriptEnvelopeModulator final
    : public JavascriptContentProcessor,
      public ScriptModuleAttributes<JavascriptEnvelopeModulator, EnvelopeModulator,
                                    EnvelopeModulator::numEnvelopeParameters, AttributeValues::activeNetwork>,
      public ScriptModulatorParts,
      public diza::Types::VoiceResetter
{
public:
    enum Callback
    {
        onInit = 0,
        onControl,
        numCallbacks
    };

    class ScriptEnvelopeState final : public EnvelopeModulator::ModulatorState
    {
    public:
        explicit ScriptEnvelopeState (int voiceIndex) : ModulatorState (voiceIndex) {}

        bool isPlaying = false;
        bool isRingingOff = false;
    };

    JavascriptEnvelopeModulator (MainController* mc, const juce::String& id, int numVoices, int mode);
    ~JavascriptEnvelopeModulator() override;

    static juce::Identifier getClassType() { return "ScriptEnvelopeModulator"; }
    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "Script Envelope Modulator"; }
    juce::String getDescription() const override { return "Creates a scriptable polyphonic modulation signal."; }
    juce::Path getSpecialSymbol() const override { return ModuleIcons::script(); }

    void prepareToPlay (double sampleRate, int blockSize) override;

    /** A note-on is kept for the next voice start; every other event reaches the network's
        voices. No callback runs for events. */
    void handleVezuEvent (const VezuEvent& e) override;

    float startVoice (int voiceIndex) override;

    /** With a network the voice rings on until the network ends it; without one it ends now. */
    void stopVoice (int voiceIndex) override;
    void reset (int voiceIndex) override;
    bool isPlaying (int voiceIndex) const override;
    ModulatorState* createSubclassedState (int voiceIndex) const override
    {
        return new ScriptEnvelopeState (voiceIndex);
    }

    /** The network's output for the voice being rendered. */
    void calculateBlock (int startSample, int numSamples) override;

    // diza::Types::VoiceResetter (audio thread): the network ends voices.
    void onVoiceReset (bool allVoices, int voiceIndex) override;
    int getNumActiveVoices() const override;

    /** The network holder's query and the voice resetter's: the voices wait for the network. */
    bool isPolyphonic() const override { return true; }

    const radedodade::VoiceDataStack& getVoiceStack() const noexcept { return voiceStack; }

    void registerApiClasses() override { registerScriptObjects (true, true); }
    void postCompileCallback() override;
    int getControlCallbackIndex() const override { return onControl; }

    juce::ValueTree exportAsValueTree() const override;
    void restoreFromValueTree (const juce::ValueTree& v) override;

private:
    ScriptEnvelopeState* getState (int voiceIndex) const noexcept;
    void endVoice (int voiceIndex) noexcept;

    VezuEvent lastNoteOn;
    radedodade::VoiceDataStack voiceStack;

    JUCE_DECLARE_WEAK_REFERENCEABLE (JavascriptEnvelopeModulator)
    JUCE_DECLARE_NON_COPYABLE (JavascriptEnvelopeModulator)
};

} // namespace vezu
