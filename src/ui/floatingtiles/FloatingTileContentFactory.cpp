// The panel factory: its registrations and the icons of the menu indexes.

#include "modules/sampler/ModulatorSampler.h"
#include "ui/complexdata/WaterfallComponent.h"
#include "ui/complexdata/WaveformComponent.h"
#include "ui/floatingtiles/AboutPagePanel.h"
#include "ui/floatingtiles/AudioAnalyserPanel.h"
#include "ui/floatingtiles/ComplexDataEditorPanel.h"
#include "ui/floatingtiles/CustomSettingsWindow.h"
#include "ui/floatingtiles/DraggableFilterPanel.h"
#include "ui/floatingtiles/ExpansionEditBar.h"
#include "ui/floatingtiles/FallbackPanels.h"
#include "ui/floatingtiles/FloatingTileButtons.h"
#include "ui/floatingtiles/FilterGraphPanel.h"
#include "ui/floatingtiles/FloatingTabComponent.h"
#include "ui/floatingtiles/FrontendMacroPanel.h"
#include "ui/floatingtiles/GlobalConnectorPanel.h"
#include "ui/floatingtiles/InterfaceContentPanel.h"
#include "ui/floatingtiles/MarkdownPreviewPanel.h"
#include "ui/floatingtiles/MatrixPeakMeter.h"
#include "ui/floatingtiles/MidiKeyboardPanel.h"
#include "ui/floatingtiles/MidiLearnPanel.h"
#include "ui/floatingtiles/MidiListPanels.h"
#include "ui/floatingtiles/MidiOverlayPanel.h"
#include "ui/floatingtiles/MPEPanel.h"
#include "ui/floatingtiles/ModulationMatrixPanels.h"
#include "ui/floatingtiles/PresetBrowserPanel.h"
#include "ui/floatingtiles/RLottieDevPanel.h"
#include "ui/floatingtiles/SampleMapBrowser.h"
#include "ui/floatingtiles/SimplePanels.h"
#include "ui/floatingtiles/StatusPanels.h"
#include "runtime/gui/PathFactory.h"
#include "runtime/gui/SanitizedNames.h"
#include "ui/markdown/MarkdownLink.h"
#include "ui/pools/ExternalFileTable.h"

