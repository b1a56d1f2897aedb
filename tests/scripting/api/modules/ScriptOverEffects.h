// A fixture for the tests of module references: a script module in a root chain whose effect
// chain holds a gain effect "Input" and a script effect "UltraEqs", prepared at 48 kHz.
#pragma once

#include "modules/effects/EffectModuleTypes.h"
#include "modules/effects/GainEffect.h"
#include "processors/effects/EffectProcessorChain.h"
#include "processors/synth/ModulatorSynthChain.h"
#include "runtime/scripting/ConstScriptingObject.h"
#include "scripting/processor/JavascriptMasterEffect.h"
#include "scripting/processor/JavascriptMidiProcessor.h"
#include "support/ModuleHostFixtures.h"
#include "support/ScriptedInterface.h"

#include <gtest/gtest.h>

namespace vezu::test
{

struct ScriptOverEffects : ::testing::Test
{
    ScriptOverEffects()
    {
        registerEffectModuleTypes();
        mc.root().getEffectChain()->getHandler()->add (new GainEffect (mc.host(), "Input"), nullptr);
        mc.root().getEffectChain()->getHandler()->add (new JavascriptMasterEffect (mc.controller(), "UltraEqs"),
                                                       nullptr);
        module.setOwnerSynth (&mc.root());
        module.prepareToPlay (48000.0, 512);
    }

    juce::var eval (const juce::String& code) { return module.getScriptEngine()->evaluate (code); }

    /** Whether a reference still refers to its module (no script method tells). */
    static bool referenceExists (const juce::var& reference)
    {
        auto* o = dynamic_cast<ConstScriptingObject*> (reference.getObject());
        return o != nullptr && o->objectExists();
    }

    RootChainHost mc;
    JavascriptMidiProcessor module{ mc.controller(), "Script" };
};

} // namespace vezu::test
