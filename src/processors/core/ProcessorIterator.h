// Walks a module tree: the root first, each module before its children, children in index
// order. The modules are collected up front under the iterator lock, as weak references, so a
// module deleted during the walk is skipped instead of dangling.
#pragma once

#include "control/ModuleHost.h"
#include "processors/core/Processor.h"

namespace vezu
{

template <class ProcessorType = Processor> class ProcessorIterator
{
public:
    /** Any thread that may take the iterator lock. */
    explicit ProcessorIterator (Processor* root)
    {
        if (root == nullptr)
            return;

        LockHelper itLock (root->getModuleHost(), LockHelpers::Type::IteratorLock);
        collect (root);
    }

    /** The next collected module that still exists (and is of the type), null at the end. */
    ProcessorType* getNextProcessor()
    {
        while (index < modules.size())
            if (auto* p = dynamic_cast<ProcessorType*> (modules.getReference (index++).get()))
                return p;

        return nullptr;
    }

private:
    void collect (Processor* p)
    {
        if (dynamic_cast<ProcessorType*> (p) != nullptr)
            modules.add (p);

        for (int i = 0; i < p->getNumChildProcessors(); ++i)
            if (auto* c = p->getChildProcessor (i))
                collect (c);
    }

    juce::Array<juce::WeakReference<Processor>> modules;
    int index = 0;
};

} // namespace vezu
