// Searches over the module tree.
#pragma once

#include <juce_core/juce_core.h>

namespace vezu
{

class Processor;

struct ProcessorHelpers
{
    /** The first module below the root (root first, depth first) whose id equals the text. */
    static Processor* findProcessorById (Processor* root, const juce::String& id);

    /** The module whose child list holds the module: its parent link, or, for a module not yet
        linked, the first module of the tree below the root that lists it as a child. Null for
        the root itself. */
    static Processor* findParentProcessor (Processor* root, const Processor* module);
};

} // namespace vezu
