// Dragging a modulation source from a matrix editor onto sliders: while the drag runs, every
// slider that can take a connection shows it through its "modulationDragState" property
// (1 a drag is under way, 2 it is over this slider, 0 none).
//
// Threads: message thread.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vezu
{
class DiVivada;
}

namespace vezu::MatrixIds::Helpers
{

/** The description's "SourceIndex" when its "Type" is "ModulationDrag", else -1. */
int getModulationDragSourceIndex (const juce::var& description);

/** On the dragger's mouse-down: marks the sliders under the nearest drag-and-drop container and
    starts dragging the description (no image). Nothing without a container. */
void startModulationDrag (juce::Component* source, int sourceIndex);

/** On the dragger's mouse-up: the sliders under the container are unmarked. */
void stopModulationDrag (juce::Component* source);

/** Only for a slider with a modulation target: sets its drag state and repaints it. */
void setModulationDragState (DiVivada& slider, int state);

/** The same for every slider at or below the component. */
void setModulationDragStateBelow (juce::Component& root, int state);

} // namespace vezu::MatrixIds::Helpers
