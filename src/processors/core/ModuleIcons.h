// The vector icons modules give as their symbols. The chain bar's icon factory draws the same
// ones, so that a module and its chain show one picture. All fit a 40 x 40 box.
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vezu::ModuleIcons
{

/** Two angle brackets: the modules a script drives. */
juce::Path script();

/** A key press, a bar and a step. */
juce::Path voiceStartModulator();

/** A triangle wave. */
juce::Path timeVariantModulator();

/** An attack, a decay, a held level and a release. */
juce::Path envelope();

/** Three faders at different heights: every master effect without one of its own. */
juce::Path masterEffect();

} // namespace vezu::ModuleIcons
