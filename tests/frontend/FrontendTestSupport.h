// In-process frontend processors for the tests: settings go to a temporary folder and the
// console is collected.
#pragma once

#include "engine/CodeHandler.h"
#include "modules/effects/ConvolutionEffect.h"
#include "frontend/FrontendStartup.h"
#include "processors/core/ProcessorHelpers.h"
#include "processors/core/ProcessorIterator.h"
#include "processors/synth/ModulatorSynthChain.h"
#include "scripting/processor/JavascriptMidiProcessor.h"
#include "support/MessageLoop.h"
#include "support/MidiLearnTrees.h"
#include "support/ScriptedInterface.h"
#include "support/SleepUntil.h"
#include "SettingsFolder.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>

namespace vezu::test
{

inline juce::StringArray drainConsole (FrontendProcessor& p)
{
    juce::StringArray lines;
    p.getConsoleHandler().setMessageHandler ([&lines] (int level, EngineModule*, const juce::String& text)
                                             { lines.add (juce::String (level) + ":" + text); });
    p.getConsoleHandler().drainMessages();
    p.getConsoleHandler().setMessageHandler ({});
    return lines;
}

inline std::unique_ptr<FrontendProcessor> createProductProcessor()
{
    return createFrontendProcessor (EmbeddedResourceTable::getProductTable());
}

/** The same chain built in this process, with its impulse responses loaded: the response a
    hosted plug-in must give. */
inline std::unique_ptr<FrontendProcessor> referenceProcessor (double sampleRate, int blockSize)
{
    auto p = createProductProcessor();
    p->prepareToPlay (sampleRate, blockSize);

    ProcessorIterator<ConvolutionEffect> it (&p->getRootChain());
    while (auto* c = it.getNextProcessor())
        pumpUntil ([c] { return c->getImpulseLength() > 0; });

    p->updateHostReports();
    return p;
}

/** Waits until a hosted plug-in reports the tail (its responses loaded) the reference reports:
    the responses load in the background, and the sound changes when they arrive. */
inline bool waitForTail (juce::AudioPluginInstance& plugin, double tail)
{
    return sleepUntil ([&] { return std::abs (plugin.getTailLengthSeconds() - tail) < 1.0e-3; });
}

/** The product's interface script processor ("Interface"), or nullptr. */
inline JavascriptMidiProcessor* findInterfaceScript (FrontendProcessor& p)
{
    return dynamic_cast<JavascriptMidiProcessor*> (
        ProcessorHelpers::findProcessorById (&p.getRootChain(), "Interface"));
}

/** The product's interface script compiled again from the onInit given, without the product's
    controls (a recompilation keeps the controls of the interface data). A script that fails, or
    no interface script, fails the test and gives nullptr. */
inline JavascriptMidiProcessor* replaceInterfaceScript (FrontendProcessor& p, const juce::String& onInit)
{
    auto* s = findInterfaceScript (p);

    if (s == nullptr)
    {
        ADD_FAILURE() << "no interface script";
        return nullptr;
    }

    s->getContent()->setContentProperties (juce::ValueTree ("ContentProperties"), false);
    compileScript (*s, onInit);
    return ::testing::Test::HasFatalFailure() ? nullptr : s;
}

/** The first component of the type in the tree under c (c itself included), or nullptr. */
template <class T> T* findChild (juce::Component& c)
{
    if (auto* t = dynamic_cast<T*> (&c))
        return t;

    for (auto* child : c.getChildren())
        if (auto* t = findChild<T> (*child))
            return t;

    return nullptr;
}

/** A "MidiAutomation" tree that learns controller 21 on every channel to an attribute of a
    module (the interface script by default), over 0 ... 10. */
inline juce::ValueTree interfaceMidiAutomation (const char* attribute, const char* processorId = "Interface")
{
    return midiLearnTree ({ midiLearnEntry (processorId, attribute, 21, -1, { 0.0, 10.0 }) });
}

} // namespace vezu::test
