// The waterfall of a wavetable: every table of the sound a wavetable synth plays, drawn as a
// stack of lines each a step further into the depth and sheared into a pseudo-3D view, with the
// table being played marked. It polls the synth through a display-data function and never
// locks audio data.
#pragma once

#include "control/ControlledObject.h"
#include "modules/synths/WavetableSound.h"
#include "processors/core/Processor.h"
#include "runtime/updaters/PooledUIUpdater.h"
#include "ui/css/ShadowPainters.h"
#include "ui/floatingtiles/PanelWithProcessorConnection.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vezu
{

/** Message thread only. */
class WaterfallComponent : public juce::Component,
                           public PooledUIUpdater::SimpleTimer,
                           public ControlledObject,
                           public juce::FileDragAndDropTarget
{
public:
    enum ColourIds
    {
        bgColour = 0xff123532,
        activeLineColour = 0xff123533,
        lineColour = 0xff123534,
        frameColour = 0xff123535,
        textColour = 0xff123536
    };

    /** Opacity, glow and highlight settings, stored as JSON. */
    struct AlphaData
    {
        /** The alpha of table t while a is played, of n tables. */
        float getNeighbourAlpha (int t, int a, int n) const;

        /** Replaces the fields whose keys the object holds; anything else changes nothing. */
        void fromVar (const juce::var& v);
        juce::var toVar() const;

        float smoothLow = 0.0f, smoothHigh = 1.0f;
        float neighbourGlow = 0.0f;
        float fillGain = 0.0f;
        float fillGainCenter = 0.0f;
        float decay3D = 0.9f;
        float peakGain = 1.0f;
        float activeGlowRadius = 0.0f;
        juce::uint32 activeGlowColour = 0;
        juce::uint32 highlightColour = 0;
        bool prerenderBackground = true;
        int numHighlights = 0;
    };

    struct DisplayData
    {
        float tablePosition = 0.0f;
        WavetableSound::Ptr sound;
    };

    /** The top, centre and bottom line of a table's drawing area. */
    struct ReferenceLines
    {
        juce::Line<float> top, centre, bottom;
    };

    struct LookAndFeelMethods
    {
        /** The glow starts as one white shadow of radius 10; each rebuild gives it the alpha
            data's active glow colour and radius. */
        LookAndFeelMethods();
        virtual ~LookAndFeelMethods() = default;

        virtual void drawWavetableBackground (juce::Graphics& g, WaterfallComponent& wc, bool isEmpty);
        virtual void drawWavetablePath (juce::Graphics& g, WaterfallComponent& wc, const juce::Path& p, int tableIndex,
                                        bool isStereo, int currentTableIndex, int numTables);

        /** The glow of the active table: a blurred shadow of its stroked outline, drawn by the
            shadow painter every widget shares. */
        melatonin::DropShadow glow;
    };

    struct DefaultLookAndFeel : public juce::LookAndFeel_V3, public LookAndFeelMethods
    {
    };

    /** The "WavetableWaterfall" panel. */
    class Panel;

    WaterfallComponent (Processor* p, WavetableSound::Ptr sound);
    ~WaterfallComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override { rebuildPaths(); }
    void timerCallback() override;

    /** While enabled: the first file names a format the component reads. */
    bool isInterestedInFileDrag (const juce::StringArray& files) override;

    /** While enabled: the first file becomes the synth's audio file. */
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    void rebuildPaths();

    void setDisplacement (juce::Point<float> d);

    std::function<DisplayData()> displayDataFunction;

    AlphaData alphaData;
    juce::Point<float> displacement{ 4.0f, -8.0f };
    float isometricFactor = 0.5f;
    float gainGamma = 1.0f;
    juce::Point<float> lineThickness{ 2.0f, 1.0f };
    float margin = 5.0f;
    juce::Array<int> drawnOrder;
    int numDisplayTables = 16;
    float downsamplingFactor = 2.0f;

    const juce::Array<juce::Path>& getPaths() const noexcept { return paths; }
    const juce::Array<ReferenceLines>& getReferenceLines() const noexcept { return referenceLines; }
    int getCurrentTableIndex() const noexcept { return currentTableIndex; }
    WavetableSound* getSound() const noexcept { return sound.get(); }
    bool isStereo() const noexcept { return stereo; }

    // Per-paint flags the drawing interface reads.
    bool isRendering() const noexcept { return rendering; }
    bool isHighlighted() const noexcept { return highlight; }
    bool isGlowPass() const noexcept { return glowPass; }

    /** Which source tables display table i of D shows, of T, and by how much the second is
        blended in (no blend: k1 == k0 and a blend of 0). */
    struct SourceChoice
    {
        int k0 = 0, k1 = 0;
        float blend = 0.0f;
        bool blended = false;
    };

    static SourceChoice chooseSourceTables (int i, int numDisplay, int numTables, bool reversed);

private:
    LookAndFeelMethods& getDrawingMethods();
    void drawTable (juce::Graphics& g, LookAndFeelMethods& m, int t);

    juce::Image backgroundImage;
    bool rendering = false;
    juce::WeakReference<Processor> synth;
    bool highlight = false;
    WavetableSound::Ptr sound;
    int currentTableIndex = -1;
    bool stereo = false;
    bool glowPass = false;
    juce::AudioFormatManager formatManager;
    juce::Array<juce::Path> paths;
    juce::Array<ReferenceLines> referenceLines;
    DefaultLookAndFeel defaultLookAndFeel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaterfallComponent)
};

class WaterfallComponent::Panel : public PanelWithProcessorConnection
{
public:
    enum SpecialPanelIds
    {
        Displacement = PanelWithProcessorConnection::numSpecialPanelIds,
        LineThickness,
        IsometricFactor,
        AlphaDataId,
        NumDisplayTables,
        DownsamplingFactor,
        GainGamma,
        Margin,
        numSpecialPanelIds
    };

    explicit Panel (FloatingTile* parent);

    static juce::Identifier getPanelId() { return "WavetableWaterfall"; }
    juce::Identifier getIdentifierForBaseClass() const override { return getPanelId(); }
    juce::Identifier getAcceptedModuleType() const override { return "WavetableSynth"; }

    juce::var toDynamicObject() const override;
    void fromDynamicObject (const juce::var& object) override;
    juce::var getDefaultProperty (int index) const override;
    int getNumDefaultableProperties() const override { return numSpecialPanelIds; }
    juce::Identifier getDefaultablePropertyId (int index) const override;

    bool usesIndexList() const override { return true; }
    void listSelectableModules (juce::StringArray& ids) override;

    /** The note names of the synth's wavetable sounds ("C1" for note 60). */
    void listSelectableIndexes (juce::StringArray& names) override;

    juce::Component* buildContent (int index) override;

    WaterfallComponent* getWaterfall() const { return getContent<WaterfallComponent>(); }
};

} // namespace vezu
