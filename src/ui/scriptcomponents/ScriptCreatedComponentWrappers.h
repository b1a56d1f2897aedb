// The wrappers of the component types: each makes its widget and applies its type's
// properties. Widgets of sliders, buttons and combo boxes are bound to the interface's module
// with the component's index as attribute, so a gesture runs the interface's control path.
#pragma once

#include "engine/settings/GlobalSettingManager.h"
#include "scripting/content/ScriptPanel.h"
#include "scripting/content/ScriptTableListModel.h"
#include "ui/scriptcomponents/MouseCallbackComponent.h"
#include "ui/complexdata/TableEditor.h"
#include "ui/scriptcomponents/ScriptCreatedComponentWrapper.h"
#include "ui/widgets/DiVivada.h"
#include "ui/widgets/HiComboBox.h"
#include "ui/widgets/HiToggleButton.h"
#include "ui/widgets/MultilineLabel.h"
#include "ui/widgets/ZoomableViewport.h"

namespace vezu
{

class AudioDisplayComponent;
class FilmstripLookAndFeel;
class MultiChannelAudioBufferDisplay;
class SamplerSoundWaveform;
class SliderPack;
class WebViewWrapper;

/** The content a plain script viewport scrolls over: it only takes up the area. */
class DummyComponent : public juce::Component
{
public:
    /** A faint diagonal shade with a light outline, so an empty viewport shows its content. */
    void paint (juce::Graphics& g) override;
};

namespace ScriptCreatedComponentWrappers
{

/** The wrapper for the content's component at that index, by its type. The components'
    descriptions give each component a createComponentWrapper; the scripting layer must not
    know the interface classes, so the interface picks the wrapper for the type here. */
std::unique_ptr<ScriptCreatedComponentWrapper> create (ScriptContentComponent& content, int index);

/** The font of a label, combo box or viewport: "Default" and "Oxygen" the engine's interface
    face (bold for "Bold"), "Source Code Pro" the engine's monospace face, a custom font of the
    project by its id, else the system face of that name when the machine has it, else the
    engine's interface face. */
juce::Font getFont (MainController* mc, const juce::String& name, const juce::String& style, float size);

/** The pooled image of the reference; invalid when there is none. */
juce::Image loadImage (MainController* mc, const juce::String& reference);

class SliderWrapper final : public ScriptCreatedComponentWrapper, public juce::Slider::Listener
{
public:
    SliderWrapper (ScriptContentComponent& content, int index);
    ~SliderWrapper() override;

    void updateComponent (int propertyIndex, const juce::var& newValue) override;
    void updateComponent() override;
    void updateValue (const juce::var& newValue) override;

    void sliderValueChanged (juce::Slider*) override {}
    void sliderDragStarted (juce::Slider*) override;
    void sliderDragEnded (juce::Slider*) override;

    /** Placed by "showValuePopup"; the text is the value-popup function's result, else the
        slider's own text for its value. */
    juce::Point<int> getValuePopupPosition (juce::Rectangle<int> componentBounds) const override;
    juce::String getTextForValuePopup() override;

    DiVivada* getSlider() const { return dynamic_cast<DiVivada*> (getComponent()); }

private:
    void updateRange();
    void updateStyle();
    void updateSensitivity();
    void updateColours();
    void updateFilmstrip();
    void updateTooltip();

    juce::String lastFilmstrip;
    int lastNumStrips = 0;
    double lastScaleFactor = 1.0;
    bool lastVertical = true;
};

class ButtonWrapper final : public ScriptCreatedComponentWrapper, public juce::Button::Listener
{
public:
    ButtonWrapper (ScriptContentComponent& content, int index);

    void updateComponent (int propertyIndex, const juce::var& newValue) override;
    void updateComponent() override;
    void updateValue (const juce::var& newValue) override;

    void buttonClicked (juce::Button*) override {}

    HiToggleButton* getButton() const { return dynamic_cast<HiToggleButton*> (getComponent()); }

private:
    void updateColours();
    void updateFilmstrip();
};

class ComboBoxWrapper final : public ScriptCreatedComponentWrapper, public juce::ComboBox::Listener
{
public:
    ComboBoxWrapper (ScriptContentComponent& content, int index);

