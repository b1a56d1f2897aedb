// The panels that put the modulation matrix editors into a layout: "ModulationMatrix" shows the
// table or the slider matrix, "ModulationMatrixController" the strip of add, remove and clear
// buttons with the draggable sources. Both connect to a global modulator container (all
// targets) or a matrix modulator (its target only).
//
// Threads: message thread only.
#pragma once

#include "ui/floatingtiles/PanelWithProcessorConnection.h"

namespace vezu
{

class ModulationMatrixBasePanel : public PanelWithProcessorConnection
{
public:
    explicit ModulationMatrixBasePanel (FloatingTile* parent);

    juce::Identifier getAcceptedModuleType() const override { return "MatrixProcessors"; }

    /** The global modulator containers first, then the matrix modulators. */
    void listSelectableModules (juce::StringArray& ids) override;

    /** Null without a module; a container's content shows every target, a matrix
        modulator's its own. */
    juce::Component* buildContent (int index) override;

    /** The content for the target id (empty: every target). */
    virtual juce::Component* createMatrixComponent (const juce::String& targetId) = 0;
};

class ModulationMatrixPanel final : public ModulationMatrixBasePanel
{
public:
    enum PropertyIds
    {
        SliderType = numSpecialPanelIds,
        MatrixType,
        TargetFilter,
        numPropertyIds
    };

    explicit ModulationMatrixPanel (FloatingTile* parent);

    static juce::Identifier getPanelId()
    {
        static const juce::Identifier id ("ModulationMatrix");
        return id;
    }
    juce::Identifier getIdentifierForBaseClass() const override { return getPanelId(); }

    int getNumDefaultableProperties() const override { return numPropertyIds; }
    juce::Identifier getDefaultablePropertyId (int index) const override;
    juce::var getDefaultProperty (int index) const override;

    /** The base's keys, then "MatrixStyle" and "SliderStyle" of the editor shown. */
    juce::var toDynamicObject() const override;

    /** Reads "MatrixStyle" and "TargetFilter", connects, then applies "SliderStyle". */
    void fromDynamicObject (const juce::var& object) override;

    juce::Component* createMatrixComponent (const juce::String& targetId) override;

private:
    juce::Identifier matrixType;
    juce::String targetFilter;
};

class ModulationMatrixControlPanel final : public ModulationMatrixBasePanel
{
public:
    explicit ModulationMatrixControlPanel (FloatingTile* parent);

    static juce::Identifier getPanelId()
    {
        static const juce::Identifier id ("ModulationMatrixController");
        return id;
    }
    juce::Identifier getIdentifierForBaseClass() const override { return getPanelId(); }

    juce::Component* createMatrixComponent (const juce::String& targetId) override;
};

} // namespace vezu
