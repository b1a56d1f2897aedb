/*
 * Lets a modulator's script set that modulator's intensity and bypass state. The constructor
 * registers two script functions that cast their object back to ModulatorApi, convert the argument
 * and call the matching method, which forwards it to the modulation or the module. Both are held
 * as plain references, so they have to outlive this object.
 */
#include "scripting/api/modules/ScriptingModulatorApi.h"

#include "processors/core/Processor.h"
#include "processors/modulators/Modulation.h"
#include "scripting/processor/JavascriptProcessor.h"

namespace vezu::ScriptingApi
{

ModulatorApi::ModulatorApi (JavascriptProcessor* p, Processor& m, Modulation& mod)
    : ScriptingObject (p), ApiClass (0), module (m), modulation (mod)
{
    // Neither argument is checked: a script value converts as numbers and booleans do.
    addFunction1 ("setIntensity",
                  [] (ApiClass* o, const juce::var& v)
                  {
                      static_cast<ModulatorApi*> (o)->setIntensity ((float) (double) v);
                      return juce::var::undefined();
                  });
    addFunction1 ("setBypassed",
                  [] (ApiClass* o, const juce::var& v)
                  {
                      static_cast<ModulatorApi*> (o)->setBypassed ((bool) v);
                      return juce::var::undefined();
                  });
}

ModulatorApi::~ModulatorApi()
{
    // Turns the weak references to this object null before its members are destroyed.
    masterReference.clear();
}

void ModulatorApi::setIntensity (float newIntensity)
{
    modulation.setIntensity (newIntensity);
}

void ModulatorApi::setBypassed (bool shouldBeBypassed)
{
    module.setBypassed (shouldBeBypassed, juce::dontSendNotification);
}

} // namespace vezu::ScriptingApi
