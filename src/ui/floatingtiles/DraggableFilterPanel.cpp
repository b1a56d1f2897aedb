/*
 * Puts the draggable band editor on top of a connected module that keeps filter statistics, and
 * moves its settings between the saved panel object and the live editor. buildContent makes the
 * overlay from the module's statistics and colours it from the panel. When saving, the values are
 * read back from the overlay and its graph rather than from a copy in the panel; when loading, the
 * base class goes first and the overlay is then set from the object. Without an overlay, both
 * directions stop at what the base class does.
 */
#include "ui/floatingtiles/DraggableFilterPanel.h"

#include "control/ModuleHost.h"
#include "processors/core/ProcessorHelpers.h"

namespace vezu
{

namespace
{
// The order has to follow SpecialPanelIds, counted from AllowFilterResizing, because the
// constructor and toDynamicObject pick keys by position. GainRange, for example, is entry 6 here
// and AllowFilterResizing + 6 there. A new setting goes into both lists at the same place.
const char* const draggableFilterPanelKeys[] = { "AllowFilterResizing", "AllowDynamicSpectrumAnalyser",
                                                 "UseUndoManager",      "ResetOnDoubleClick",
                                                 "AllowContextMenu",    "ShowLines",
                                                 "GainRange",           "PathType",
                                                 "PathMargin" };
}

FilterDragOverlay::Panel::Panel (FloatingTile* parent) : PanelWithProcessorConnection (parent)
{
    const auto* k = draggableFilterPanelKeys;
    // These defaults stand in for properties the loaded object lacks. The analyser entry is an int
    // mode despite its key, so it starts at 0 rather than false.
    addPanelProperties (AllowFilterResizing, { { k[0], true },
                                               { k[1], 0 },
                                               { k[2], false },
                                               { k[3], false },
                                               { k[4], true },
                                               { k[5], true },
                                               { k[6], 24.0 },
                                               { k[7], "StrokeFullWidth" },
                                               { k[8], 3.0 } });

    // The background starts with alpha 0, so a panel left at its defaults gets a non-opaque
    // overlay in buildContent.
    getColourHolder().setColoursAndDefaults ({ { ColourHolder::bgColour, 0x00000000 },
                                               { ColourHolder::textColour, 0xffffffff },
                                               { ColourHolder::itemColour1, 0x80ffffff },
                                               { ColourHolder::itemColour2, 0xccffffff },
                                               { ColourHolder::itemColour3, 0x33000000 } });
}

juce::var FilterDragOverlay::Panel::toDynamicObject() const
{
    auto obj = PanelWithProcessorConnection::toDynamicObject();

    if (auto* o = getOverlay(); o != nullptr && obj.getDynamicObject() != nullptr)
    {
        auto* d = obj.getDynamicObject();
        d->setProperty (draggableFilterPanelKeys[0], o->isFilterResizingAllowed());
        d->setProperty (draggableFilterPanelKeys[1], o->getSpectrumAnalyserMode());
        // The undo manager itself can't be stored, so the saved value is just whether the overlay
        // has one.
        d->setProperty (draggableFilterPanelKeys[2], o->getUndoManager() != nullptr);
        d->setProperty (draggableFilterPanelKeys[3], o->isResetOnDoubleClick());
        d->setProperty (draggableFilterPanelKeys[5], o->getGraph().isShowingLines());
        d->setProperty (draggableFilterPanelKeys[8], o->getGraph().getPathMargin());
        d->setProperty (draggableFilterPanelKeys[7], o->getGraph().getPathTypeText());
        d->setProperty (draggableFilterPanelKeys[6], o->getGainRange());
        d->setProperty (draggableFilterPanelKeys[4], o->isContextMenuAllowed());
    }

    return obj;
}

void FilterDragOverlay::Panel::fromDynamicObject (const juce::var& object)
{
    PanelWithProcessorConnection::fromDynamicObject (object);

    // Fetched after the base class call, so the pointer is the overlay that exists once that call
    // has returned.
    auto* o = getOverlay();

    if (o == nullptr)
        return;

    const bool resizing = (bool) getPropertyWithDefault (object, AllowFilterResizing);
    const int spectrumMode = (int) getPropertyWithDefault (object, AllowDynamicSpectrumAnalyser);
    const bool reset = (bool) getPropertyWithDefault (object, ResetOnDoubleClick);

    if ((bool) getPropertyWithDefault (object, UseUndoManager))
        if (auto* host = getModuleHost())
            o->setUndoManager (host->getControlUndoManager());

    o->setAllowContextMenu ((bool) getPropertyWithDefault (object, AllowContextMenu));

    auto& g = o->getGraph();
    g.setPathMargin ((float) getPropertyWithDefault (object, PathMargin));
    g.setPathTypeText (getPropertyWithDefault (object, PathType).toString());
    g.setShowLines ((bool) getPropertyWithDefault (object, ShowLines));

    // The graph draws the range as given; the handles keep it within 1 ... 36 dB.
    const double range = (double) getPropertyWithDefault (object, GainRange);
    o->setGainRange (range);
    g.setGainRange (range);

    o->setResetOnDoubleClick (reset);
    o->setAllowFilterResizing (resizing);
    o->setSpectrumAnalyserMode (spectrumMode);
}

juce::Component* FilterDragOverlay::Panel::buildContent (int)
{
    // A missing module and a module without filter statistics both end up as a null holder, since
    // dynamic_cast passes null through, so one test covers both.
    auto* module = getConnectedProcessor();
    auto* holder = dynamic_cast<ProcessorFilterStatistics::Holder*> (module);

    if (holder == nullptr)
        return nullptr;

    ProcessorFilterStatistics::Ptr stats = holder->getFilterStatistics();

    if (stats == nullptr)
        stats = holder->createFilterStatistics();

    auto overlay = std::make_unique<FilterDragOverlay> (module, stats);
    const auto& c = getColourHolder();

    const std::pair<int, int> colours[] = { { FilterDragOverlay::bgColour, ColourHolder::bgColour },
                                            { FilterDragOverlay::dragColour, ColourHolder::textColour },
                                            { 1024, ColourHolder::bgColour },
                                            { 1028, ColourHolder::textColour },
                                            { 1026, ColourHolder::itemColour2 },
                                            { 1025, ColourHolder::itemColour1 },
                                            { 1027, ColourHolder::itemColour3 } };

    for (const auto& [id, panelId] : colours)
        overlay->setColour (id, c.getColour (panelId));

    // The graph takes the two item colours the other way round from the overlay: 1026 is
    // itemColour1 here but itemColour2 in the table above, so the table can't be reused for it.
    overlay->getGraph().setColour (1026, c.getColour (ColourHolder::itemColour1));
    overlay->getGraph().setColour (1025, c.getColour (ColourHolder::itemColour2));
    overlay->getSpectrumDisplay().setColour (FilterDragOverlay::FFTDisplay::fillColour,
                                             c.getColour (ColourHolder::itemColour3));
    // JUCE skips painting what lies behind an opaque component, so this may be true just for a
    // background with alpha 0xff; 0x80 would already leave stale pixels. It has to follow the loop
    // above, which sets the colour it reads.
    overlay->setOpaque (overlay->findColour (FilterDragOverlay::bgColour).getAlpha() == 0xff);
    overlay->setFont (getFont());
    return overlay.release();
}

void FilterDragOverlay::Panel::listSelectableModules (juce::StringArray& ids)
{
    // Uses the same Holder test as buildContent, so a module that couldn't show an editor isn't
    // offered. Without a root module the list is left as it came.
    if (auto* root = getRootModule())
        for (auto& p : ProcessorHelpers::collectProcessorsOfType<Processor> (root))
            if (p != nullptr && dynamic_cast<ProcessorFilterStatistics::Holder*> (p.get()) != nullptr)
                ids.add (p->getId());
}

} // namespace vezu
