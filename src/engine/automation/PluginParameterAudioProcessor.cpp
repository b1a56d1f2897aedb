#include "engine/automation/PluginParameterAudioProcessor.h"

#include "control/ModuleHost.h"
#include "engine/automation/CustomAutomationParameter.h"
#include "engine/automation/HostParameterSource.h"
#include "engine/userpresets/UserPresetHandler.h"
#include "processors/synth/ModulatorSynthChain.h"
#include "engine/SampleManager.h"

namespace vezu
{

PluginParameterAudioProcessor::PluginParameterAudioProcessor (const juce::String& name)
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      pluginName (name), sortFunction (compareHostIndices)
{
}

void PluginParameterAudioProcessor::setParameterSortFunction (SortFunction f)
{
    sortFunction = f ? std::move (f) : SortFunction (compareHostIndices);
}

int PluginParameterAudioProcessor::compareHostIndices (juce::AudioProcessorParameter* a,
                                                       juce::AudioProcessorParameter* b)
{
    const auto* va = dynamic_cast<const VezuPluginParameterBase*> (a);
    const auto* vb = dynamic_cast<const VezuPluginParameterBase*> (b);

    if (va != nullptr && vb != nullptr)
        return VezuPluginParameterBase::compareIndex (va, vb);

    const auto ia = va != nullptr ? va->getParameterIndex() : a->getParameterIndex();
    const auto ib = vb != nullptr ? vb->getParameterIndex() : b->getParameterIndex();
    return ia < ib ? -1 : (ib < ia ? 1 : 0);
}

PluginParameterAudioProcessor::~PluginParameterAudioProcessor() = default;

const juce::String PluginParameterAudioProcessor::getInputChannelName (int channelIndex) const
{
    return channelIndex == 1 ? "Right" : "Left";
}

const juce::String PluginParameterAudioProcessor::getOutputChannelName (int channelIndex) const
{
    return channelIndex == 1 ? "Right" : "Left";
}

bool PluginParameterAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto numIn = layouts.inputBuses.isEmpty() ? 0 : layouts.getMainInputChannels();
    const auto numOut = layouts.outputBuses.isEmpty() ? 0 : layouts.getMainOutputChannels();

    return (numIn == 1 || numIn == 2) && numOut == numIn;
}

void PluginParameterAudioProcessor::setNonRealtime (bool isNonRealtime) noexcept
{
    // Hosts call this inside their process call (every block) as well as before playback: a
    // flag here, the modules follow on the message thread.
    if (ownerController != nullptr && hostOf (ownerController)->getSampleManager().isNonRealtime() != isNonRealtime)
        hostOf (ownerController)->getSampleManager().setNonRealtime (isNonRealtime);

    juce::AudioProcessor::setNonRealtime (isNonRealtime);
}

void PluginParameterAudioProcessor::createParameters (juce::AudioProcessorParameterGroup& group)
{
    // The custom automation slots come first (with the custom data model), then every module
    // that makes host parameters of its own, in tree order.
    std::vector<std::unique_ptr<juce::AudioProcessorParameter>> parameters;

    if (ownerController != nullptr && hostOf (ownerController)->getUserPresetHandler().isUsingCustomDataModel())
    {
        auto& handler = hostOf (ownerController)->getUserPresetHandler();

        for (int i = 0; i < handler.getNumCustomAutomationData(); ++i)
            if (auto slot = handler.getCustomAutomationDataAt (i); slot != nullptr && slot->allowsHostAutomation())
                parameters.push_back (
                    std::make_unique<CustomAutomationParameter> (ownerController, slot, (int) parameters.size()));
    }

    std::function<void (Processor*)> collect = [&] (Processor* p)
    {
        if (p == nullptr)
            return;

        if (auto* source = dynamic_cast<HostParameterSource*> (p))
            source->createHostParameters (*this, parameters);

        for (int i = 0; i < p->getNumChildProcessors(); ++i)
            collect (p->getChildProcessor (i));
    };

    if (ownerController != nullptr)
        collect (hostOf (ownerController)->getMainSynthChain());

    std::stable_sort (parameters.begin(), parameters.end(),
                      [this] (const auto& a, const auto& b) { return sortFunction (a.get(), b.get()) < 0; });

    for (size_t i = 0; i < parameters.size(); ++i)
        if (auto* v = dynamic_cast<VezuPluginParameterBase*> (parameters[i].get()))
            v->setParameterIndex ((int) i);

    // In list order, each into the sub-group its group name gives, as the module-tree helpers'
    // description places a host parameter; the host-parameter list's "into the group" agrees,
    // since it numbers the parameters over every level of the group afterwards.
    for (auto& p : parameters)
        addParameterToItsGroup (group, std::move (p));

    for (auto& l : parameterTreeListeners)
        if (auto* listener = l.get())
            listener->parameterTreeCreated (group);

    // Grouping may have moved a parameter away from its place in the list: the index is its
    // place in the tree, which is the host's order.
    const auto all = group.getParameters (true);

    for (int i = 0; i < all.size(); ++i)
        if (auto* v = dynamic_cast<VezuPluginParameterBase*> (all[i]))
            v->setParameterIndex (i);
}

