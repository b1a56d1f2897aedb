// The seam through which the interface layer makes the editors of the complex data objects: the
// runtime holds the objects but knows no editor components.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vezu
{

class ComplexDataUIBase;

namespace ComplexDataEditorFactory
{

/** A new editor for the object, or null for kinds without one. */
using Function = juce::Component* (*) (ComplexDataUIBase* object);

/** Any thread; installed once by the layer that has the editors. Null: no editors. */
void set (Function f) noexcept;
Function get() noexcept;

} // namespace ComplexDataEditorFactory
} // namespace vezu
