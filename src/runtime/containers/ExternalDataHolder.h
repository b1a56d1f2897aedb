// The interface through which modules and DSP nodes hand out their complex data objects
// (tables, slider packs, audio files, filter coefficients, display buffers) by kind and index.
#pragma once

#include "runtime/containers/ComplexDataTypes.h"
#include "runtime/containers/MultiChannelAudioBuffer.h"
#include "runtime/containers/SimpleRingBuffer.h"

namespace diza
{

struct ExternalData
{
    /** The numbers are stored in states and scripts. */
    enum class DataType : int
    {
        Table = 0,
        SliderPack = 1,
        AudioFile = 2,
        FilterCoefficients = 3,
        DisplayBuffer = 4,
        numDataTypes = 5,
        ConstantLookUp = 6
    };

    /** "Tables", "SliderPacks", "AudioFiles", "Filters", "DisplayBuffers", "ConstantLookup";
        empty for any other kind. */
    static juce::String getDataTypeName (DataType t);

    /** "Num" followed by the kind's name: the property of a complex-data count in states. */
    static juce::Identifier getNumIdentifier (DataType t);

    /** A new object of kinds 0 to 4; null for the others. */
    static vezu::ComplexDataUIBase* create (DataType t);
};

class ExternalDataHolder
{
public:
    using DataType = ExternalData::DataType;

    virtual ~ExternalDataHolder() = default;

    virtual int getNumDataObjects (DataType t) const = 0;

    /** The object at the index, or null. On-demand holders create it. */
    virtual vezu::Table* getTable (int index) = 0;
    virtual vezu::SliderPackData* getSliderPack (int index) = 0;
    virtual vezu::MultiChannelAudioBuffer* getAudioFile (int index) = 0;
    virtual vezu::FilterDataObject* getFilterData (int index) = 0;
    virtual vezu::SimpleRingBuffer* getDisplayBuffer (int index) = 0;

    /** Makes the own object of the kind at ownIndex the other holder's object at otherIndex;
        whether it does depends on the holder. True when a link was made. */
    virtual bool linkTo (DataType t, ExternalDataHolder& other, int otherIndex, int ownIndex) = 0;

    /** The object of any kind through the matching getter; null for other kinds. */
    vezu::ComplexDataUIBase* getComplexBaseType (DataType t, int index);
};

} // namespace diza
