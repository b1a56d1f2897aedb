#include "processors/core/ProcessorHelpers.h"

#include "processors/core/ProcessorIterator.h"

namespace vezu
{

Processor* ProcessorHelpers::findProcessorById (Processor* root, const juce::String& id)
{
    ProcessorIterator<Processor> it (root);

    while (auto* p = it.getNextProcessor())
        if (p->getId() == id)
            return p;

    return nullptr;
}

Processor* ProcessorHelpers::findParentProcessor (Processor* root, const Processor* module)
{
    if (module == nullptr || module == root)
        return nullptr;

    if (auto* p = module->getParentProcessor())
        return p;

    ProcessorIterator<Processor> it (root);

    while (auto* p = it.getNextProcessor())
        for (int i = 0; i < p->getNumChildProcessors(); ++i)
            if (p->getChildProcessor (i) == module)
                return p;

    return nullptr;
}

} // namespace vezu
