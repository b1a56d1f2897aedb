// The expansion installer's way to unpack a package's sample archive: the archive extractor run
// on the installing thread, every file overwritten.
#pragma once

#include "engine/expansions/ExpansionHandler.h"

namespace zevu
{

/** Background thread (the one that installs; its exit request stops the extraction). Fails with
    the first error the extractor reports, or with a general message when it stops without one. */
juce::Result extractExpansionArchive (const vezu::ExpansionHandler::ArchiveExtraction& x);

} // namespace zevu
