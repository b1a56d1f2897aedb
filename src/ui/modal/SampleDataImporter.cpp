#include "ui/modal/SampleDataImporter.h"

namespace vezu
{

SampleDataImporter::SampleDataImporter (ModalBaseWindow* w)
    : DialogWindowWithBackgroundThread ("Install Sample Archive"), window (w)
{
    addBasicComponents (true);
    showStatusMessage ("Press OK to extract the samples");

    // The outcome stays in view until the user closes the dialog.
    destroyWhenFinished = false;
}

void SampleDataImporter::run()
{
    result = "No reader for sample archives is available yet";
    showStatusMessage (result);
}

void SampleDataImporter::threadFinished()
{
    showStatusMessage ("Error during sample installation: " + result);
}

} // namespace vezu
