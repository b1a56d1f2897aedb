#include "ui/radedodade/GraphLookup.h"

#include "control/ModuleHost.h"
#include "control/ModuleHostOf.h"
#include "processors/synth/ModulatorSynthChain.h"
#include "processors/core/ProcessorIterator.h"
#include "scripting/processor/ProcessorWithScriptingContent.h"

namespace radedodade::GraphLookup
{

void getScriptProcessorIds (vezu::MainController* mc, juce::StringArray& ids)
{
    auto* root = mc != nullptr ? static_cast<vezu::Processor*> (vezu::hostOf (mc)->getMainSynthChain()) : nullptr;

    if (root == nullptr)
        return;

    juce::Array<vezu::Processor*> found;

    {
        vezu::ProcessorIterator<vezu::ProcessorWithScriptingContent> it (root);

        while (auto* p = it.getNextProcessor())
            if (auto* asProcessor = dynamic_cast<vezu::Processor*> (p))
                found.add (asProcessor);
    }

    for (auto* p : found)
        ids.add (p->getId());
}

} // namespace radedodade::GraphLookup
