// The look-and-feels that draw widgets through a script look-and-feel object: each override asks
// whether a function of its name is registered, describes the widget in a property object, runs
// the function and replays its drawing; otherwise the engine's default drawing runs.
//
// Laf asks the main controller for its current script look-and-feel, so one instance serves as
// the instance's main look-and-feel whether or not a script made one. LocalLaf draws one script
// component with a local object; CombinedLaf and CSSLaf add the style sheet behind it.
// Message thread only.
#pragma once

#include "control/ControlledObject.h"
#include "runtime/valuetree/ValueTreeListeners.h"
#include "scripting/api/content/ScriptingLookAndFeel.h"
#include "scripting/content/ScriptingContent.h"
#include "scripting/content/ScriptTableListModel.h"
#include "ui/complexdata/AhdsrGraph.h"
#include "ui/complexdata/AudioDisplayComponent.h"
#include "ui/complexdata/FilterDragOverlay.h"
#include "ui/complexdata/FlexAhdsrGraph.h"
#include "ui/complexdata/FilterGraph.h"
#include "ui/complexdata/RingBufferComponentBase.h"
#include "ui/complexdata/SliderPack.h"
#include "ui/complexdata/TableEditor.h"
#include "ui/complexdata/VezuAudioThumbnail.h"
#include "ui/complexdata/WaterfallComponent.h"
#include "ui/floatingtiles/MatrixPeakMeter.h"
#include "ui/css/StyleSheetCollection.h"
#include "ui/css/StyleSheetLookAndFeel.h"
#include "ui/keyboard/CustomKeyboardLookAndFeel.h"
#include "ui/look/GlobalVezuLookAndFeel.h"
#include "ui/look/NumberTag.h"
#include "ui/modal/MessageWithIcon.h"
#include "ui/presetbrowser/PresetBrowserLookAndFeelMethods.h"
#include "ui/widgets/MidiFileDragAndDropper.h"
#include "ui/widgets/SliderHoverPopup.h"

