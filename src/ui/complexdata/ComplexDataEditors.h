// The one place that says which editor each kind of complex data object gets (tables, slider
// packs, audio files ...). Installed into ComplexDataEditorFactory when the plug-in starts, as
// the runtime layer holds the objects but knows no components.
//
// Threads: message thread.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vezu
{
class ComplexDataUIBase;

namespace ComplexDataEditors
{

/** A new editor attached to the object, or null for kinds without one (yet). A ring buffer gets
    the display its property object creates. */
juce::Component* createEditorFor (ComplexDataUIBase* object);

/** Registers the ring-buffer displays of every property type with the ring buffer (once): the
    base's plotter, the envelope graphs of 2002 and 2003, the analysers of 3001 ... 3003. */
void registerRingBufferComponents();

/** Installs createEditorFor as the factory of ComplexDataUIBase::createEditor. */
void install();

} // namespace ComplexDataEditors
} // namespace vezu
