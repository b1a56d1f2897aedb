#include "runtime/containers/ExternalDataHolder.h"

namespace diza
{

juce::String ExternalData::getDataTypeName (DataType t)
{
    switch (t)
    {
    case DataType::Table:
        return "Tables";
    case DataType::SliderPack:
        return "SliderPacks";
    case DataType::AudioFile:
        return "AudioFiles";
    case DataType::FilterCoefficients:
        return "Filters";
    case DataType::DisplayBuffer:
        return "DisplayBuffers";
    case DataType::ConstantLookUp:
        return "ConstantLookup";
    case DataType::numDataTypes:
    default:
        return {};
    }
}

juce::Identifier ExternalData::getNumIdentifier (DataType t)
{
    return juce::Identifier ("Num" + getDataTypeName (t));
}

vezu::ComplexDataUIBase* ExternalData::create (DataType t)
{
    switch (t)
    {
    case DataType::Table:
        return new vezu::SampleLookupTable();
    case DataType::SliderPack:
        return new vezu::SliderPackData();
    case DataType::AudioFile:
        return new vezu::MultiChannelAudioBuffer();
    case DataType::FilterCoefficients:
        return new vezu::FilterDataObject();
    case DataType::DisplayBuffer:
        return new vezu::SimpleRingBuffer();
    case DataType::numDataTypes:
    case DataType::ConstantLookUp:
    default:
        return nullptr;
    }
}

vezu::ComplexDataUIBase* ExternalDataHolder::getComplexBaseType (DataType t, int index)
{
    switch (t)
    {
    case DataType::Table:
        return getTable (index);
    case DataType::SliderPack:
        return getSliderPack (index);
    case DataType::AudioFile:
        return getAudioFile (index);
    case DataType::FilterCoefficients:
        return getFilterData (index);
    case DataType::DisplayBuffer:
        return getDisplayBuffer (index);
    case DataType::numDataTypes:
    case DataType::ConstantLookUp:
    default:
        return nullptr;
    }
}

} // namespace diza