    void updateComponent (int propertyIndex, const juce::var& newValue) override;
    void updateComponent() override {}
    void updateValue (const juce::var& newValue) override;

    void comboBoxChanged (juce::ComboBox*) override {}

    HiComboBox* getComboBox() const { return dynamic_cast<HiComboBox*> (getComponent()); }

private:
    void updateItems();
    void updateFont();
    void updateColours();
};

class LabelWrapper final : public ScriptCreatedComponentWrapper,
                           public juce::Label::Listener,
                           public juce::TextEditor::Listener
{
public:
    LabelWrapper (ScriptContentComponent& content, int index);
    ~LabelWrapper() override;

    void updateComponent (int propertyIndex, const juce::var& newValue) override;
    void updateComponent() override;
    void updateValue (const juce::var& newValue) override;

    /** An editable label opens its editor and then takes the focus; any other does nothing. */
    void wantsToGrabFocus() override;

    void labelTextChanged (juce::Label*) override;
    void editorShown (juce::Label*, juce::TextEditor& editor) override;
    void editorHidden (juce::Label*, juce::TextEditor& editor) override;

    MultilineLabel* getLabel() const { return dynamic_cast<MultilineLabel*> (getComponent()); }

private:
    struct ValueChecker;

    void updateFont();
    void updateColours();
    void updateEditable();
    void sendText (const juce::String& text);

    std::unique_ptr<ValueChecker> valueChecker;
    bool updateEachKey = false;
};

/** A script panel on screen: its recorded drawing, or its colours and border. Its mouse and
    file events go to the panel's callbacks, and a drag writes the new place back. A child
    panel's wrapper hears of its panel's value and popup changes itself, since the interface
    listens only to the content's own components. */
class PanelWrapper final : public ScriptCreatedComponentWrapper,
                           public MouseCallbackComponent::Listener,
                           public MouseCallbackComponent::RectangleConstrainer::Listener,
                           public ScriptingApi::Content::ScriptComponent::SubComponentListener,
                           public ScriptingApi::Content::ScriptPanel::AnimationListener,
                           private SafeChangeListener
{
public:
    PanelWrapper (ScriptContentComponent& content, int index);

    /** A child panel's wrapper: its border panel sits inside the parent's. */
    PanelWrapper (ScriptContentComponent& content, ScriptingApi::Content::ScriptPanel* child);
    ~PanelWrapper() override;

    void subComponentAdded (ScriptComponent* c) override;
    void subComponentRemoved (ScriptComponent* c) override;

    int getNumChildWrappers() const noexcept { return childWrappers.size(); }
    PanelWrapper* getChildWrapper (int i) const noexcept { return childWrappers[i]; }

    void updateComponent (int propertyIndex, const juce::var& newValue) override;
    void updateComponent() override;

    /** A modal popup that shows goes into the interface's overlay (and leaves it when it no
        longer shows) once the panel sits in the interface; any other panel shows as its own
        visible property says. */
    void updateValue (const juce::var& newValue) override;

    /** updateValue for every child panel's wrapper, nested: a rebuild calls it once the panels
        are placed, so a child's modal popup open in the script shows again. */
    void updateChildValues();

    void animationChanged() override;

    /** Any thread: the repaint happens on the message thread. */
    void paintRoutineChanged() override;

    void mouseCallback (const juce::var& event) override;
    void fileDropCallback (const juce::var& event) override;
    void boundsChanged (const juce::Rectangle<int>& newBounds) override;

private:
    void initPanel();
    /** One wrapper per child panel of the panel, in list order. */
    void createChildPanelWrappers();
    void addChildWrapper (ScriptingApi::Content::ScriptPanel* child);
    void updateMouseCursor();
    void updateColourAndBorder();
    void updateRange();
    void updateMouseOptions();
    void updateDrawsItself();
    void changeListenerCallback (SafeChangeBroadcaster* b) override;

    juce::OwnedArray<PanelWrapper> childWrappers;
};

/** A panel of the tile system: a root tile showing the component's description. */
class FloatingTileWrapper final : public ScriptCreatedComponentWrapper
{
public:
    FloatingTileWrapper (ScriptContentComponent& content, int index);

    void updateComponent (int propertyIndex, const juce::var& newValue) override;
    void updateComponent() override;
    void updateValue (const juce::var& newValue) override;

private:
    void applyDescription();