namespace vezu
{

class MainController;

namespace ScriptingObjects
{

class ScriptedLookAndFeel::Laf : public GlobalVezuLookAndFeel,
                                 public ScriptedLookAndFeel::LafBase,
                                 public PresetBrowserLookAndFeelMethods,
                                 public NumberTag::LookAndFeelMethods,
                                 public ControlledObject,
                                 public FilterGraph::LookAndFeelMethods,
                                 public FilterDragOverlay::LookAndFeelMethods,
                                 public RingBufferComponentBase::LookAndFeelMethods,
                                 public MessageWithIcon::LookAndFeelMethods,
                                 public MidiFileDragAndDropper::LookAndFeelMethods,
                                 public DiVivada::HoverPopupLookandFeel,
                                 public TableEditor::LookAndFeelMethods,
                                 public SliderPack::LookAndFeelMethods,
                                 public ScriptTableListModel::LookAndFeelMethods,
                                 public VezuAudioThumbnail::LookAndFeelMethods,
                                 public CustomKeyboardState::LookAndFeelBase,
                                 public AhdsrGraph::LookAndFeelMethods,
                                 public WaterfallComponent::LookAndFeelMethods,
                                 public MatrixPeakMeter::LookAndFeelMethods,
                                 public FlexAhdsrGraph::LookAndFeelMethods
{
public:
    explicit Laf (MainController* mc);

    /** "getAlertWindowMarkdownStyleData": the script may change the message style. */
    MarkdownStyleData getAlertWindowMarkdownStyleData() override;

    /** "drawAlertWindowIcon" paints the icon; a "type" of -1 asks for none. */
    juce::Image createIcon (int iconType) override;
    ~Laf() override;

    /** The main controller's current script look-and-feel, or null. */
    ScriptedLookAndFeel* get() override;

    /** Whether get() gives an object whose registry holds a callable under the name. */
    bool hasRegisteredFunction (const juce::Identifier& functionName);

    // Property writers of the overrides ----------------------------------------------------------

    /** The colour as an unsigned ARGB number when the widget has it set itself, else 0. */
    static void writeComponentColour (juce::DynamicObject& o, const juce::Identifier& key, const juce::Component* c,
                                      int colourId);

    /** "id" from the widget's component ID, else from its nearest floating tile's; false without. */
    static bool addIdProperty (juce::DynamicObject& o, const juce::Component* c);

    /** The content type of the nearest enclosing floating tile, empty without one. */
    static juce::String getParentTileType (const juce::Component* c);
    static bool addParentTypeProperty (juce::DynamicObject& o, const juce::Component* c);

    /** (value - start) / (end - start) limited to 0 … 1 and skewed; 0 for an empty range or NaN. */
    static double getNormalisedValue (const juce::Slider& s, double value);

    // Fonts -----------------------------------------------------------------------------------------

    juce::Font getAlertWindowFont() override { return getScriptFont(); }
    juce::Font getAlertWindowTitleFont() override { return getScriptFont(); }
    juce::Font getAlertWindowMessageFont() override { return getScriptFont(); }
    juce::Font getPopupMenuFont() override { return getScriptFont(); }
    juce::Font getComboBoxFont (juce::ComboBox&) override { return getScriptFont(); }
    juce::Font getTextButtonFont (juce::TextButton&, int) override { return getScriptFont(); }

    // Sliders, buttons, combo boxes, number tags ------------------------------------------------

    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& s) override;
    void drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle style, juce::Slider& s) override;
    void drawToggleButton (juce::Graphics& g, juce::ToggleButton& b, bool isHighlighted, bool isDown) override;
    void drawButtonBackground (juce::Graphics& g, juce::Button& b, const juce::Colour& backgroundColour, bool isOver,
                               bool isDown) override;
    void drawButtonText (juce::Graphics& g, juce::TextButton& b, bool isOver, bool isDown) override;
    void drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox& box) override;
    void positionComboBoxText (juce::ComboBox& box, juce::Label& label) override;
    void drawComboBoxTextWhenNothingSelected (juce::Graphics& g, juce::ComboBox& box, juce::Label& label) override;
    void drawNumberTag (juce::Graphics& g, juce::Component& tag, juce::Colour colour, juce::Rectangle<int> area,
                        int offset, int size, int number) override;

    // Popup menus and alert windows --------------------------------------------------------------

    void drawPopupMenuBackground (juce::Graphics& g, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    void drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area,
                                     const juce::String& sectionName) override;
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;
    void drawAlertBox (juce::Graphics& g, juce::AlertWindow& w, const juce::Rectangle<int>& textArea,
                       juce::TextLayout& layout) override;

    // Analyser and filter displays ------------------------------------------------------------------

    void drawOscilloscopeBackground (juce::Graphics& g, RingBufferComponentBase& rb,
                                     juce::Rectangle<float> area) override;
    void drawOscilloscopePath (juce::Graphics& g, RingBufferComponentBase& rb, const juce::Path& p) override;
    void drawAnalyserGrid (juce::Graphics& g, RingBufferComponentBase& rb, const juce::Path& grid) override;

    void drawFilterBackground (juce::Graphics& g, FilterGraph& graph) override;
    void drawFilterPath (juce::Graphics& g, FilterGraph& graph, const juce::Path& p) override;
    void drawFilterGridLines (juce::Graphics& g, FilterGraph& graph, const juce::Path& grid) override;
    void drawFilterDragHandle (juce::Graphics& g, FilterDragOverlay& o, int index, juce::Rectangle<float> handleBounds,
                               const FilterDragOverlay::DragData& d) override;

    // Slider modulation popups ------------------------------------------------------------------

    ModulatorDragData getModulatorDragData (juce::Component& slider, juce::StringArray sourceNames) override;
    void drawModulationDragBackground (juce::Graphics& g, juce::Component& slider, const ModulationDragInfo& d,
                                       juce::Rectangle<int> labelArea) override;
    void drawModulationDragger (juce::Graphics& g, juce::Component& slider, const ModulationDragInfo& d) override;

    // Preset browser -----------------------------------------------------------------------------

    juce::Path createPresetBrowserIcons (const juce::String& id) override;
    void drawPresetBrowserBackground (juce::Graphics& g, juce::Component& browser) override;
    void drawPresetBrowserColumnBackground (juce::Graphics& g, juce::Component& column, int columnIndex,
                                            juce::Rectangle<int> listArea, const juce::String& emptyText) override;
    void drawPresetBrowserListItem (juce::Graphics& g, juce::Component& column, int columnIndex, int rowIndex,
                                    const juce::String& itemText, juce::Rectangle<int> position, bool selected,
                                    bool editFlag, bool hover) override;
    void drawPresetBrowserSearchBar (juce::Graphics& g, juce::Component& searchLabel,
                                     juce::Rectangle<int> area) override;

    /** Drawn without a widget: all dialogs, and all tags, share one graphics each. */
    void drawPresetBrowserDialog (juce::Graphics& g, juce::Component& dialog, juce::Rectangle<int> area,
                                  juce::Rectangle<int> labelArea, const juce::String& title,
                                  const juce::String& text) override;
    void drawPresetBrowserTag (juce::Graphics& g, juce::Component& tag, bool hover, bool blinking, bool value,
                               bool selected, const juce::String& name, juce::Rectangle<int> area) override;

    // Table editor, slider pack and script table rows ---------------------------------------

    /** Without a function the editor's default background (nothing else draws one). */
    void drawTableBackground (juce::Graphics& g, TableEditor& te, juce::Rectangle<float> area,
                              double rulerPosition) override;
    void drawTablePath (juce::Graphics& g, TableEditor& te, juce::Path& p, juce::Rectangle<float> area,
                        float lineThickness) override;
    void drawTablePoint (juce::Graphics& g, TableEditor& te, juce::Rectangle<float> tablePoint, bool isEdge,
                         bool isHover, bool isDragged) override;
    void drawTableRuler (juce::Graphics& g, TableEditor& te, juce::Rectangle<float> area, float lineThickness,
                         double rulerPosition) override;

    void drawSliderPackBackground (juce::Graphics& g, SliderPack& pack) override;

    /** Without a function: white over the bar, as opaque as the intensity (0 … 1). */
    void drawSliderPackFlashOverlay (juce::Graphics& g, SliderPack& pack, int sliderIndex,
                                     juce::Rectangle<int> sliderBounds, float intensity) override;
    void drawSliderPackRightClickLine (juce::Graphics& g, SliderPack& pack, juce::Line<float> line) override;
    void drawSliderPackTextPopup (juce::Graphics& g, SliderPack& pack, const juce::String& text) override;

    /** No widget: every table drawn through this look shares the function's graphics. */
    void drawTableRowBackground (juce::Graphics& g, const ScriptTableListModel::LookAndFeelData& d, int rowNumber,
                                 int width, int height, bool rowIsSelected, bool rowIsHovered) override;

    /** The column counted from 0; no widget, as for the rows. */
    void drawTableCell (juce::Graphics& g, const ScriptTableListModel::LookAndFeelData& d, const juce::String& text,
                        int rowNumber, int columnIndex, int width, int height, bool rowIsSelected, bool cellIsSelected,
                        bool cellIsHovered) override;

    // Thumbnails, keyboard and envelope displays ------------------------------------------------

    void drawThumbnailBackground (juce::Graphics& g, VezuAudioThumbnail& th, bool areaIsEnabled,
                                  juce::Rectangle<int> area) override;
    void drawThumbnailPath (juce::Graphics& g, VezuAudioThumbnail& th, bool areaIsEnabled,
                            const juce::Path& path) override;
    void drawThumbnailText (juce::Graphics& g, VezuAudioThumbnail& th, const juce::String& text,
                            juce::Rectangle<float> area) override;
    void drawThumbnailRange (juce::Graphics& g, VezuAudioThumbnail& th, juce::Rectangle<float> area, int areaIndex,
                             juce::Colour areaColour, bool areaEnabled) override;
    void drawThumbnailRuler (juce::Graphics& g, VezuAudioThumbnail& th, int xPosition) override;

    /** The value function "getThumbnailRenderOptions": the returned object's keys replace the
        matching fields; a factor or gain that is not a normal finite number becomes 0. */
    VezuAudioThumbnail::RenderOptions
    getThumbnailRenderOptions (VezuAudioThumbnail& th, const VezuAudioThumbnail::RenderOptions& current) override;

    void drawKeyboardBackground (juce::Graphics& g, juce::Component* c, int width, int height) override;
    void drawWhiteNote (CustomKeyboardState* state, juce::Component* c, int midiNoteNumber, juce::Graphics& g, int x,
                        int y, int w, int h, bool isDown, bool isOver, juce::Colour lineColour,
                        juce::Colour textColour) override;
    void drawBlackNote (CustomKeyboardState* state, juce::Component* c, int midiNoteNumber, juce::Graphics& g, int x,
                        int y, int w, int h, bool isDown, bool isOver, juce::Colour lineColour,
                        juce::Colour textColour) override;

    /** Without a function: filled with the display's colour 12. */
    void drawAhdsrBackground (juce::Graphics& g, AhdsrGraph& graph) override;
    void drawAhdsrPath (juce::Graphics& g, AhdsrGraph& graph, const juce::Path& p, bool isActive) override;
    void drawAhdsrBall (juce::Graphics& g, AhdsrGraph& graph, juce::Point<float> p) override;

    /** "processorId" names the module of the panel above the display, when there is one. */
    void drawWavetableBackground (juce::Graphics& g, WaterfallComponent& wc, bool isEmpty) override;
    void drawWavetablePath (juce::Graphics& g, WaterfallComponent& wc, const juce::Path& p, int tableIndex,
                            bool isStereo, int currentTableIndex, int numTables) override;

    /** "maxPeaks" is empty while the panel shows no maxima. */
    void drawMatrixPeakMeter (juce::Graphics& g, const float* peakValues, const float* maxPeaks, int numChannels,
                              bool isVertical, float segmentSize, float paddingSize, juce::Component* c) override;

    void drawFlexAhdsrBackground (juce::Graphics& g, FlexAhdsrGraph& graph) override;
    void drawFlexAhdsrSegment (juce::Graphics& g, FlexAhdsrGraph& graph, int segmentIndex, const juce::Path& path,
                               bool isHover, bool isActive) override;
    void drawFlexAhdsrPosition (juce::Graphics& g, FlexAhdsrGraph& graph, int segmentIndex,
                                juce::Point<float> point) override;

    /** "pathArea" is the graph less 10 pixels on each side (never negative). */
    void drawFlexAhdsrFullPath (juce::Graphics& g, FlexAhdsrGraph& graph) override;
    void drawFlexAhdsrCurvePoint (juce::Graphics& g, FlexAhdsrGraph& graph, int segmentIndex, juce::Point<float> point,
                                  bool isHover, bool isDown) override;
    void drawFlexAhdsrText (juce::Graphics& g, FlexAhdsrGraph& graph, const juce::String& text) override;

    /** Without a function a script table's header keeps the table's own look. */
    void drawTableHeaderBackground (juce::Graphics& g, juce::TableHeaderComponent& header) override;

    /** "columnIndex" is the column id: the first column is 1. */
    void drawTableHeaderColumn (juce::Graphics& g, juce::TableHeaderComponent& header, const juce::String& columnName,
                                int columnId, int width, int height, bool isMouseOver, bool isMouseDown,
                                int columnFlags) override;

    /** "handle" is the thumb's rectangle. */
    void drawScrollbar (juce::Graphics& g, juce::ScrollBar& bar, int x, int y, int width, int height, bool isVertical,
                        int thumbStartPosition, int thumbSize, bool isMouseOver, bool isMouseDown) override;

    /** "drawMidiDropper" with "area", "hover", "active" (a sequence is there), "externalDrag",
        "bgColour", "itemColour" (the outline), "textColour" and "text". */
    void drawMidiDropper (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& text,
                          MidiFileDragAndDropper& d) override;

