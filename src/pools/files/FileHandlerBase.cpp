// Folder names and file wildcards of the resource folder kinds.

#include "pools/files/FileHandlerBase.h"

namespace vezu
{

juce::String FileHandlerBase::getSubDirectoryName(int kind)
{
    switch (kind)
    {
        case AudioFiles: return "AudioFiles/";
        case Images: return "Images/";
        case SampleMaps: return "SampleMaps/";
        case MidiFiles: return "MidiFiles/";
        case UserPresets: return "UserPresets/";
        case Samples: return "Samples/";
        case Scripts: return "Scripts/";
        case Binaries: return "Binaries/";
        case Presets: return "Presets/";
        case XmlPresetBackups: return "XmlPresetBackups/";
        case AdditionalSourceCode: return "AdditionalSourceCode/";
        case Documentation: return "Documentation/";
        case DspNetworks: return "DspNetworks";
        default: return {};
    }
}

juce::String FileHandlerBase::getWildcardForFiles(int kind)
{
    static const juce::String audio("*.wav;*.aif;*.aiff;*.zevu;*.flac;*.WAV;*.AIF;*.AIFF;*.ZEVU;*.FLAC");

    switch (kind)
    {
        case AudioFiles:
        case Samples: return audio;
        case Images: return "*.jpg;*.png;*.PNG;*.JPG";
        case SampleMaps:
        case XmlPresetBackups:
        case DspNetworks: return "*.xml";
        case MidiFiles: return "*.mid;*.MID";
        case UserPresets: return "*.preset";
        case Scripts: return "*.js";
        case Presets: return "*.hip";
        default: return "*.*";
    }
}

} // namespace vezu
