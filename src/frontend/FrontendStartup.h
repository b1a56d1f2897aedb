// The start-up of one plug-in instance from the embedded project: unpack the module tree and the
// external files, open the pool streams, install the factory presets, build the processor.
#pragma once

#include "frontend/EmbeddedResourceTable.h"
#include "frontend/FrontendProcessor.h"

namespace vezu
{

/** Message thread. Never null: a block that does not unpack gives a processor without that part
    and the failure is reported on the console and as overlay message. Errors thrown as text by
    the set-up after construction become the critical overlay message. */
std::unique_ptr<FrontendProcessor> createFrontendProcessor (const EmbeddedResourceTable& table);

/** The plug-in boundary: runs the start-up and catches anything it throws. When it fails, a
    processor without project data comes instead, showing the critical overlay message; null only
    when even that cannot be built. */
juce::AudioProcessor* createPluginInstance (const std::function<std::unique_ptr<FrontendProcessor>()>& startUp);

/** Writes the factory presets of the block into the user-preset folder when that folder does not
    exist yet. Returns the number of preset files written. A name that could leave the folder or
    a failed write ends the install and removes the folder, so the next start tries again. */
int installEmbeddedUserPresets (const void* data, size_t numBytes, const juce::File& userPresetFolder);

/** The project's user-preset folder ("User Presets" in the settings folder). */
juce::File getUserPresetFolder();

} // namespace vezu
