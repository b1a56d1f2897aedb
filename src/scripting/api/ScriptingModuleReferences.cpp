/*
 * Registers the functions through which scripts read and control a module, with variants for
 * effects and for modules that hold an audio file. The base constructor adds the common functions,
 * and each derived constructor then adds its own. Functions that need the module ask for it again
 * on each call, so a reference whose module is null still answers with a neutral result such as an
 * empty text, 0 or -1. Attribute indexes from scripts pass one shared check before they reach the
 * module.
 */
#include "scripting/api/ScriptingModuleReferences.h"

#include "processors/data/AudioSampleProcessor.h"
#include "processors/effects/ProcessorFilterStatistics.h"

#include <cmath>

namespace vezu::ScriptingObjects
{

namespace
{
ModuleReference& self (ApiClass* o)
{
    // The cast holds because the functions using it are registered in the constructors of
    // ModuleReference and of classes derived from it.
    return *static_cast<ModuleReference*> (o);
}

Processor* moduleOf (ApiClass* o)
{
    return self (o).getModule();
}

// An index the module has no attribute for writes nothing: modules index their storage with it.
bool isAttributeIndex (Processor* m, const juce::var& index)
{
    // The null test comes first, so callers need none of their own. The cast drops decimals: with
    // 4 attributes, 3.7 is read as 3 and passes, while 4 and -1 fail.
    return m != nullptr && juce::isPositiveAndBelow ((int) index, m->getNumAttributes());
}
} // namespace

// Keeps whether a module was given at the start, which a null module later on could not tell.
ModuleReference::ModuleReference (JavascriptProcessor* p, Processor* m, int numConstants)
    : ConstScriptingObject (p, numConstants), module (m), hadModule (m != nullptr)
{
    addFunction0 ("exists", [] (ApiClass* o) { return juce::var (self (o).objectExists()); });
    addFunction0 ("getId",
                  [] (ApiClass* o)
                  {
                      auto* m = moduleOf (o);
                      return juce::var (m != nullptr ? m->getId() : juce::String());
                  });
    addFunction2 ("setAttribute",
                  [] (ApiClass* o, const juce::var& index, const juce::var& value)
                  {
                      auto* m = moduleOf (o);

                      // NaN and infinite values are dropped the same way as an index out of range,
                      // so neither reaches the module.
                      if (isAttributeIndex (m, index) && std::isfinite ((double) value))
                          m->setAttribute ((int) index, (float) (double) value, juce::sendNotificationAsync);

                      return juce::var::undefined();
                  });
    addFunction1 ("getAttribute",
                  [] (ApiClass* o, const juce::var& index)
                  {
                      auto* m = moduleOf (o);
                      // Returns 0.0 for a bad index, which a script can't tell from an attribute
                      // that is really 0.
                      return juce::var (isAttributeIndex (m, index) ? (double) m->getAttribute ((int) index) : 0.0);
                  });
    addFunction1 ("getAttributeId",
                  [] (ApiClass* o, const juce::var& index)
                  {
                      auto* m = moduleOf (o);
                      return juce::var (isAttributeIndex (m, index)
                                            ? m->getIdentifierForParameterIndex ((int) index).toString()
                                            : juce::String());
                  });
    addFunction1 ("getAttributeIndex",
                  [] (ApiClass* o, const juce::var& id)
                  {
                      // Compares names in index order and returns the first match. The -1 for an
                      // unknown name fails the index check, so passing it straight to setAttribute
                      // writes nothing.
                      if (auto* m = moduleOf (o))
                          for (int i = 0; i < m->getNumAttributes(); ++i)
                              if (m->getIdentifierForParameterIndex (i).toString() == id.toString())
                                  return juce::var (i);

                      return juce::var (-1);
                  });
    addFunction0 ("getNumAttributes",
                  [] (ApiClass* o)
                  {
                      auto* m = moduleOf (o);
                      return juce::var (m != nullptr ? m->getNumAttributes() : 0);
                  });
    addFunction1 ("setBypassed",
                  [] (ApiClass* o, const juce::var& b)
                  {
                      if (auto* m = moduleOf (o))
                          m->setBypassed ((bool) b, juce::sendNotificationAsync);

                      return juce::var::undefined();
                  });
    addFunction0 ("isBypassed",
                  [] (ApiClass* o)
                  {
                      auto* m = moduleOf (o);
                      return juce::var (m != nullptr && m->isBypassed());
                  });
}

// The base class is told the number of constants up front; it comes from the same list as the loop
// below, so the two agree. A null effect gets no constants but keeps its functions, which then
// give their neutral results.
ScriptingEffect::ScriptingEffect (JavascriptProcessor* p, Processor* effect)
    : ModuleReference (p, effect, effect != nullptr ? getFilterModeNames().size() : 0)
{
    if (effect == nullptr)
        setName ("Invalid Effect");
    else
        for (int i = 0; i < getFilterModeNames().size(); ++i)
            addConstant (getFilterModeNames()[i], i);

    addFunction1 ("getCurrentLevel",
                  [] (ApiClass* o, const juce::var& left)
                  {
                      auto* m = moduleOf (o);

                      if (m == nullptr)
                          return juce::var (0.0);

                      const auto levels = m->getDisplayValues();
                      return juce::var ((double) ((bool) left ? levels.outL : levels.outR));
                  });

    // Only effects whose band layout is a description have one; the others ignore both calls.
    addFunction1 ("setDraggableFilterData",
                  [] (ApiClass* o, const juce::var& data)
                  {
                      // A dynamic cast of null gives null, so a missing module and an effect of
                      // another kind take the same path.
                      if (auto* f = dynamic_cast<ProcessorWithCustomFilterStatistics*> (moduleOf (o)))
                          f->setFilterDescription (data);

                      return juce::var();
                  });
    addFunction0 ("getDraggableFilterData",
                  [] (ApiClass* o)
                  {
                      // The script gets a deep copy, so editing it leaves the effect's own
                      // description alone until it is passed to setDraggableFilterData.
                      if (auto* f = dynamic_cast<ProcessorWithCustomFilterStatistics*> (moduleOf (o)))
                          return f->getFilterDescription().clone();

                      return juce::var();
                  });
}

namespace
{
AudioSampleProcessor* audioSampleProcessorOf (ApiClass* o)
{
    return dynamic_cast<AudioSampleProcessor*> (moduleOf (o));
}
} // namespace

// A module of another kind is replaced by null before it reaches the base class, so the whole
// reference counts as invalid: even getId then returns an empty text. The functions added here can
// therefore rely on their cast succeeding whenever there is a module.
ScriptingAudioSampleProcessor::ScriptingAudioSampleProcessor (JavascriptProcessor* p, Processor* m)
    : ModuleReference (p, dynamic_cast<AudioSampleProcessor*> (m) != nullptr ? m : nullptr)
{
    if (getModule() == nullptr)
        setName ("Invalid AudioSampleProcessor");

    addFunction1 ("setFile",
                  [] (ApiClass* o, const juce::var& reference)
                  {
                      if (auto* a = audioSampleProcessorOf (o))
                          a->setLoadedFile (reference.toString());

                      return juce::var::undefined();
                  });
    addFunction0 ("getFilename",
                  [] (ApiClass* o)
                  {
                      auto* a = audioSampleProcessorOf (o);
                      return juce::var (a != nullptr ? a->getFileName() : juce::String());
                  });
    addFunction0 ("getSampleLength",
                  [] (ApiClass* o)
                  {
                      auto* a = audioSampleProcessorOf (o);
                      return juce::var (a != nullptr ? a->getBuffer().getCurrentRange().getLength() : 0);
                  });
    addFunction0 ("getSampleRate",
                  [] (ApiClass* o)
                  {
                      auto* a = audioSampleProcessorOf (o);
                      return juce::var (a != nullptr ? a->getSampleRate() : 0.0);
                  });
}

// A name's position is the value of its script constant, for example 0 for LowPass and 4 for Peak,
// so inserting or reordering names changes the numbers scripts see; new ones belong at the end.
// The list is built once, on the first call, and returned by reference.
const juce::StringArray& ScriptingEffect::getFilterModeNames()
{
    static const juce::StringArray names{ "LowPass",
                                          "HighPass",
                                          "LowShelf",
                                          "HighShelf",
                                          "Peak",
                                          "ResoLow",
                                          "StateVariableLP",
                                          "StateVariableHP",
                                          "MoogLP",
                                          "OnePoleLowPass",
                                          "OnePoleHighPass",
                                          "StateVariablePeak",
                                          "StateVariableNotch",
                                          "StateVariableBandPass",
                                          "Allpass",
                                          "LadderFourPoleLP",
                                          "LadderFourPoleHP",
                                          "RingMod" };
    return names;
}

} // namespace vezu::ScriptingObjects
