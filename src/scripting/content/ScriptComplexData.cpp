#include "scripting/content/ScriptComplexData.h"

#include "processors/data/ProcessorWithExternalData.h"
#include "scripting/processor/ProcessorWithScriptingContent.h"

namespace vezu::ScriptingApi
{

namespace
{
using Args = juce::var::NativeFunctionArgs;

juce::var arg (const Args& a, int index)
{
    return index < a.numArguments ? a.arguments[index] : juce::var::undefined();
}

/** The processor of the content as a holder of data objects made on demand. */
ProcessorWithDynamicExternalData* getHolder (Content& c)
{
    return dynamic_cast<ProcessorWithDynamicExternalData*> (c.getScriptProcessor());
}

bool registerObject (Content& c, diza::ExternalDataHolder::DataType t, int index, ComplexDataUIBase* object)
{
    auto* holder = getHolder (c);

    if (holder == nullptr || index < 0)
        return false;

    if (auto* updater = holder->getUpdater())
        object->setGlobalUIUpdater (updater);

    holder->registerExternalObject (t, index, object);
    return true;
}
} // namespace

// Slider pack ------------------------------------------------------------------------------------

Content::ScriptSliderPack::ScriptSliderPack (Content& c, const juce::Identifier& n, juce::ValueTree properties)
    : ScriptComponent (c, "ScriptSliderPack", n, properties), data (new SliderPackData())
{
    addPropertyId ("sliderAmount", 16);
    addPropertyId ("stepSize", 0.01);
    setDefaultValue (width, 200);
    setDefaultValue (height, 100);
    applyDataProperties();

    setMethod ("setAllValues",
               [this] (const Args& a)
               {
                   setAllValues ((float) (double) arg (a, 0));
                   return juce::var::undefined();
               });
    setMethod ("getSliderValueAt", [this] (const Args& a) { return juce::var (getSliderValueAt ((int) arg (a, 0))); });
    setMethod ("registerAtParent",
               [this] (const Args& a)
               {
                   registerAtParent ((int) arg (a, 0));
                   return juce::var::undefined();
               });
}

Content::ScriptSliderPack::~ScriptSliderPack() = default;

bool Content::ScriptSliderPack::registerAtParent (int index)
{
    return registerObject (getContent(), diza::ExternalDataHolder::DataType::SliderPack, index, data.get());
}

void Content::ScriptSliderPack::applyDataProperties()
{
    const auto lo = (double) getPropertyValue (getBaseId (min));
    const auto hi = (double) getPropertyValue (getBaseId (max));
    data->setRange (juce::jmin (lo, hi), juce::jmax (lo, hi), data->getStepSize());
    data->setNumSliders ((int) getPropertyValue (getIdFor (sliderAmount)));
}

void Content::ScriptSliderPack::setScriptObjectPropertyWithChangeMessage (const juce::Identifier& id,
                                                                          const juce::var& v, bool notify)
{
    ScriptComponent::setScriptObjectPropertyWithChangeMessage (id, v, notify);

    if (id == getIdFor (sliderAmount) || id == getBaseId (min) || id == getBaseId (max))
        applyDataProperties();
}

void Content::ScriptSliderPack::setAllValues (float value)
{
    for (int i = 0; i < data->getNumSliders(); ++i)
        data->setValue (i, value, juce::sendNotificationSync);

    sendViewUpdate();
}

float Content::ScriptSliderPack::getSliderValueAt (int index) const
{
    return juce::isPositiveAndBelow (index, data->getNumSliders()) ? data->getValue (index) : 0.0f;
}

juce::var Content::ScriptSliderPack::getValue() const
{
    return data->toBase64String();
}

void Content::ScriptSliderPack::setValue (const juce::var& newValue)
{
    // Only the text form carries values; a number (a plain control write) changes nothing.
    if (newValue.isString() && data->fromBase64String (newValue.toString()))
        sendViewUpdate();
}

void Content::ScriptSliderPack::restoreState (const juce::ValueTree& v)
{
    setValue (v["value"]);
}

// Table ------------------------------------------------------------------------------------------

Content::ScriptTable::ScriptTable (Content& c, const juce::Identifier& n, juce::ValueTree properties)
    : ScriptComponent (c, "ScriptTable", n, properties), table (new SampleLookupTable())
{
    setDefaultValue (width, 200);
    setDefaultValue (height, 50);

    setMethod ("getTableValue", [this] (const Args& a) { return juce::var (getTableValue ((float) arg (a, 0))); });
    setMethod ("registerAtParent",
               [this] (const Args& a)
               {
                   registerAtParent ((int) arg (a, 0));
                   return juce::var::undefined();
               });
}

Content::ScriptTable::~ScriptTable() = default;

bool Content::ScriptTable::registerAtParent (int index)
{
    return registerObject (getContent(), diza::ExternalDataHolder::DataType::Table, index, table.get());
}

float Content::ScriptTable::getTableValue (float x) const
{
    return table->getInterpolatedValue ((double) x, juce::dontSendNotification);
}

juce::var Content::ScriptTable::getValue() const
{
    return table->toBase64String();
}

void Content::ScriptTable::setValue (const juce::var& newValue)
{
    if (newValue.isString() && table->fromBase64String (newValue.toString()))
        sendViewUpdate();
}

void Content::ScriptTable::restoreState (const juce::ValueTree& v)
{
    setValue (v["value"]);
}

} // namespace vezu::ScriptingApi