    /** A scripted local look goes to the tile and everything inside it, depth first; complex-data
        editors among them also draw with it. */
    void updateLookAndFeel();
};

/** Draws the component's pooled image (with its alpha) over its area, with its popup menu.
    Its mouse events reach no script callback. */
class ImageWrapper final : public ScriptCreatedComponentWrapper, public MouseCallbackComponent::Listener
{
public:
    ImageWrapper (ScriptContentComponent& content, int index);
    ~ImageWrapper() override;

    void updateComponent (int propertyIndex, const juce::var& newValue) override;
    void updateComponent() override;

    void mouseCallback (const juce::var&) override {}
    void fileDropCallback (const juce::var&) override {}

private:
    void updateImage();
    void updatePopupMenu();

    /** The script image's picture: empty when its file names none. */
    juce::Image currentImage() const;
};

/** A scripted viewport on screen, in the mode it had when the wrapper was made: a table driven by
    the component's table model, a list of its "items", or a plain viewport over a large empty
    area. The scroll position goes both ways: the script's requests scroll, and what the user
    scrolls is written back into "viewPositionX" and "viewPositionY". */
class ViewportWrapper final : public ScriptCreatedComponentWrapper, public juce::ScrollBar::Listener
{
public:
    enum Mode
    {
        List = 0,
        Table,
        Plain
    };

    class ColumnListBoxModel;

    ViewportWrapper (ScriptContentComponent& content, int index);
    ~ViewportWrapper() override;

    void updateComponent (int propertyIndex, const juce::var& newValue) override;
    void updateComponent() override;

    /** A number selects that row of a list or table; arrays (table cells) change nothing. */
    void updateValue (const juce::var& newValue) override;

    void scrollBarMoved (juce::ScrollBar* bar, double newRangeStart) override;

    int getMode() const noexcept { return mode; }

    /** The viewport whose scroll bars the wrapper follows (the list's or table's own). */
    juce::Viewport* getViewport() const { return viewport.getComponent(); }
    juce::ListBox* getListBox() const { return dynamic_cast<juce::ListBox*> (getComponent()); }
    juce::TableListBox* getTable() const { return dynamic_cast<juce::TableListBox*> (getComponent()); }
    ColumnListBoxModel* getListModel() const noexcept { return listModel.get(); }

    /** Scrolls proportionally (0 ... 1 each way). */
    void setViewPosition (double x, double y);
    void refreshTable (int rowIndex);
    void repaintColumn (int columnId);

private:
    void updateFont();
    void updateColours();
    void updateItems();
    void selectRowOfValue (const juce::var& value);

    int mode = Plain;
    ScriptTableListModel::Ptr tableModel;
    juce::Component::SafePointer<juce::Viewport> viewport;
    std::unique_ptr<ColumnListBoxModel> listModel;
    std::unique_ptr<juce::LookAndFeel> ownLookAndFeel;
    bool writesPosition = false;
};

class ViewportWrapper::ColumnListBoxModel : public juce::ListBoxModel, public juce::MouseListener
{
public:
    explicit ColumnListBoxModel (ViewportWrapper& owner) : wrapper (owner) {}

    int getNumRows() override { return items.size(); }
    void paintListBoxItem (int rowNumber, juce::Graphics& g, int width, int height, bool rowIsSelected) override;
    juce::Component* refreshComponentForRow (int rowNumber, bool isRowSelected, juce::Component* existing) override;
    void listBoxItemClicked (int row, const juce::MouseEvent&) override;
    void returnKeyPressed (int lastRowSelected) override;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;

    int getHoverRow() const noexcept { return hoverRow; }

    int lastHoverRow = -1, hoverRow = -1;
    juce::Justification justification{ juce::Justification::centredLeft };
    juce::Colour rowColour{ 0u }, selectedRowColour{ 0u }, selectionOutlineColour{ 0u }, textColour{ 0u };
    juce::Font font{ 14.0f };
    juce::StringArray items;

private:
    struct Repainter;

    void select (int row);
    void repaintRow (int row);