void PluginParameterAudioProcessor::addParameterToItsGroup (juce::AudioProcessorParameterGroup& tree,
                                                            std::unique_ptr<juce::AudioProcessorParameter> parameter)
{
    const auto* v = dynamic_cast<const VezuPluginParameterBase*> (parameter.get());
    const auto name = v != nullptr ? v->getParameterGroup() : juce::String();

    if (name.isEmpty())
    {
        tree.addChild (std::move (parameter));
        return;
    }

    // Only the top level is searched: a group of that name deeper down is another group.
    for (const auto* node : tree)
    {
        if (auto* existing = node->getGroup(); existing != nullptr && existing->getName() == name)
        {
            // The tree owns its groups; they are const only through its iterator.
            const_cast<juce::AudioProcessorParameterGroup*> (existing)->addChild (std::move (parameter));
            return;
        }
    }

    auto created = std::make_unique<juce::AudioProcessorParameterGroup> (name, name, juce::String());
    created->addChild (std::move (parameter));
    tree.addChild (std::move (created));
}

void PluginParameterAudioProcessor::disconnectHostParameters()
{
    for (auto* p : getParameters())
        if (auto* v = dynamic_cast<VezuPluginParameterBase*> (p))
            v->disconnect();

    // A script's sort function must not outlive its engine.
    sortFunction = compareHostIndices;
}

void PluginParameterAudioProcessor::setupParameters()
{
    juce::AudioProcessorParameterGroup group;
    createParameters (group);
    setParameterTree (std::move (group));
}

void PluginParameterAudioProcessor::updateBypassDelays (double sampleRate)
{
    const auto numChannels = getBus (false, 0) != nullptr ? getBus (false, 0)->getNumberOfChannels() : 0;

    // Lines are made only when the layout changes; a new latency, 0 included, is a new delay:
    // lines kept at the old latency would delay the bypassed signal by samples the host no
    // longer compensates, and lines kept for another layout would miss channels.
    if (bypassDelays.size() != numChannels)
    {
        bypassDelays.clear();

        for (int i = 0; i < numChannels; ++i)
            bypassDelays.add (new BypassDelayLine());
    }

    lastLatency = juce::jlimit (0, BypassDelayLine::bufferSize - 1, getLatencySamples());

    for (auto* line : bypassDelays)
    {
        line->prepareToPlay (sampleRate);
        line->setFadeTimeSamples (0);
        line->setDelayTimeSamples (lastLatency);
        // What the line held belongs to the last playback.
        line->reset();
    }
}

void PluginParameterAudioProcessor::processBypassDelays (juce::AudioBuffer<float>& buffer)
{
    if (lastLatency == 0)
        return;

    const auto numChannels = juce::jmin (bypassDelays.size(), buffer.getNumChannels());

    for (int i = 0; i < numChannels; ++i)
        bypassDelays[i]->processBlock (buffer.getWritePointer (i), buffer.getNumSamples());
}

} // namespace vezu
