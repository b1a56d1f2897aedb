// The script object around one module of a script DSP library: it checks the script's buffers,
// keeps denormals, infinities and NaN away from the module and the script, bypasses with a
// crossfade over one block, and publishes the module's constants as its own (so that
// instance.Gain is the index of the parameter "Gain", and instance[k] reads and sets parameter k).
//
// Threads: "processBlock" runs in the script's audio callback; "prepareToPlay", "setParameter",
// "setStringParameter", "setBypassed", creation and destruction may come from other threads.
// These take the instance's spin lock, so they never overlap a block in progress; the getters
// read without it.
#pragma once

#include "modules/library/DspFactory.h"
#include "runtime/containers/VariantBuffer.h"
#include "runtime/scripting/AssignableObject.h"
#include "runtime/scripting/ConstScriptingObject.h"
#include "runtime/scripting/ScriptObjectTypeNames.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <vector>

namespace vezu
{

class DebugLogger;
class Processor;

class DspInstance final : public ConstScriptingObject, public AssignableObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<DspInstance>;

    static constexpr int maxConstants = 64;

    /** Load value of the debug logger's assertion for a block that is not stereo. */
    static constexpr double notStereoAssertion = 165.0;

    DspInstance (DspFactory* factory, const juce::String& moduleName);
    ~DspInstance() override;

    VEZU_SCRIPT_OBJECT_TYPE (DspInstance)
    juce::String getDebugName() const override { return "DSP object"; }
    juce::String getDebugValue() const override { return moduleName; }
    bool objectExists() const override { return module != nullptr; }
    bool objectDeleted() const override { return !objectExists(); }

    /** The processor whose debug logger hears about this instance's blocks. */
    void setProcessor (Processor* p);

    /** Creates the module and its constants and registers the script methods; throws the
        reason as text when the library has no such module. */
    void initialise();

    /** Allocates; nothing happens without a module or for a size or rate that is not positive. */
    void prepareToPlay (double sampleRate, int blockSize);

    /** An array of buffers (one a channel, all of one size; the module gets the first two) or
        a single buffer. Throws its errors as text. */
    void processBlock (const juce::var& data);

    /** What the << and >> operators do with an instance on their left: processBlock. */
    void processBuffers (const juce::var& data) { processBlock (data); }

    /** Only for an index below the module's parameter count. */
    void setParameter (int index, float newValue);
    juce::var getParameter (int index) const;

    /** The module gets the text's UTF-8 bytes and reads back one character per byte. */
    void setStringParameter (int index, const juce::String& text);
    juce::String getStringParameter (int index) const;

    bool isBypassed() const noexcept { return bypassed.load(); }

    /** The next block crossfades to the new state, also when it does not change. */
    void setBypassed (bool shouldBeBypassed);

    juce::String getInfo() const;
    int getNumParameters() const;
    int getNumModuleConstants() const;
    juce::var getConstant (int index) const;
    juce::String getConstantId (int index) const;

    /** Destroys the module and lets go of the library; later calls do nothing. */
    void unload();

    bool isPrepared() const noexcept { return prepared.load(); }

    // instance[k]: the parameter that constant k stands for (k itself where there is none).
    void assignByIndex (int index, const juce::var& newValue) override;
    juce::var getByIndex (int index) const override;
    int getIndexForKey (const juce::var& key) const override;

private:
    struct BufferConstant
    {
        int moduleIndex;
        VariantBuffer::Ptr buffer;
    };

    void addMethods();
    void addConstants();
    DebugLogger* getLogger() const;
    void process (float** channels, int numChannels, int numSamples, DebugLogger* logger);
    void crossfade (float** channels, int numChannels, int numSamples, DebugLogger* logger);
    void checkBursts (DebugLogger* logger, int location, float** channels, int numChannels, int numSamples);

    juce::String moduleName;
    juce::Identifier logName;
    DspBaseObject* module = nullptr;
    DspFactory::Ptr factory;
    juce::WeakReference<Processor> processor;

    juce::SpinLock lock;
    juce::AudioBuffer<float> crossfadeBuffer;
    std::vector<BufferConstant> bufferConstants;

    std::atomic<bool> bypassed{ false };
    bool bypassChangePending = false;
    std::atomic<bool> prepared{ false };
};

} // namespace vezu