protected:
    /** The paint-call protocol: false when nothing registered or the call did not take place. */
    bool paint (juce::Graphics& g, const juce::Identifier& functionName, juce::DynamicObject::Ptr properties,
                juce::Component* component);

private:
    juce::Font getScriptFont();

    /** The header look of script tables, made when first needed. */
    juce::LookAndFeel& getScriptTableLook();
    std::unique_ptr<juce::LookAndFeel> scriptTableLook;

    /** The style-sheet look standing behind this one, when it has the methods: what draws an
        operation without a function. None while the function is registered: a call of it that
        failed falls back to the default drawing. */
    template <class Methods> Methods* sheetFallback (const juce::Identifier& functionName)
    {
        if (hasRegisteredFunction (functionName))
            return nullptr;

        auto* fallback = getFallbackLaf();
        return fallback != nullptr && fallback != static_cast<juce::LookAndFeel*> (this)
                   ? dynamic_cast<Methods*> (fallback)
                   : nullptr;
    }

    JUCE_DECLARE_WEAK_REFERENCEABLE (Laf)
};

/** The look-and-feel of one script component with a local script object. */
class ScriptedLookAndFeel::LocalLaf : public ScriptedLookAndFeel::Laf
{
public:
    LocalLaf (MainController* mc, ScriptedLookAndFeel* object);