namespace vezu
{

// The lists run in parallel: the position of an id in ids also addresses its menu index and its
// creator, so an entry must be added to all of them together. The first registration has an extra
// role, since createFromId falls back to slot 0.
void FloatingTileContent::Factory::registerCreator (const juce::Identifier& id, int menuIndex, Creator creator)
{
    ids.add (id);
    menuIndexes.add (menuIndex);
    creators.push_back (std::move (creator));
}

// The creator is stored and runs after this call has returned, so the lambda captures the id and
// the flag by value. The id is passed on to the panel, which lets one class stand in for several
// ids.
void FloatingTileContent::Factory::registerStandIn (const juce::Identifier& id, int menuIndex, bool showsTitleBar)
{
    registerCreator (id, menuIndex,
                     [id, showsTitleBar] (FloatingTile* t)
                     { return std::make_unique<StandInPanel> (t, id, showsTitleBar); });
}

// Order matters on an empty factory: SpacerPanel comes first, and the first creator is the one
// that answers for unknown ids.
void FloatingTileContent::Factory::registerLayoutPanelTypes()
{
    registerType<SpacerPanel> (2);
    registerType<VisibilityToggleBar> (3);
    registerType<HorizontalTile> (5);
    registerType<VerticalTile> (6);
    registerType<FloatingTabComponent> (7);
}

void FloatingTileContent::Factory::registerFrontendPanelTypes()
{
    // These panels share one creation function that is told the id, so they are registered by id
    // and not by type.
    const auto registerModulePanel = [this] (const juce::Identifier& id, int menuIndex) {
        registerCreator (id, menuIndex,
                         [id] (FloatingTile* t) { return ComplexDataPanels::createModulePanel (id, t); });
    };

    // When this set is registered on its own, EmptyComponent comes first, so an unknown id then
    // gives an empty panel and not a spacer.
    registerType<EmptyComponent> (1);
    registerType<PresetBrowserPanel> (15);
    registerType<AboutPagePanel> (66);
    registerType<MidiKeyboardPanel> (12);
    registerType<PerformanceLabelPanel> (57);
    registerType<MidiOverlayPanel> (13);
    registerType<ActivityLedPanel> (58);
    registerType<CustomSettingsWindowPanel> (62);
    registerType<MidiSourcePanel> (64);
    registerType<MidiChannelPanel> (65);
    registerType<TooltipPanel> (63);
    registerType<MidiLearnPanel> (11);
    registerType<FrontendMacroPanel> (14);
    registerModulePanel ("Plotter", 30);
    registerType<AudioAnalyserComponent::Panel> (31);
    registerType<WaveformComponent::Panel> (68);
    registerType<FilterGraph::Panel> (74);
    registerType<FilterDragOverlay::Panel> (75);
    registerType<WaterfallComponent::Panel> (76);
    registerType<MPEPanel> (77);
    registerType<ModulationMatrixPanel> (78);
    registerType<ModulationMatrixControlPanel> (79);
    registerModulePanel ("AHDSRGraph", 69);
    registerModulePanel ("FlexAHDSRGraph", 70);
    registerType<MarkdownPreviewPanel> (73);
    registerType<MatrixPeakMeter> (59);
}

// The layout types go first to keep SpacerPanel in the fallback slot. The frontend set is taken
// over whole, so a type listed there needs no second entry here.
void FloatingTileContent::Factory::registerAllPanelTypes()
{
    registerLayoutPanelTypes();

    registerType<Note> (8);
    registerType<RLottieFloatingTile> (34);
    registerType<ExpansionEditBar> (48);
    registerType<ImagePoolTable> (52);
    registerType<MidiFilePoolTable> (56);
    registerType<AudioFilePoolTable> (53);
    registerType<SampleMapPoolTable> (55);

    registerFrontendPanelTypes();

    registerType<InterfaceContentPanel> (27);
    registerType<SampleMapBrowser> (67);
    registerType<GlobalConnectorPanel<ModulatorSampler>> (16);
    registerType<TableEditorPanel> (28);
    registerType<SliderPackPanel> (29);
}

// An unknown id is not an error here: the caller gets the panel of the first registered creator,
// so a layout naming an unregistered type can still be built.
std::unique_ptr<FloatingTileContent> FloatingTileContent::Factory::createFromId (const juce::Identifier& id,
                                                                                 FloatingTile* tile) const
{
    // With no creators even slot 0 does not exist, so the fallback below would read past the end.
    if (creators.empty())
        return std::make_unique<SpacerPanel> (tile);

    // An id at position 4 runs creators[4]. An unknown id gives -1, which jmax raises to 0.
    const auto index = ids.indexOf (id);
    return creators[(size_t) juce::jmax (0, index)](tile);
}

// Unlike createFromId this does not fall back to the first entry: an unknown id gives 0, which has
// no icon in getPath and which juce::PopupMenu reserves for "nothing chosen".
int FloatingTileContent::Factory::getMenuIndexForId (const juce::Identifier& id) const
{
    const auto index = ids.indexOf (id);
    return index >= 0 ? menuIndexes[index] : 0;
}

int FloatingTileContent::Factory::getIndex (const FloatingTile* tile) const
{
    const auto* panel = tile != nullptr ? tile->getCurrentFloatingPanel() : nullptr;

    // A null tile and a tile without a panel both count as 1, the menu index EmptyComponent is
    // registered with.
    if (panel == nullptr)
        return 1;

    return getMenuIndexForId (panel->getIdentifierForBaseClass());
}

// Icons ---------------------------------------------------------------------------------------

namespace
{
// The icon helpers place their shapes in a square of about 10 by 10 units with y growing
// downwards, so parts can be combined without moving or scaling them first.
juce::Path box (float x, float y, float w, float h)
{
    juce::Path p;
    p.addRectangle (x, y, w, h);
    return p;
}

juce::Path tiles (bool stacked)
{
    return PathFactory::bars (3, 3.5f, 2.5f, 10.0f, stacked);
}

juce::Path tabs()
{
    return PathFactory::rectangles (
        { { 0.0f, 0.0f, 3.0f, 2.0f }, { 3.5f, 0.0f, 3.0f, 2.0f }, { 0.0f, 2.5f, 10.0f, 7.5f } });
}

// Rows are 2.5 units apart, the even ones 10 wide and the odd ones 7. Four rows end at 7.5 + 1.2 =
// 8.7; a fifth would start at 10 and leave the square.
juce::Path lines (int n)
{
    juce::Path p;
    for (int i = 0; i < n; ++i)
        p.addRectangle (0.0f, (float) i * 2.5f, (i % 2 == 0) ? 10.0f : 7.0f, 1.2f);
    return p;
}

// Heights are measured up from a baseline at y = 10, so a bar of height 3 spans y 7 to 10. With a
// step of 2.7, four bars end at 3 * 2.7 + 2 = 10.1, which fills the width.
juce::Path bars (std::initializer_list<float> heights)
{
    juce::Path p;
    float x = 0.0f;
    for (auto h : heights)
    {
        p.addRectangle (x, 10.0f - h, 2.0f, h);
        x += 2.7f;
    }
    return p;
}

// Twenty steps of 0.5 cover x from 0 to 10, and the amplitude of 4 around 5 keeps y between 1 and
// 9. The result is an open line, so callers stroke it; filling it would paint the areas between
// the curve and its closing edge.
juce::Path wave()
{
    juce::Path p;
    p.startNewSubPath (0.0f, 5.0f);
    for (int i = 1; i <= 20; ++i)
        p.lineTo ((float) i * 0.5f, 5.0f - 4.0f * std::sin ((float) i * 0.5f * 1.2f));
    return p;
}

juce::Path stroked (const juce::Path& p, float thickness)
{
    return PathFactory::stroked (p, thickness);
}

// Converts a centre and radius to the corner and size addEllipse expects: dot (5, 5, 4) is an
// ellipse at 1, 1 that is 8 wide and 8 high.
juce::Path dot (float x, float y, float r)
{
    juce::Path p;
    p.addEllipse (x - r, y - r, 2.0f * r, 2.0f * r);
    return p;
}

juce::Path combined (std::initializer_list<juce::Path> parts)
{
    juce::Path p;
    for (const auto& part : parts)
        p.addPath (part);
    return p;
}
} // namespace

// The key must already have the form getSanitizedLinkName produces, because getPathForLink
// sanitises only the link it is asked for and compares it with the keys as stored.
void FloatingTileContent::Factory::addLinkIcon (const juce::String& key, int menuIndex)
{
    linkKeys.add (key);
    linkMenuIndexes.add (menuIndex);
}

juce::Path FloatingTileContent::Factory::getPathForLink (const juce::String& link) const
{
    const auto index = linkKeys.indexOf (MarkdownLinkHelpers::getSanitizedLinkName (link));
    return index >= 0 ? getPath (linkMenuIndexes[index]) : juce::Path();
}

// An index without a case gives an empty path, which createIcon turns into no icon at all.
// Registered panels can be among them: 12 and 13 have no case here.
juce::Path FloatingTileContent::Factory::getPath (int menuIndex)
{
    switch (menuIndex)
    {
    case 2: // spacer: two brackets around a gap
        return combined (
            { box (0.0f, 0.0f, 1.5f, 10.0f), box (8.5f, 0.0f, 1.5f, 10.0f), box (3.0f, 4.5f, 4.0f, 1.0f) });
    case 3: // visibility toggles
        return combined ({ dot (2.0f, 5.0f, 1.5f), dot (5.0f, 5.0f, 1.5f), dot (8.0f, 5.0f, 1.5f) });
    case 5:
        return tiles (true);
    case 6:
        return tiles (false);
    case 7:
        return tabs();
    case 8: // note
        // The frame has to be stroked: as a filled box it would swallow the lines inside it.
        return combined ({ stroked (box (0.0f, 0.0f, 10.0f, 10.0f), 1.0f), lines (3) });
    case 15: // preset browser: a list with a selection
        return combined ({ box (0.0f, 0.0f, 3.0f, 10.0f), lines (4) });
    case 16:
    case 22: // connector: two linked dots
        return combined ({ dot (2.0f, 5.0f, 2.0f), dot (8.0f, 5.0f, 2.0f), box (2.0f, 4.5f, 6.0f, 1.0f) });
    case 28: // table editor: a curve on a grid
        return combined ({ stroked (box (0.0f, 0.0f, 10.0f, 10.0f), 0.8f), stroked (wave(), 0.8f) });
    case 29:
        return bars ({ 3.0f, 6.0f, 9.0f, 5.0f });
    case 30:
    case 90: // plotter
        return stroked (wave(), 1.0f);
    case 73: // markdown: a page with a fold
    {
        auto p = PathFactory::polygon (
            { { 0.0f, 0.0f }, { 7.0f, 0.0f }, { 10.0f, 3.0f }, { 10.0f, 10.0f }, { 0.0f, 10.0f } });
        return stroked (p, 1.0f);
    }
    case 9:
        return dot (5.0f, 5.0f, 5.0f);
    case 17:
        return box (0.0f, 0.0f, 10.0f, 10.0f);
    case 18:
        return combined ({ box (0.0f, 0.0f, 10.0f, 4.0f), box (0.0f, 6.0f, 10.0f, 4.0f) });
    case 19:
        return stroked (dot (5.0f, 5.0f, 4.0f), 1.5f);
    case 93:
        return bars ({ 9.0f, 6.0f, 3.0f });
    case 10001:
        return combined ({ box (4.0f, 0.0f, 2.0f, 10.0f), box (0.0f, 4.0f, 10.0f, 2.0f) });
    case 10:
    case 91:
        return lines (2);
    case 38:
    case 39:
    case 40:
        return combined ({ stroked (dot (5.0f, 5.0f, 4.5f), 1.0f), dot (5.0f, 5.0f, 1.5f) });
    case 23:
    case 71:
    case 87: // edit: braces
    {
        juce::Path p;
        p.startNewSubPath (3.0f, 0.0f);
        p.quadraticTo (1.0f, 0.0f, 1.0f, 2.5f);
        p.quadraticTo (1.0f, 5.0f, 0.0f, 5.0f);
        p.quadraticTo (1.0f, 5.0f, 1.0f, 7.5f);
        p.quadraticTo (1.0f, 10.0f, 3.0f, 10.0f);
        juce::Path q (p);
        // Mirrors the left brace into the right one by mapping x to 10 - x, so 3 becomes 7 and the
        // tip at 0 becomes 10. The scale must come before the translation; the other way round, x
        // = 3 would land at -13.
        q.applyTransform (juce::AffineTransform::scale (-1.0f, 1.0f).translated (10.0f, 0.0f));
        p.addPath (q);
        return stroked (p, 1.0f);
    }
    default:
        return {};
    }
}

// Each call builds a new drawable that the caller owns. Null stands for "no icon", and
// addToPopupMenu passes it on as it is.
std::unique_ptr<juce::Drawable> FloatingTileContent::Factory::createIcon (int menuIndex)
{
    const auto p = getPath (menuIndex);

    // A path of nothing but start points draws nothing.
    bool drawsSomething = false;

    for (juce::Path::Iterator it (p); it.next();)
        if (it.elementType != juce::Path::Iterator::startNewSubPath)
            drawsSomething = true;

    if (!drawsSomething)
        return nullptr;

    auto d = std::make_unique<juce::DrawablePath>();
    d->setPath (p);
    d->setFill (juce::Colours::white);
    return d;
}

// The menu index doubles as the item's result id, so the menu's answer can be used directly as a
// menu index. It must not be 0, which PopupMenu returns when the menu is dismissed.
void FloatingTileContent::Factory::addToPopupMenu (juce::PopupMenu& m, int menuIndex, const juce::String& text,
                                                   bool enabled, bool ticked)
{
    m.addItem (menuIndex, text, enabled, ticked, createIcon (menuIndex));
}

} // namespace vezu