    ViewportWrapper& wrapper;
};

/** A script web view on screen: a web view of the component's data, whose page follows the
    interface scale factor. */
/** A script web view on screen: the page follows the interface's scale factor and the zoom of
    the viewport the interface sits in (the nearest one when it is built). */
class WebViewWrapper final : public ScriptCreatedComponentWrapper,
                             public GlobalSettingManager::ScaleFactorListener,
                             public ZoomableViewport::ZoomListener
{
public:
    WebViewWrapper (ScriptContentComponent& content, ScriptComponent* webView);
    ~WebViewWrapper() override;

    void updateComponent() override {}
    void scaleFactorChanged (float newScaleFactor) override;
    void zoomFactorChanged (float newZoomFactor) override;

    vezu::WebViewWrapper* getWebView() const;

private:
    juce::WeakReference<GlobalSettingManager> settings;
    juce::WeakReference<ZoomableViewport> viewport;
};

/** A script slider pack on screen: the pack editor on the component's data, with the
    component's range (for its own data only), colours and behaviour. */
class SliderPackWrapper final : public ScriptCreatedComponentWrapper, public SliderPackData::Listener
{
public:
    SliderPackWrapper (ScriptContentComponent& content, int index);
    ~SliderPackWrapper() override;

    void updateComponent (int propertyIndex, const juce::var& newValue) override;
    void updateComponent() override;

    /** The slider widths the script set, laid out again. */
    void updateValue (const juce::var& newValue) override;

    SliderPack* getSliderPack() const;

    // SliderPackData::Listener: the editor follows the data itself.
    void sliderPackChanged (SliderPackData*, int) override {}

private:
    void updateRange (SliderPackData* data);
    void updateColours();

    juce::WeakReference<SliderPackData> listenedPack;
};

/** A script table on screen: the curve editor on the component's table, with its snap values,
    mouse handling and colours, and the value popup while a point is dragged or a curve bent. */
class TableWrapper final : public ScriptCreatedComponentWrapper, public TableEditor::EditListener
{
public:
    TableWrapper (ScriptContentComponent& content, int index);
    ~TableWrapper() override;

    void updateComponent (int propertyIndex, const juce::var& newValue) override;
    void updateComponent() override {}

    juce::Point<int> getValuePopupPosition (juce::Rectangle<int> componentBounds) const override;
    juce::String getTextForValuePopup() override { return popupText; }

    /** The script's popup function's result for the point, called under the script lock; the
        editor's own text when there is no function, it fails, or the script is busy. */
    juce::String getTextForTablePopup (float x, float y);

    void pointDragStarted (juce::Point<int> position, float x, float y) override;
    void pointDragEnded() override;
    void pointDragged (juce::Point<int> position, float x, float y) override;
    void curveChanged (juce::Point<int> position, float curve) override;

    TableEditor* getEditor() const { return dynamic_cast<TableEditor*> (getComponent()); }

private:
    juce::String popupText;
    juce::Point<int> popupPoint;
};

/** A script audio waveform on screen: for a sampler the display of one of its sounds, else the
    buffer display on the component's audio file. */
class AudioWaveformWrapper final : public ScriptCreatedComponentWrapper
{
public:
    AudioWaveformWrapper (ScriptContentComponent& content, int index);
    ~AudioWaveformWrapper() override;

    void updateComponent (int propertyIndex, const juce::var& newValue) override;
    void updateComponent() override {}
    void updateComplexDataConnection() override;

    /** The buffer display; none in the sampler case. */
    MultiChannelAudioBufferDisplay* getDisplay() const;
    SamplerSoundWaveform* getSamplerDisplay() const;
    AudioDisplayComponent* getAudioDisplay() const;

    /** Follows the sampler's playback, shows the chosen sound and writes dragged ranges back. */
    class SamplerListener;

private:
    void updateColours();

    std::unique_ptr<SamplerListener> samplerListener;
    int lastSoundIndex = -1;
};

/** Stands for a component type no wrapper is registered for (the multipage dialog's comes
    from an upper layer and is absent while that layer is not installed): a component that only
    takes the place, visibility and nesting, so children of such a component still show. */
class PlaceholderWrapper final : public ScriptCreatedComponentWrapper
{
public:
    PlaceholderWrapper (ScriptContentComponent& content, int index);
    void updateComponent() override {}
};

} // namespace ScriptCreatedComponentWrappers
} // namespace vezu
