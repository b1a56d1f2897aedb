// The strip a modulated slider shows below itself while the pointer is over it: one indicator
// per matrix connection of the slider's target, dragged to change the intensity, double-clicked
// to remove the connection, with a menu for the rest. Edits go to the matrix data of the first
// global modulator container through the control undo manager.
//
// The slider's modulation updater lives here too: it polls the module's display query on the
// shared UI timer and writes what the look-and-feel draws into the slider's properties.
//
// Threads: message thread only. Deletions of the popup and its editor are posted, so they never
// run inside the popup's own event handlers.
#pragma once

#include "processors/synth/IntensityTextConverter.h"
#include "runtime/math/ModulationHelpers.h"
#include "runtime/updaters/LambdaBroadcaster.h"
#include "runtime/updaters/PooledUIUpdater.h"
#include "ui/widgets/DiVivada.h"

#include <functional>
#include <vector>

namespace vezu
{

class GlobalModulatorContainer;

/** Drawing and layout of the hover popup; a look-and-feel of the slider's parent chain that
    implements it replaces the default. */
struct DiVivada::HoverPopupLookandFeel
{
    struct ModulatorDragData
    {
        juce::Array<juce::Rectangle<int>> dragAreas; // one per connection, in the slider's parent
        juce::Rectangle<int> labelArea;
        int margin = 10;
        int dragDirection = 7; // 2 horizontal only, 3 vertical only, anything else both
        float mouseSensitivity = 1.0f;

        /** "margin", "labelArea", "mouseSensitivity", "dragDirection", "dragAreas", the
            rectangles as rectangle objects. */
        juce::var toJSON() const;

        /** Reads what a script answered back over this layout (anything but an object changes
            nothing); missing keys keep their value, but a missing or unreadable label area is
            emptied. Rectangles are arrays of four numbers or rectangle objects. */
        void fromJSON (const juce::var& v);
    };

    struct ModulationDragInfo
    {
        juce::Rectangle<int> area;
        int sourceIndex = -1;
        juce::String sourceName, targetName, valueText;
        double min = 0.0, max = 1.0; // the value's range: from -1 in the bipolar modes
        float value = 0.0f;
        int mode = 0;
        bool hover = false, clicked = false;

        /** The range of the connection's mode. */
        void setMode (int newMode) noexcept
        {
            mode = newMode;
            min = newMode == 0 ? 0.0 : -1.0;
            max = 1.0;
        }
    };

    virtual ~HoverPopupLookandFeel() = default;

    /** One row 5 pixels below the slider: n squares of 30, a gap of 10, a label of 100 x 30. */
    virtual ModulatorDragData getModulatorDragData (juce::Component& slider, juce::StringArray sourceNames);
    virtual void drawModulationDragBackground (juce::Graphics& g, juce::Component& slider, const ModulationDragInfo& d,
                                               juce::Rectangle<int> labelArea);
    virtual void drawModulationDragger (juce::Graphics& g, juce::Component& slider, const ModulationDragInfo& d);
};

/** Polls the display query of the bound attribute on the pooled UI timer. */
class DiVivada::ModUpdater final : public PooledUIUpdater::SimpleTimer
{
public:
    using Query = juce::ReferenceCountedObjectPtr<ModulationDisplayValue::QueryFunction>;

    ModUpdater (DiVivada& s, PooledUIUpdater* updater);
    ~ModUpdater() override;

    /** With a query the slider's modulation drag calls it and the timer runs; without, both stop. */
    void setQuery (Query q);
    ModulationDisplayValue::QueryFunction* getQuery() const noexcept { return query.get(); }

    void timerCallback() override;

private:
    DiVivada& slider;
    Query query;
    ModulationDisplayValue last;
    double lastSmoothed = 0.0;
};

class DiVivada::HoverPopup final : public juce::Component, public PooledUIUpdater::SimpleTimer
{
public:
    HoverPopup (DiVivada& slider, juce::ValueTree matrixData, const juce::String& targetId,
                const juce::Array<int>& sourceIndexes, const juce::StringArray& sourceNames,
                const HoverPopupLookandFeel::ModulatorDragData& layout);
    ~HoverPopup() override;

    /** Fades the popup out and lets the slider delete it, in a posted call. */
    void close();

    /** Reloads the converters and intensities from the matrix data. */
    void rebuild();

    juce::ValueTree getConnection (int sourceIndex) const;
    float getIntensity (int sourceIndex) const;

    /** Drops one listed connection; the last one closes the popup. */
    void removeEntry (int itemIndex);

    juce::Component* getSlider() const noexcept { return slider.getComponent(); }

    void setKeepOpen (bool b) noexcept { keepOpen = b; }
    bool isKeptOpen() const noexcept { return keepOpen; }

    int getNumItems() const noexcept { return items.size(); }
    juce::Rectangle<int> getItemArea (int i) const { return items[i]; }
    juce::Rectangle<int> getLabelArea() const noexcept { return labelArea; }
    juce::Rectangle<int> getHoverArea() const noexcept { return hoverArea; }
    int getHoverIndex() const noexcept { return hoverIndex; }
    float getShownValue (int i) const
    {
        return juce::isPositiveAndBelow (i, (int) values.size()) ? values[(size_t) i] : 0.0f;
    }
    const juce::StringArray& getSourceNames() const noexcept { return sourceNames; }
    juce::TextEditor* getTextEditor() const noexcept { return textEditor.get(); }
    MatrixIds::Helpers::IntensityTextConverter* getConverter (int i) const { return converters[i]; }

    void timerCallback() override;

    void paint (juce::Graphics& g) override;
    bool hitTest (int x, int y) override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;

    /** The menu of an indicator: 1 remove, 2 enter value, 3 inverted, 4 scaled, 5 unipolar,
        6 bipolar. Public so tests can run a choice without the modal menu. */
    void performMenuItem (int itemIndex, int result);
    juce::PopupMenu createMenu (int itemIndex) const;

    /** The value editor over the label area for the hovered indicator. */
    void showTextEditor();

private:
    int getItemAt (juce::Point<int> p) const;
    int getMode (int itemIndex) const;
    void setIntensity (int itemIndex, float v);
    juce::UndoManager* getUndoManager() const;
    float limit (int itemIndex, double v) const;
    void applyEditorText();

    juce::WeakReference<Processor> container; // the first global modulator container
    juce::Component::SafePointer<juce::Component> slider;
    juce::Rectangle<int> hoverArea;
    std::unique_ptr<juce::TextEditor> textEditor;
    std::vector<float> dragStartValues, values;
    juce::uint32 lastActivity = 0;
    bool keepOpen = false;
    juce::String targetId;
    juce::ValueTree matrixData;
    juce::Array<int> sourceIndexes;
    juce::StringArray sourceNames;
    juce::Array<juce::Rectangle<int>> items;
    juce::Rectangle<int> labelArea;
    int hoverIndex = -1;
    juce::OwnedArray<MatrixIds::Helpers::IntensityTextConverter> converters;
    float sensitivity = 1.0f;
    int dragStyle = 7;

    JUCE_DECLARE_WEAK_REFERENCEABLE (HoverPopup)
};

/** Registers a listener item for the popup (weakly held) on the broadcaster. */
void addHoverPopupListener (LambdaBroadcaster<int>& broadcaster, DiVivada::HoverPopup& popup,
                            const std::function<void (int)>& callback);

/** Depth first from the component; true when the predicate accepted a popup. */
bool findHoverPopupRecursively (juce::Component* c, const std::function<bool (DiVivada::HoverPopup&)>& predicate);

} // namespace vezu
