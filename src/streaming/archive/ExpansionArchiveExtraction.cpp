/*
 * Runs the archive extractor for an expansion install and turns its outcome into one juce::Result.
 * A listener on the stack passes status and error messages on to the caller's callbacks and
 * remembers the first error, which becomes the text of the failure.
 */
#include "streaming/archive/ExpansionArchiveExtraction.h"

#include "streaming/archive/ZevuArchiver.h"

namespace zevu
{

namespace
{
struct ExpansionExtractionErrors final : public ZevuArchiver::Listener
{
    explicit ExpansionExtractionErrors (const vezu::ExpansionHandler::ArchiveExtraction& x) : extraction (x) {}

    void showStatus (const juce::String& text) override
    {
        if (extraction.showStatus)
            extraction.showStatus (text);
    }

    void showDetail (const juce::String&) override {}

    void reportError (const juce::String& text) override
    {
        // Later errors are still passed on, but do not replace the first, which is the one
        // returned.
        if (firstError.isEmpty())
            firstError = text;

        if (extraction.reportError)
            extraction.reportError (text);
    }

    // Only a reference: the listener must not outlive the call it is created in.
    const vezu::ExpansionHandler::ArchiveExtraction& extraction;
    juce::String firstError;
};
} // namespace

juce::Result extractExpansionArchive (const vezu::ExpansionHandler::ArchiveExtraction& x)
{
    ExpansionExtractionErrors errors (x);
    // getCurrentThread() gives null on a thread that JUCE did not start; the archiver then has no
    // exit request to poll.
    ZevuArchiver archiver (juce::Thread::getCurrentThread(), &errors);

    ZevuArchiver::ExtractionOptions options;
    options.overwriteMode = x.overwriteExisting ? ZevuArchiver::ForceOverwrite : ZevuArchiver::LeaveExistingFiles;
    options.supportFullDynamics = x.fullDynamics;
    options.sourceFile = x.source;
    options.targetDirectory = x.target;
    options.partProgress = x.partProgress;
    options.totalProgress = x.totalProgress;

    // A reported error fails the install even when the extraction went on to its end.
    if (archiver.extractSampleData (options) && errors.firstError.isEmpty())
        return juce::Result::ok();

    return juce::Result::fail (errors.firstError.isNotEmpty() ? errors.firstError
                                                              : "The sample archive could not be extracted");
}

} // namespace zevu