    ScriptedLookAndFeel* get() override { return weakObject.get(); }

private:
    juce::WeakReference<ScriptedLookAndFeel> weakObject;
};

/** The style-sheet side of a local script object, for one widget under a CSS root: the
    object's sheet is attached to the widget at the root, the widget is tagged with the id and
    classes of its script component, and the component's colours, its style-sheet properties
    and the object's properties reach the sheet as variables. Besides JUCE's widgets it draws
    the engine's own families (preset browser, table editor, thumbnail, slider pack, keyboard,
    filter display, the edges of sample areas) from their rules. Without a root, or without a
    rule for an element, that element draws the base look. */
class ScriptedLookAndFeel::CSSLaf : public simple_css::StyleSheetLookAndFeel,
                                    public SliderPack::LookAndFeelMethods,
                                    public TableEditor::LookAndFeelMethods,
                                    public VezuAudioThumbnail::LookAndFeelMethods,
                                    public CustomKeyboardState::LookAndFeelBase,
                                    public PresetBrowserLookAndFeelMethods,
                                    public FilterGraph::LookAndFeelMethods,
                                    public FilterDragOverlay::LookAndFeelMethods,
                                    public AudioDisplayComponent::EdgeLookAndFeelMethods,
                                    public ScriptedLookAndFeel::LafBase
{
public:
    /** No root: the base look wherever no script function is registered. */
    explicit CSSLaf (ScriptedLookAndFeel* object);

    CSSLaf (ScriptedLookAndFeel* object, simple_css::CSSRootComponent& root, juce::Component& widget,
            const juce::ValueTree& componentProperties, const juce::ValueTree& styleSheetProperties);
    ~CSSLaf() override;

    ScriptedLookAndFeel* get() override { return weakObject.get(); }
    juce::LookAndFeel* getFallbackLaf() override { return this; }

    /** The box the "label" rule gives the text; empty without that rule. */
    juce::Rectangle<float> getValuePopupSize (juce::Component& widget, const juce::String& text) override;

    /** The popup as the widget's "label" element, the text centred in it. */
    bool drawValuePopup (juce::Graphics& g, juce::Component& popup, const juce::String& text) override;

    /** For the combined look, whose button text tries the sheet before the script. */
    using simple_css::StyleSheetLookAndFeel::drawButtonTextFromSheet;

    /** The variables the sheet reads, as set so far (colours as "#AARRGGBB"). */
    const juce::NamedValueSet& getVariables() const noexcept { return variables; }

    /** The text in the "label" element, sized to the text (autoSize) or filling the popup;
        false without that rule. */
    bool drawLabel (juce::Graphics& g, juce::Component& popup, juce::Component& widget, const juce::String& text,
                    bool autoSize);
    using simple_css::StyleSheetLookAndFeel::drawLabel;

    /** The size of the text in the "label" element; empty without that rule. */
    juce::Rectangle<float> getLabelSize (juce::Component& widget, const juce::String& text);

    /** The ".playhead" element over the area, its variable "playhead" the position; false
        without that rule. */
    bool drawPlayhead (juce::Graphics& g, juce::Component& widget, double position, juce::Rectangle<float> area);

    // Preset browser ---------------------------------------------------------------------------

    void drawPresetBrowserBackground (juce::Graphics& g, juce::Component& browser) override;
    void drawPresetBrowserColumnBackground (juce::Graphics& g, juce::Component& column, int columnIndex,
                                            juce::Rectangle<int> listArea, const juce::String& emptyText) override;
    juce::Font getTagFont (juce::Component& tag) override;
    void drawPresetBrowserTag (juce::Graphics& g, juce::Component& tag, bool hover, bool blinking, bool value,
                               bool selected, const juce::String& name, juce::Rectangle<int> area) override;
    void drawPresetBrowserDialog (juce::Graphics& g, juce::Component& dialog, juce::Rectangle<int> area,
                                  juce::Rectangle<int> labelArea, const juce::String& title,
                                  const juce::String& text) override;
    void drawPresetBrowserListItem (juce::Graphics& g, juce::Component& column, int columnIndex, int rowIndex,
                                    const juce::String& itemText, juce::Rectangle<int> position, bool selected,
                                    bool editFlag, bool hover) override;
    void drawPresetBrowserSearchBar (juce::Graphics& g, juce::Component& searchLabel,
                                     juce::Rectangle<int> area) override;

    // Table editor -----------------------------------------------------------------------------

    void drawTablePath (juce::Graphics& g, TableEditor& te, juce::Path& p, juce::Rectangle<float> area,
                        float lineThickness) override;
    void drawTablePoint (juce::Graphics& g, TableEditor& te, juce::Rectangle<float> tablePoint, bool isEdge,
                         bool isHover, bool isDragged) override;
    void drawTableRuler (juce::Graphics& g, TableEditor& te, juce::Rectangle<float> area, float lineThickness,
                         double rulerPosition) override;
    void drawTableValueLabel (juce::Graphics& g, TableEditor& te, juce::Font f, const juce::String& text,
                              juce::Rectangle<int> textBox) override;

    // Slider pack ------------------------------------------------------------------------------

    void drawSliderPackBackground (juce::Graphics& g, SliderPack& pack) override;
    void drawSliderPackFlashOverlay (juce::Graphics& g, SliderPack& pack, int sliderIndex,
                                     juce::Rectangle<int> sliderBounds, float intensity) override;
    void drawSliderPackRightClickLine (juce::Graphics& g, SliderPack& pack, juce::Line<float> line) override;
    void drawSliderPackTextPopup (juce::Graphics& g, SliderPack& pack, const juce::String& text) override;

    // Thumbnail and sample-area edges --------------------------------------------------------

    void drawThumbnailBackground (juce::Graphics& g, VezuAudioThumbnail& th, bool areaIsEnabled,
                                  juce::Rectangle<int> area) override;
    void drawThumbnailPath (juce::Graphics& g, VezuAudioThumbnail& th, bool areaIsEnabled,
                            const juce::Path& path) override;
    void drawThumbnailText (juce::Graphics& g, VezuAudioThumbnail& th, const juce::String& text,
                            juce::Rectangle<float> area) override;
    void drawThumbnailRange (juce::Graphics& g, VezuAudioThumbnail& th, juce::Rectangle<float> area, int areaIndex,
                             juce::Colour areaColour, bool areaEnabled) override;
    void drawThumbnailRuler (juce::Graphics& g, VezuAudioThumbnail& th, int xPosition) override;

    void drawAreaEdge (juce::Graphics& g, juce::ResizableEdgeComponent& edge, bool isLeftEdge, bool isMouseOver,
                       bool isDragging) override;

    // Keyboard -----------------------------------------------------------------------------------

    void drawKeyboardBackground (juce::Graphics& g, juce::Component* c, int width, int height) override;
    void drawWhiteNote (CustomKeyboardState* state, juce::Component* c, int midiNoteNumber, juce::Graphics& g, int x,
                        int y, int w, int h, bool isDown, bool isOver, juce::Colour lineColour,
                        juce::Colour textColour) override;
    void drawBlackNote (CustomKeyboardState* state, juce::Component* c, int midiNoteNumber, juce::Graphics& g, int x,
                        int y, int w, int h, bool isDown, bool isOver, juce::Colour lineColour,
                        juce::Colour textColour) override;

    // Filter display -----------------------------------------------------------------------------

    void drawFilterBackground (juce::Graphics& g, FilterGraph& graph) override;
    void drawFilterPath (juce::Graphics& g, FilterGraph& graph, const juce::Path& p) override;
    void drawFilterGridLines (juce::Graphics& g, FilterGraph& graph, const juce::Path& grid) override;
    void drawFilterDragHandle (juce::Graphics& g, FilterDragOverlay& o, int index, juce::Rectangle<float> handleBounds,
                               const FilterDragOverlay::DragData& d) override;

private:
    /** The component's own sheet for an empty selector, else the widget's sheet of the
        selector with this widget's variables; null while the widget or its root is gone. */
    simple_css::StyleSheet::Ptr sheetFor (juce::Component& c, const simple_css::Selector& selector = {});

    /** The renderer sequence: records the state, paints the box and, when given, the text. */
    void paintBox (juce::Graphics& g, juce::Component& c, const simple_css::StyleSheet::Ptr& sheet, int state,
                   juce::Rectangle<float> area, const juce::String& text = {});

    simple_css::StyleSheet::Ptr getLabelSheet();
    void setClasses (const juce::String& classText);
    void setVariable (const juce::Identifier& name, const juce::String& value);
    void styleChanged (const juce::Identifier& id, const juce::var& value);
    void colourChanged (const juce::Identifier& id, const juce::var& value);
    bool isLive() const;

    juce::WeakReference<ScriptedLookAndFeel> weakObject;
    juce::Component::SafePointer<juce::Component> widget;
    juce::ValueTree componentProperties, styleSheetProperties;

    // The widget's own parse of the object's sheet: the root keeps these rules for the widget,
    // so variables set on them survive every rebuild of its merged sheet.
    simple_css::StyleSheet::Collection rules;
    juce::NamedValueSet variables;

    valuetree::PropertyListener colourListener, additionalListener, styleListener;
};

