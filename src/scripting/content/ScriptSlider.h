// The knob and linear slider of an interface: a value range that follows a named mode, four
// styles with the two-value "Range" form, a film strip from the image pool, the modifier
// settings the on-screen slider reads and the modulated parameter it shows.
//
// Threads: the thread that runs the interface script or restores state.
#pragma once

#include "pools/pools/SharedPool.h"
#include "processors/synth/GlobalContainerMatrixModulationPopupData.h"
#include "scripting/content/ScriptingContent.h"
#include "runtime/scripting/ConstScriptingObject.h"
#include "runtime/scripting/ScriptObjectTypeNames.h"

namespace vezu::ScriptingApi
{

class Content::ScriptSlider final : public Content::ScriptComponent
{
public:
    /** The ids the slider appends to the base ids, in list order. */
    enum Properties
    {
        mode = numBaseProperties,
        style,
        stepSize,
        middlePosition,
        suffix,
        filmstripImage,
        numStrips,
        isVertical,
        scaleFactor,
        mouseSensitivity,
        dragDirection,
        showValuePopup,
        showTextBox,
        scrollWheel,
        enableMidiLearn,
        sendValueOnDrag,
        matrixTargetId,
        numSliderProperties
    };

    /** Style codes in the framework's slider numbering. */
    enum StyleCode
    {
        Horizontal = 2,
        Vertical = 3,
        Knob = 7,
        Range = 9
    };

    /** The constants a script combines for setModifiers (read-only, like every constant). */
    class ModifierObject final : public ConstScriptingObject
    {
    public:
        explicit ModifierObject (JavascriptProcessor* p);
        VEZU_SCRIPT_OBJECT_TYPE (ModifierObject)

        bool objectExists() const override { return true; }
    };

    struct MatrixTargetInfo;
    class MatrixConnectionBase;
    class MultiMatrixModulatorConnection;
    class MatrixCableConnection;

    ScriptSlider (Content& content, const juce::Identifier& name, juce::ValueTree properties);

    bool isSlider() const override { return true; }
    ~ScriptSlider() override;

    static const juce::StringArray& getModeNames();

    /** The default range, suffix and skew centre (0 without one) of a mode; Pan's suffix
        depends on the value. */
    struct ModeRange
    {
        juce::NormalisableRange<double> range;
        juce::String suffix;
    };
    static ModeRange getRangeForMode (int modeIndex, double value);

    void setMode (const juce::String& name);
    void setStyle (const juce::String& name);
    void setMidPoint (double x);
    void setRange (double min, double max, double stepSize);

    int getModeIndex() const noexcept { return modeIndex; }
    int getStyleCode() const noexcept { return styleCode; }
    bool isRange() const noexcept { return styleCode == Range; }

    double getRangeMinValue() const noexcept { return rangeMin; }
    double getRangeMaxValue() const noexcept { return rangeMax; }

    /** Only the "Range" style has a second pair; the others keep 0..1. */
    bool setMinValue (double v);
    bool setMaxValue (double v);
    bool contains (double v) const { return isRange() && rangeMin <= v && v <= rangeMax; }

    /** The action's entry of the modifier object (a flag mask or an array of up to three). */
    void setModifiers (const juce::String& action, const juce::var& modifiers);
    const juce::var& getModifiers() const noexcept { return modifiers; }

    const juce::var& getValuePopupFunction() const noexcept { return valuePopupFunction; }

    /** The film strip the wrapper draws; null when the default skin is used. */
    /** The film strip the component holds, or a null image. */
    juce::Image getLoadedImage() const { return filmstrip ? *filmstrip.getData() : juce::Image(); }

    /** Sets the query the on-screen slider asks for its modulation; an unknown module clears it. */
    void connectToModulatedParameter (const juce::String& moduleId, const juce::var& parameter);
    juce::ReferenceCountedObject* getModulationQuery() const noexcept { return modulationQuery.get(); }
    Processor* getModulatedModule() const noexcept { return modulatedModule.get(); }
    void setModulationQuery (juce::ReferenceCountedObject* q) { modulationQuery = q; }

    /** The value range with the skew of its middle position (the arithmetic middle without one). */
    juce::NormalisableRange<double> getValueRange() const;

    /** The matrix-target section of the slider's popup menu; null without a target. */
    ModulationPopupData* getModulationPopupData() const noexcept { return modulationPopupData.get(); }
    void setModulationPopupData (ModulationPopupData::Ptr data) { modulationPopupData = std::move (data); }
    MatrixConnectionBase* getMatrixConnection() const noexcept { return matrixConnection.get(); }

    /** The matrix connection's display buffer of the source, or null without a connection. */
    juce::ReferenceCountedObject* getMatrixDisplayBuffer (int sourceIndex, int argument) const;
    MatrixTargetInfo getMatrixTargetInfo (int sourceIndex) const;

    // ScriptComponent
    juce::ValueTree exportState() override;
    void restoreState (const juce::ValueTree& v) override;
    juce::StringArray getOptionsForProperty (const juce::Identifier& id) const override;
    ValueToTextConverter getValueToTextConverter() const override;
    void resetValueToDefault() override;
    void setScriptObjectPropertyWithChangeMessage (const juce::Identifier& id, const juce::var& v,
                                                   bool notify = true) override;
    bool isAutomatable() const override { return true; }
    double getValueNormalized() const override;
    void setValueNormalized (double normalised) override;
    std::optional<juce::Range<double>> getValueLimits() const override;

protected:
    std::vector<std::pair<juce::Identifier, juce::var>> getLinkedProperties() const override;

private:
    void addSliderMethods();
    void setFilmstrip (const juce::String& reference);
    void setMatrixTargetId (const juce::String& targetId);

    /** The current range with the skew its middle position implies; false when it has none. */
    bool getSkewedRange (juce::NormalisableRange<double>& r, bool fallBackToMiddle) const;

    double getDouble (int index) const { return (double) getPropertyValueByIndex (index); }

    int modeIndex = 4;
    int styleCode = Knob;
    juce::var valuePopupFunction, modifiers;
    double rangeMin = 0.0, rangeMax = 1.0;
    PoolEntryHandle<juce::Image> filmstrip;
    juce::ReferenceCountedObjectPtr<juce::ReferenceCountedObject> modulationQuery;
    juce::WeakReference<Processor> modulatedModule;
    ModulationPopupData::Ptr modulationPopupData;
    std::unique_ptr<MatrixConnectionBase> matrixConnection;
};

} // namespace vezu::ScriptingApi
