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

/** A new editor attached to the object, or null for kinds without one (yet). */
juce::Component* createEditorFor (ComplexDataUIBase* object);

/** Installs createEditorFor as the factory of ComplexDataUIBase::createEditor. */
void install();

} // namespace ComplexDataEditors
} // namespace vezu
