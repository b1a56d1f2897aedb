#include "modules/sampler/XYZProviders.h"

namespace vezu
{

XYZSampleMapProvider::XYZSampleMapProvider (MultiChannelAudioBuffer::XYZHost& host)
    : XYZProviderBase (host.getXYZPool())
{
}

bool XYZSampleMapProvider::parse (const juce::String& reference, juce::Array<MultiChannelAudioBuffer::XYZItem>&)
{
    throw juce::String ("Can't load the sample map " + reference + ": sample maps are not supported yet");
}

void XYZSampleMapProvider::registerCreators()
{
    // The registry lives while buffers do and ignores an id it has: register with every slot.
    MultiChannelAudioBuffer::registerXYZProvider (
        getStaticId(),
        [] (MultiChannelAudioBuffer::XYZHost& h) -> MultiChannelAudioBuffer::XYZProviderBase*
        { return new XYZSampleMapProvider (h); });

    MultiChannelAudioBuffer::registerXYZProvider (
        XYZSFZProvider::getStaticId(),
        [] (MultiChannelAudioBuffer::XYZHost& h) -> MultiChannelAudioBuffer::XYZProviderBase*
        { return new XYZSFZProvider (h); });
}

XYZSFZProvider::XYZSFZProvider (MultiChannelAudioBuffer::XYZHost& host) : XYZProviderBase (host.getXYZPool()) {}

bool XYZSFZProvider::parse (const juce::String& reference, juce::Array<MultiChannelAudioBuffer::XYZItem>&)
{
    throw juce::String ("Can't load the SFZ file " + reference + ": SFZ files are not supported yet");
}

} // namespace vezu
