// The instance's script text preprocessor: one per main controller, shared by its engines.

#pragma once

#include <juce_core/juce_core.h>

namespace vezu
{

class VezuJavascriptPreprocessor : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<VezuJavascriptPreprocessor>;

    VezuJavascriptPreprocessor() = default;

    JUCE_DECLARE_NON_COPYABLE (VezuJavascriptPreprocessor)
};

} // namespace vezu