/** Script functions first; operations without a function go to the style sheet. Operations
    no script function draws (labels, text editors, progress bars, the scrollbar's buttons and
    thumb size, the popup font, tag fonts, table value labels) are the sheet's alone; text
    buttons take their text from the sheet when it has a rule for them. */
class ScriptedLookAndFeel::CombinedLaf : public ScriptedLookAndFeel::LocalLaf
{
public:
    CombinedLaf (MainController* mc, ScriptedLookAndFeel* object);
    CombinedLaf (MainController* mc, ScriptedLookAndFeel* object, simple_css::CSSRootComponent& root,
                 juce::Component& widget, const juce::ValueTree& componentProperties,
                 const juce::ValueTree& styleSheetProperties);

    juce::LookAndFeel* getFallbackLaf() override { return &css; }

    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& s) override;
    void drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle style, juce::Slider& s) override;
    void drawToggleButton (juce::Graphics& g, juce::ToggleButton& b, bool isHighlighted, bool isDown) override;
    void drawButtonText (juce::Graphics& g, juce::TextButton& b, bool isOver, bool isDown) override;
    void drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox& box) override;
    void positionComboBoxText (juce::ComboBox& box, juce::Label& label) override;

    void drawScrollbar (juce::Graphics& g, juce::ScrollBar& bar, int x, int y, int width, int height, bool isVertical,
                        int thumbStartPosition, int thumbSize, bool isMouseOver, bool isMouseDown) override;
    bool areScrollbarButtonsVisible() override;
    juce::ImageEffectFilter* getScrollbarEffect() override;
    int getMinimumScrollbarThumbSize (juce::ScrollBar& bar) override;

    void drawTableHeaderBackground (juce::Graphics& g, juce::TableHeaderComponent& header) override;
    void drawTableHeaderColumn (juce::Graphics& g, juce::TableHeaderComponent& header, const juce::String& columnName,
                                int columnId, int width, int height, bool isMouseOver, bool isMouseDown,
                                int columnFlags) override;

    void drawSliderPackFlashOverlay (juce::Graphics& g, SliderPack& pack, int sliderIndex,
                                     juce::Rectangle<int> sliderBounds, float intensity) override;
    void drawTableValueLabel (juce::Graphics& g, TableEditor& te, juce::Font f, const juce::String& text,
                              juce::Rectangle<int> textBox) override;
    juce::Font getTagFont (juce::Component& tag) override;

    void drawLabel (juce::Graphics& g, juce::Label& label) override;
    juce::Font getLabelFont (juce::Label& label) override;
    void fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& editor) override;
    void drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor) override;
    void drawProgressBar (juce::Graphics& g, juce::ProgressBar& bar, int width, int height, double progress,
                          const juce::String& textToShow) override;
    bool isProgressBarOpaque (juce::ProgressBar& bar) override;

    // The framework draws menus only through these: a registered menu function still draws its
    // part, the sheet the rest. Left to the sheet alone, a combined look would never run the
    // script's menu functions, although they are its to answer.
    void drawPopupMenuBackgroundWithOptions (juce::Graphics& g, int width, int height,
                                             const juce::PopupMenu::Options& options) override;
    void drawPopupMenuItemWithOptions (juce::Graphics& g, const juce::Rectangle<int>& area, bool isHighlighted,
                                       const juce::PopupMenu::Item& item,
                                       const juce::PopupMenu::Options& options) override;
    void drawPopupMenuSectionHeaderWithOptions (juce::Graphics& g, const juce::Rectangle<int>& area,
                                                const juce::String& sectionName,
                                                const juce::PopupMenu::Options& options) override;
    void getIdealPopupMenuItemSizeWithOptions (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                               int& idealWidth, int& idealHeight,
                                               const juce::PopupMenu::Options& options) override;
    juce::Font getPopupMenuFont() override;

private:
    CSSLaf css;
};

} // namespace ScriptingObjects

/** The look-and-feel a script component's wrapper gives its widget: none without a local script
    object, else LocalLaf, CSSLaf or CombinedLaf by what the object holds. The style-sheet ones
    draw from the CSS root above the widget (the base look without one). The component's own
    description names it so; the graphics' summary calls it createLafForComponent. */
std::unique_ptr<juce::LookAndFeel> createLocalLookAndFeel (MainController* mc,
                                                           ScriptingApi::Content::ScriptComponent& sc,
                                                           juce::Component& widget, simple_css::CSSRootComponent* root);

/** The same without a component: the style-sheet ones draw the base look. */
std::unique_ptr<juce::LookAndFeel> createLocalLookAndFeel (MainController* mc, const juce::var& scriptObject);

} // namespace vezu
