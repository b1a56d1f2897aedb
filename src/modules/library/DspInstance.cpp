/*
 * Runs a library's native module on a script's buffers in place, and reports errors by throwing
 * text. The constructor stores the names and the factory, initialise makes the module, and
 * prepareToPlay sizes the scratch buffer; until that has succeeded once, processBlock throws. A
 * block then goes through process, or through crossfade while a switch left by setBypassed is
 * pending. Module, scratch buffer and pending flag change under one spin lock, which is not
 * re-entrant, so helpers called with it held must not take it again. After unload the methods find
 * a null module.
 */
#include "modules/library/DspInstance.h"

#include "control/ModuleHost.h"
#include "engine/debug/DebugLogger.h"
#include "processors/core/Processor.h"
#include "runtime/math/DenormalCleaner.h"
#include "runtime/realtime/BlockSplitter.h"

#include <cstring>
#include <limits>

namespace vezu
{

namespace
{
// The cast is unchecked. It holds because addMethods registers its functions on a DspInstance, so
// the object they get back is one.
DspInstance& self (ApiClass* o)
{
    return *static_cast<DspInstance*> (o);
}

// Sizes in bytes of the stack buffers that addConstants lets a module fill with a constant's name
// and its text.
constexpr int nameBufferSize = 64;
constexpr int textBufferSize = 512;

// The rule a log name follows: letters, digits and _ - : # @ $ %.
bool isValidLogName (const juce::String& name)
{
    // The test for an empty name is needed because containsOnly is true for an empty string.
    return name.isNotEmpty() &&
           name.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-:#@$%");
}

// A module's text is bytes of no stated encoding: each byte is one character (a zero byte is
// dropped), so no text of a module reads as broken.
juce::String charactersOfBytes (const char* bytes, size_t length)
{
    juce::String text;
    // The string is kept as UTF-8, where the characters 128 to 255 take two bytes each, so twice
    // the length is enough for any input.
    text.preallocateBytes (length * 2);

    // The step through unsigned char matters where char is signed: the byte 0xE9 would otherwise
    // be -23 and not the character 233.
    for (size_t i = 0; i < length; ++i)
        text += (juce::juce_wchar) (unsigned char) bytes[i];

    return text;
}

// Text a module wrote into a buffer of the caller's: at most the buffer, up to a zero byte.
juce::String textFromBuffer (const char* buffer, size_t capacity, size_t length)
{
    // The reported length is a claim of the module's and is capped by the buffer: 100 reported for
    // a 64-byte name reads at most 64 bytes. strnlen also copes with text that has no zero byte at
    // its end.
    return charactersOfBytes (buffer, ::strnlen (buffer, juce::jmin (capacity, length)));
}

void sanitise (float** channels, int numChannels, int numSamples)
{
    for (int c = 0; c < numChannels; ++c)
        DenormalCleaner::cleanArray (channels[c], numSamples);
}
} // namespace

// Makes no module yet, so objectExists stays false until initialise has succeeded. A name that
// breaks the log rule leaves logName null, while moduleName keeps the text as given. The counted
// factory pointer keeps the library alive for as long as the instance needs it.
DspInstance::DspInstance (DspFactory* f, const juce::String& name)
    : ConstScriptingObject (nullptr, maxConstants), moduleName (name),
      logName (isValidLogName (name) ? juce::Identifier (name) : juce::Identifier()), factory (f)
{
}

DspInstance::~DspInstance()
{
    // Scripts may still hold the buffers: they become empty ones of their own.
    for (auto& c : bufferConstants)
    {
        const juce::SpinLock::ScopedLockType bl (c.buffer->lock);
        c.buffer->referToData (nullptr, 0);
    }

    // Comes after the loop, because this destroys the module whose memory the buffers were
    // pointing into.
    unload();
}

void DspInstance::setProcessor (Processor* p)
{
    processor = p;
}

// Null without a processor, after the processor has been deleted (the reference is weak) or when
// it has no host. Callers take null as "no logging" and process the block all the same.
DebugLogger* DspInstance::getLogger() const
{
    if (auto* p = processor.get())
        if (auto* host = p->getModuleHost())
            return &host->getDebugLogger();

    return nullptr;
}

void DspInstance::initialise()
{
    const juce::SpinLock::ScopedLockType sl (lock);

    // Asked first, so that a library that failed to load reports its own error and not a missing
    // module.
    if (const auto error = factory->getInitialisationError(); error.isNotEmpty())
        throw error;

    module = factory->createModuleObject (moduleName);

    if (module == nullptr)
        throw "The module " + moduleName + " wasn't found in the Library.";

    // Both read or publish what the new module offers while the lock is held, so neither may call
    // a method that locks, such as setParameter.
    addMethods();
    addConstants();
}

void DspInstance::addConstants()
{
    const auto numConstants = module->getNumConstants();

    // Two counts are at work: the module's own, and the number of constants this object has stored
    // so far, which stops the loop at maxConstants.
    for (int i = 0; i < numConstants && getNumConstants() < maxConstants; ++i)
    {
        char name[nameBufferSize] = {};
        int nameLength = 0;
        module->getConstantId (i, name, nameLength);
        const auto id = nameLength > 0 ? textFromBuffer (name, sizeof (name), (size_t) nameLength) : juce::String();

        // A nameless constant keeps its index (getConstant (i) stays the module's constant i),
        // though no name reaches it.
        int intValue = 0;
        float floatValue = 0.0f;
        char text[textBufferSize] = {};
        size_t textLength = 0;
        float* data = nullptr;
        int dataSize = 0;

        // The type of a constant is found by trial: the overloads are asked in the order int,
        // float, text, data, and the first that answers true decides.
        if (module->getConstant (i, intValue))
            addConstant (id, intValue);
        else if (module->getConstant (i, floatValue))
            addConstant (id, (double) floatValue);
        else if (module->getConstant (i, text, textLength))
            addConstant (id, textFromBuffer (text, sizeof (text), textLength));
        else if (module->getConstant (i, data, dataSize))
        {
            VariantBuffer::Ptr b (new VariantBuffer (data, juce::jmax (0, dataSize)));
            // The module's index is kept with the buffer so that prepareToPlay can ask for the
            // same constant's data again.
            bufferConstants.push_back ({ i, b });
            addConstant (id, juce::var (b.get()));
        }
    }
}

void DspInstance::addMethods()
{
    addFunction1 ("processBlock",
                  [] (ApiClass* o, const juce::var& data)
                  {
                      self (o).processBlock (data);
                      return juce::var::undefined();
                  });
    addFunction2 ("prepareToPlay",
                  [] (ApiClass* o, const juce::var& rate, const juce::var& size)
                  {
                      self (o).prepareToPlay ((double) rate, (int) size);
                      return juce::var::undefined();
                  });
    addFunction2 ("setParameter",
                  [] (ApiClass* o, const juce::var& index, const juce::var& value)
                  {
                      self (o).setParameter ((int) index, (float) value);
                      return juce::var::undefined();
                  });
    addFunction1 ("getParameter",
                  [] (ApiClass* o, const juce::var& index) { return self (o).getParameter ((int) index); });
    addFunction2 ("setStringParameter",
                  [] (ApiClass* o, const juce::var& index, const juce::var& text)
                  {
                      self (o).setStringParameter ((int) index, text.toString());
                      return juce::var::undefined();
                  });
    addFunction1 ("getStringParameter", [] (ApiClass* o, const juce::var& index)
                  { return juce::var (self (o).getStringParameter ((int) index)); });
    addFunction0 ("isBypassed", [] (ApiClass* o) { return juce::var (self (o).isBypassed()); });
    addFunction1 ("setBypassed",
                  [] (ApiClass* o, const juce::var& value)
                  {
                      self (o).setBypassed ((bool) value);
                      return juce::var::undefined();
                  });
    addFunction0 ("getInfo", [] (ApiClass* o) { return juce::var (self (o).getInfo()); });
    addFunction0 ("getNumParameters", [] (ApiClass* o) { return juce::var (self (o).getNumParameters()); });
    addFunction0 ("getNumConstants", [] (ApiClass* o) { return juce::var (self (o).getNumModuleConstants()); });
    addFunction1 ("getConstant",
                  [] (ApiClass* o, const juce::var& index) { return self (o).getConstant ((int) index); });
    addFunction1 ("getConstantId", [] (ApiClass* o, const juce::var& index)
                  { return juce::var (self (o).getConstantId ((int) index)); });
}

// Preparing and unloading ------------------------------------------------------------------------

void DspInstance::prepareToPlay (double sampleRate, int blockSize)
{
    // Written as negated comparisons so that a NaN sample rate is turned away too: it compares
    // false with everything, and "sampleRate <= 0.0" would let it pass.
    if (module == nullptr || !(blockSize > 0) || !(sampleRate > 0.0))
        return;

    const juce::SpinLock::ScopedLockType sl (lock);

    // Asked again under the lock, since unload may have run on another thread after the first
    // look.
    if (module == nullptr)
        return;

    module->prepareToPlay (sampleRate, blockSize);

    // Stereo even if the script uses single buffers, since the channel count is known only per
    // block. An unchanged size keeps the memory.
    if (crossfadeBuffer.getNumSamples() != blockSize || crossfadeBuffer.getNumChannels() != 2)
        crossfadeBuffer.setSize (2, blockSize);

    // Modules may have moved their data while preparing.
    for (auto& c : bufferConstants)
    {
        // Reset for each constant: if the module no longer answers for it, the script's buffer
        // becomes empty and does not keep an old pointer.
        float* data = nullptr;
        int size = 0;
        module->getConstant (c.moduleIndex, data, size);

        // Taken inside the instance's lock. Code that needs both must keep this order, or two
        // threads could wait for each other.
        const juce::SpinLock::ScopedLockType bl (c.buffer->lock);
        c.buffer->referToData (data, juce::jmax (0, size));
    }

    // Set last. processBlock relies on it for a scratch buffer with two channels and at least one
    // sample, which crossfade uses as its piece size.
    prepared = true;
}

void DspInstance::unload()
{
    if (factory == nullptr)
        return;

    // Waits for a block in progress, so the module is not destroyed while it is processing.
    const juce::SpinLock::ScopedLockType sl (lock);
    // The factory that made the module must destroy it, so the pointer to the factory is dropped
    // only afterwards. A null factory also marks the unload as done, which lets the destructor
    // call this again.
    factory->destroyModuleObject (module);
    module = nullptr;
    factory = nullptr;
}

// Processing -------------------------------------------------------------------------------------

void DspInstance::checkBursts (DebugLogger* logger, int location, float** channels, int numChannels, int numSamples)
{
    if (logger == nullptr)
        return;

    // Looks at the first two channels at most; the flag c == 0 tells the logger which of them it
    // gets.
    for (int c = 0; c < juce::jmin (2, numChannels); ++c)
        logger->checkSampleDataForBursts (processor.get(), location, c == 0, channels[c], numSamples, logName);
}

void DspInstance::process (float** channels, int numChannels, int numSamples, DebugLogger* logger)
{
    // The check comes before the cleaning in both pairs: afterwards the logger could no longer see
    // the bad values that it is meant to report.
    checkBursts (logger, DebugLogger::DspInstanceRendering, channels, numChannels, numSamples);
    sanitise (channels, numChannels, numSamples);
    module->processBlock (channels, numChannels, numSamples);
    checkBursts (logger, DebugLogger::DspInstanceRenderingPost, channels, numChannels, numSamples);
    sanitise (channels, numChannels, numSamples);
}

void DspInstance::crossfade (float** channels, int numChannels, int numSamples, DebugLogger* logger)
{
    checkBursts (logger, DebugLogger::DspInstanceRendering, channels, numChannels, numSamples);
    sanitise (channels, numChannels, numSamples);

    // Towards the dry signal when bypassing, towards the processed one when not.
    const float dryStart = bypassed.load() ? 0.0f : 1.0f;
    // Example: bypassing a block of 512 samples with 256 prepared gives two pieces, whose dry gain
    // runs from 0 to 0.5 and from 0.5 to 1.
    const float dryEnd = 1.0f - dryStart;

    // Blocks longer than the prepared size run through the module in pieces of that size, with
    // one ramp over the whole block.
    const int capacity = crossfadeBuffer.getNumSamples();

    BlockSplitter::forEachPiece (
        numSamples, capacity,
        [&] (int offset, int n)
        {
            // Both gains are taken from the position in the whole block, so a piece starts at the
            // gain where the one before it ended. processBlock returns early for empty blocks, so
            // numSamples is not 0 here.
            const float g0 = dryStart + (dryEnd - dryStart) * (float) offset / (float) numSamples;
            const float g1 = dryStart + (dryEnd - dryStart) * (float) (offset + n) / (float) numSamples;

            float* piece[2] = { channels[0] + offset, numChannels > 1 ? channels[1] + offset : nullptr };

            // The dry signal has to be saved first, because the module overwrites the piece in
            // place.
            for (int c = 0; c < numChannels; ++c)
                crossfadeBuffer.copyFrom (c, 0, piece[c], n);

            module->processBlock (piece, numChannels, n);

            for (int c = 0; c < numChannels; ++c)
            {
                // The dry and processed gains add up to 1 at every point, so a module that changes
                // nothing leaves the level as it was.
                crossfadeBuffer.applyGainRamp (c, 0, n, g0, g1);
                crossfadeBuffer.addFromWithRamp (c, 0, piece[c], n, 1.0f - g0, 1.0f - g1);
                juce::FloatVectorOperations::copy (piece[c], crossfadeBuffer.getReadPointer (c), n);
            }
        });

    checkBursts (logger, DebugLogger::DspInstanceRenderingPost, channels, numChannels, numSamples);

    // What the module wrote is mixed in: NaN from it must not reach the script either.
    sanitise (channels, numChannels, numSamples);
    // Ends the switch after one block. From the next block on, a bypassed instance returns early
    // in processBlock and the module is not called.
    bypassChangePending = false;
}

void DspInstance::processBlock (const juce::var& data)
{
    if (!prepared.load())
        throw moduleName + ": prepareToPlay must be called before processing buffers.";

    auto* logger = getLogger();

    // Gets the lock before this thread takes it; later it would be held by this very block.
    if (logger != nullptr)
        logger->checkPriorityInversion (lock, processor.get(), DebugLogger::DspInstanceRendering, logName);

    const juce::SpinLock::ScopedLockType sl (lock);

    // A settled bypass returns before the data is looked at, so wrong arguments raise no error
    // then. While a switch is pending the block still has to run, to fade out.
    if ((bypassed.load() && !bypassChangePending) || module == nullptr)
        return;

    if (auto* array = data.getArray())
    {
        if (array->isEmpty())
            return;

        // Logged, not refused: a single buffer goes on as mono, and of three or more the first two
        // are processed.
        if (array->size() != 2 && logger != nullptr)
            logger->logFailure (processor.get(), DebugLogger::ScriptFXRendering, false, notStereoAssertion);

        float* channels[2] = { nullptr, nullptr };
        int numSamples = 0;

        // Every entry is checked, also those past the second, and before any sample is changed. A
        // throw therefore leaves the script's buffers as they were, and the scoped lock is
        // released.
        for (int i = 0; i < array->size(); ++i)
        {
            auto* b = VariantBuffer::fromVar (array->getReference (i));

            if (b == nullptr)
                throw juce::String ("processBlock must be called on array of buffers");

            if (i == 0)
                numSamples = b->size();
            else if (b->size() != numSamples)
                throw juce::String ("Buffer size mismatch");

            // The module gets two channels at most.
            if (i < 2)
                channels[i] = b->getWritePointer();
        }

        const int numChannels = juce::jmin (2, array->size());

        // The crossfade mixes through the stereo scratch buffer; one buffer crossfades too.
        if (bypassChangePending && crossfadeBuffer.getNumChannels() < numChannels)
            throw juce::String ("Array wasn't initialized correctly");

        // A pending switch survives an empty block and fades over the next one that has samples.
        if (numSamples == 0)
            return;

        if (bypassChangePending)
            crossfade (channels, numChannels, numSamples, logger);
        else
            process (channels, numChannels, numSamples, logger);

        return;
    }

    auto* b = VariantBuffer::fromVar (data);

    if (b == nullptr)
        throw juce::String ("Data Buffer is not valid");

    float* channels[1] = { b->getWritePointer() };

    if (b->size() == 0)
        return;

    // A mono instance bypasses as a stereo one does: without the crossfade the pending switch
    // would never end here, and a bypassed mono instance would go on processing.
    if (bypassChangePending)
        crossfade (channels, 1, b->size(), logger);
    else
        process (channels, 1, b->size(), logger);
}

// Parameters and constants -----------------------------------------------------------------------

void DspInstance::setParameter (int index, float newValue)
{
    const juce::SpinLock::ScopedLockType sl (lock);

    // A negative index would reach outside a module's parameter table.
    if (module != nullptr && juce::isPositiveAndBelow (index, module->getNumParameters()))
        module->setParameter (index, newValue);
}

juce::var DspInstance::getParameter (int index) const
{
    if (module == nullptr)
        return juce::var::undefined();

    return (double) module->getParameter (index);
}

// Example: "é" reaches the module as the two bytes C3 A9, and getStringParameter then reads them
// back as two characters, not one.
void DspInstance::setStringParameter (int index, const juce::String& text)
{
    const juce::SpinLock::ScopedLockType sl (lock);

    // The length in bytes, not the characters the description counts: the module reads that many
    // bytes, so a count of characters would cut a text with multi-byte characters short.
    if (module != nullptr)
        module->setStringParameter (index, text.toRawUTF8(), text.getNumBytesAsUTF8());
}

juce::String DspInstance::getStringParameter (int index) const
{
    if (module == nullptr)
        return {};

    size_t length = 0;
    const char* text = module->getStringParameter (index, length);

    if (text == nullptr)
        return {};

    return charactersOfBytes (text, length);
}

void DspInstance::setBypassed (bool shouldBeBypassed)
{
    const juce::SpinLock::ScopedLockType sl (lock);
    bypassed.exchange (shouldBeBypassed);
    // A plain bool is enough because it is read and written under the lock; bypassed is atomic
    // since isBypassed reads it without.
    bypassChangePending = true;
}

int DspInstance::getNumParameters() const
{
    return module != nullptr ? module->getNumParameters() : 0;
}

// The module's own count, which can be larger than the number of constants stored here, as that
// ends at maxConstants.
int DspInstance::getNumModuleConstants() const
{
    return module != nullptr ? module->getNumConstants() : 0;
}

juce::var DspInstance::getConstant (int index) const
{
    if (module == nullptr)
        return 0;

    return getConstantValue (index);
}

juce::String DspInstance::getConstantId (int index) const
{
    // Checked against the constants stored in this object, not the module's count, so an index
    // past the stored ones gives an empty name.
    if (module == nullptr || !juce::isPositiveAndBelow (index, ApiClass::getNumConstants()))
        return {};

    return getConstantName (index).toString();
}

juce::String DspInstance::getInfo() const
{
    if (module == nullptr)
        return "No module loaded";

    juce::String info;
    info << "Name: " << moduleName << "\n";

    const auto numParameters = module->getNumParameters();
    info << "Parameters: " << numParameters << "\n";

    for (int i = 0; i < numParameters; ++i)
        info << "Parameter #" << i << ": current value: " << juce::String (module->getParameter (i)) << "\n";

    const auto numConstants = module->getNumConstants();
    info << "\nConstants: " << numConstants << "\n";

    for (int i = 0; i < numConstants; ++i)
        info << "Constant #" << i << ": " << getConstantId (i) << " = " << getConstantValue (i).toString() << "\n";

    return info;
}

// Subscripts -------------------------------------------------------------------------------------

int DspInstance::getIndexForKey (const juce::var& key) const
{
    // Example: if constant 2 holds the number 5, instance[2] means parameter 5; if it holds a text
    // or a buffer, instance[2] means parameter 2. A fractional value is cut to a whole number.
    const auto k = (int) key;
    const auto value = getConstantValue (k);

    // A key whose constant holds no number is the parameter index itself: taking that
    // constant as 0 would send every subscript of a module without constants to parameter 0.
    return value.isInt() || value.isInt64() || value.isDouble() ? (int) value : k;
}

void DspInstance::assignByIndex (int index, const juce::var& newValue)
{
    // Takes a parameter index, not a subscript key: the constant lookup belongs to getIndexForKey.
    // Through setParameter the write is locked, and an index outside the module's parameters is
    // ignored.
    setParameter (index, (float) newValue);
}

juce::var DspInstance::getByIndex (int index) const
{
    return getParameter (index);
}

} // namespace vezu
