/*
 * Starts and ends the drag of a modulation source and marks the sliders that could receive it. The
 * drag carries a small object with a type and a source index. The mark is a slider property, 1
 * during a drag and 0 after stopModulationDrag, set on the sliders below the drag container found
 * from the source component.
 */
#include "ui/widgets/ModulationDrag.h"

#include "ui/widgets/DiVivada.h"
#include "ui/widgets/SliderHoverPopup.h"

namespace vezu::MatrixIds::Helpers
{

namespace
{
juce::var makeDescription (int sourceIndex)
{
    auto* o = new juce::DynamicObject();
    o->setProperty ("Type", "ModulationDrag");
    o->setProperty ("SourceIndex", sourceIndex);
    return juce::var (o);
}

bool hasModulationTarget (DiVivada& s)
{
    return s.getModUpdater() != nullptr && s.getModUpdater()->getQuery() != nullptr;
}

juce::DragAndDropContainer* findContainer (juce::Component* source)
{
    return source != nullptr ? juce::DragAndDropContainer::findParentDragContainerFor (source) : nullptr;
}
} // namespace

int getModulationDragSourceIndex (const juce::var& description)
{
    // A description of another kind gives -1, so index 0 remains a valid source.
    return description["Type"].toString() == "ModulationDrag" ? (int) description["SourceIndex"] : -1;
}

void setModulationDragState (DiVivada& slider, int state)
{
    // Sliders without an updater or its query keep their properties untouched and are not
    // repainted.
    if (!hasModulationTarget (slider))
        return;

    slider.getProperties().set ("modulationDragState", state);
    slider.repaint();
}

void setModulationDragStateBelow (juce::Component& root, int state)
{
    callForEachSliderRecursive (&root,
                                [state] (DiVivada& s)
                                {
                                    setModulationDragState (s, state);
                                    return false;
                                });
}

void startModulationDrag (juce::Component* source, int sourceIndex)
{
    auto* container = findContainer (source);

    if (container == nullptr)
        return;

    const auto description = makeDescription (sourceIndex);

    // With an index of -1 the drag still starts, but no slider is marked.
    if (auto* c = dynamic_cast<juce::Component*> (container);
        c != nullptr && getModulationDragSourceIndex (description) != -1)
        setModulationDragStateBelow (*c, 1);

    // A transparent pixel: without an image the toolkit would drag a snapshot of the source.
    container->startDragging (description, source, juce::ScaledImage (juce::Image (juce::Image::ARGB, 1, 1, true), 1.0),
                              false);
}

void stopModulationDrag (juce::Component* source)
{
    // The cast of a null container is null, so a source outside a container is ignored.
    if (auto* c = dynamic_cast<juce::Component*> (findContainer (source)))
        setModulationDragStateBelow (*c, 0);
}

} // namespace vezu::MatrixIds::Helpers
