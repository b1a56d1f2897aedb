/*
 * Feeds the events of a script's message holders to the base class's render and passes its reports
 * to the script callback. The constructor adds the events before it starts the render; update()
 * then packs each report into one object and sends it with the shared live flag.
 */
#include "scripting/api/engine/AudioRenderer.h"

#include "scripting/api/midi/ScriptingMessageHolder.h"
#include "scripting/processor/JavascriptProcessor.h"

namespace vezu
{

AudioRenderer::AudioRenderer (JavascriptProcessor* p, const juce::var& messageList, const juce::var& f)
    : AudioRendererBase (p != nullptr ? p->getScriptMainController() : nullptr), renderCallback (p, nullptr, f, 1)
{
    renderCallback.incRefCount();
    renderCallback.setHighPriority (true);

    if (const auto* list = messageList.getArray())
        for (const auto& v : *list)
            if (auto* holder = dynamic_cast<ScriptingObjects::ScriptingMessageHolder*> (v.getObject()))
                addEvent (holder->getMessageCopy());

    prepareAndStart();
}

AudioRenderer::~AudioRenderer()
{
    // Cleared before the stop, so a report sent while the render winds down is not delivered
    // either.
    live->store (false);
    stopRendering();
}

void AudioRenderer::update (bool finished, double progress)
{
    // Without a callable function no report object is built; the render itself goes on.
    if (!renderCallback.isValid())
        return;

    juce::Array<juce::var> list;

    for (auto* c : getChannels())
        list.add (juce::var (c));

    auto* result = new juce::DynamicObject();
    result->setProperty ("channels", list);
    result->setProperty ("finished", finished);
    result->setProperty ("progress", progress);
    const juce::var argument (result);
    renderCallback.callWhileLive (juce::var::NativeFunctionArgs (juce::var(), &argument, 1), live);
}

} // namespace vezu
