/*
 * Feeds the convolution engine from a network node: the setters forward parameter values, and the
 * audio file bound to the slot becomes the impulse response. setExternalData() stores the file
 * first and then triggers a reload, which gets it through getImpulseData() on whichever thread
 * reloads. A new file reloads synchronously, damping and high-cut changes asynchronously.
 */
#include "radedodade/nodes/filters/ConvolutionNode.h"

#include "radedodade/core/OpaqueNode.h"

#include <cmath>

namespace radedodade::filters
{

juce::Identifier convolution::getNodeTypeId()
{
    static const juce::Identifier id ("convolution");
    return id;
}

convolution::~convolution()
{
    // No reload may reach getImpulseData() of a half-destroyed node.
    stopReloads();
}

void convolution::prepare (PrepareSpecs specs)
{
    specs.checkNotFrameProcessing();
    prepareConvolution (specs.sampleRate, specs.blockSize);
}

void convolution::setExternalData (const diza::ExternalData& d, int)
{
    auto* af = d.dataType == diza::ExternalData::DataType::AudioFile
                   ? dynamic_cast<vezu::MultiChannelAudioBuffer*> (d.obj)
                   : nullptr;

    {
        // Held only for the assignment: the synchronous reload below may read the file through
        // getImpulseData(), which locks the same non-recursive mutex.
        const std::lock_guard<std::mutex> sl (fileLock);
        file = af;
    }

    const bool usable = af != nullptr && d.numSamples > 0 && d.numChannels > 0 && d.data != nullptr;

    if (usable)
    {
        af->setDisabledXYZProviders ({ "SampleMap", "SFZ" });
        triggerReload (juce::sendNotificationSync);
    }
}

vezu::MultiChannelAudioBuffer::Ptr convolution::getImpulseData()
{
    // The returned pointer is copied while the lock is held, so a reload never reads it halfway
    // through a change of file.
    const std::lock_guard<std::mutex> sl (fileLock);
    return file;
}

vezu::MultiChannelAudioBuffer::Ptr convolution::getImpulseData() const
{
    const std::lock_guard<std::mutex> sl (fileLock);
    return file;
}

void convolution::setGate (double v)
{
    // Exactly 0.5 counts as on here, while setMultithread() reads it as off.
    setProcessInput (v >= 0.5);
}

void convolution::setPredelay (double milliseconds)
{
    // Compared after narrowing to float, the form the engine is given, so a repeated value is not
    // set again.
    if ((float) milliseconds != getPredelay())
        vezu::ConvolutionEffectBase::setPredelay ((float) milliseconds);
}

void convolution::setDamping (double dB)
{
    if (setDampingDecibels ((float) dB))
        triggerReload (juce::sendNotificationAsync);
}

void convolution::setHiCut (double hz)
{
    if (vezu::ConvolutionEffectBase::setHiCut (hz))
        triggerReload (juce::sendNotificationAsync);
}

void convolution::setMultithread (double v)
{
    setUseBackgroundThread (v > 0.5);
}

void convolution::createParameters (ParameterDataList& list)
{
    auto gate = createParameterData<&convolution::setGate> (*this, Gate, "Gate", ParameterRange (0.0, 1.0, 1.0), 1.0);
    gate.setValueNames ({ "Off", "On" });
    list.add (gate);

    list.add (createParameterData<&convolution::setPredelay> (*this, Predelay, "Predelay",
                                                              ParameterRange (0.0, 1000.0, 1.0), 0.0));

    ParameterRange dampingRange (-100.0, 0.0, 0.1);
    // Puts -12 dB at the middle of the control's travel, where a linear range would have -50 dB.
    dampingRange.setSkewForCentre (-12.0);
    list.add (createParameterData<&convolution::setDamping> (*this, Damping, "Damping", dampingRange, 0.0));

    ParameterRange hiCutRange (20.0, 20000.0, 1.0);
    hiCutRange.setSkewForCentre (1000.0);
    list.add (createParameterData<&convolution::setHiCut> (*this, HiCut, "HiCut", hiCutRange, 20000.0));

    auto multithread = createParameterData<&convolution::setMultithread> (*this, Multithread, "Multithread",
                                                                          ParameterRange (0.0, 1.0, 1.0), 0.0);
    multithread.setValueNames ({ "Off", "On" });
    list.add (multithread);
}

} // namespace radedodade::filters
