#include "scripting/processor/JavascriptContentProcessor.h"

namespace vezu
{

JavascriptContentProcessor::JavascriptContentProcessor (MainController* mc, ControlValues values)
    : JavascriptProcessor (mc), ProcessorWithScriptingContent (mc), keepsControlValues (values == ControlValues::kept)
{
}

JavascriptProcessor::SnippetResult JavascriptContentProcessor::compileInternal()
{
    auto r = JavascriptProcessor::compileInternal();
    getScriptingContent()->endDefinition();
    return r;
}

void JavascriptContentProcessor::saveContentAndScript (juce::ValueTree& moduleState) const
{
    saveContent (moduleState);
    saveScriptState (moduleState);
}

void JavascriptContentProcessor::restoreScriptAndContent (const juce::ValueTree& moduleState)
{
    restoreScriptState (moduleState);
    restoreContent (moduleState);
}

} // namespace vezu
