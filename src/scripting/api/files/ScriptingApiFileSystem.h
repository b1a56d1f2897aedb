// The "FileSystem" object: well-known folders of the plug-in and the user, file search, File
// objects from paths and pool references, volume space, RSA texts and file dialogs. Dialogs
// open on the message thread through the desktop seam; only one is pending at a time in the
// whole process, and a request made while one is pending is dropped.
#pragma once

#include "runtime/scripting/ConstScriptingObject.h"
#include "scripting/api/core/ScriptReports.h"

#include <atomic>

namespace vezu
{
class MainController;
}

namespace vezu::ScriptingApi
{

class FileSystem final : public ScriptingObject, public ApiClass
{
public:
    enum SpecialLocations
    {
        AudioFiles = 0,
        Expansions,
        Samples,
        UserPresets,
        AppData,
        UserHome,
        Documents,
        Desktop,
        Downloads,
        Applications,
        Temp,
        Music,
        numSpecialLocations
    };

    explicit FileSystem (JavascriptProcessor* p);
    ~FileSystem() override;

    juce::Identifier getObjectTypeName() const override { return "FileSystem"; }

    /** The folder of a location; an empty path for a number that names none. */
    juce::File getFolderForLocation (int location) const;

    /** The same for the script processor's project (which may be null). */
    static juce::File getFolderForLocation (JavascriptProcessor* p, int location);

    /** The path of a file argument: a File object gives its full path, a text its own full path
        when it is absolute (else ""), and a location number its folder's (which the main
        controller, null or not, resolves); anything else (undefined, void) gives "". */
    static juce::String getPathFromValue (const juce::var& value, MainController* mc);

    /** The file of getPathFromValue's path, with the processor's main controller; no file for "". */
    static juce::File getFileFromArgument (JavascriptProcessor* p, const juce::var& value);

    /** The constant's name, empty for a number that names none. */
    static juce::String getLocationName (int location);

    /** The RSA text of a text; "" for a key that is not valid (then error says why). */
    static juce::String encryptWithRSA (const juce::String& dataToEncrypt, const juce::String& privateKey,
                                        juce::String* error = nullptr);
    static juce::String decryptWithRSA (const juce::String& dataToDecrypt, const juce::String& publicKey);

    /** Whether a file dialog is pending or open, in the whole process. */
    static bool isDialogPending() noexcept { return dialogPending.load(); }

    /** A report of the script's mistake: the parts are joined and shown only to a development
        reader, never built on the audio thread. */
    template <typename... Parts> void reportScriptError (const Parts&... parts) const
    {
        ScriptReports::report (getScriptProcessor(), parts...);
    }

private:
    friend struct FileSystemMethods;

    static juce::File folderForLocationOf (MainController* mc, int location);
    juce::File readStartFolder (const juce::var& v, bool extended) const;
    void browseInternally (const juce::File& start, bool forSaving, bool directories, const juce::String& wildcard,
                           const juce::var& callback, bool multiple);

    // Set on the calling script's thread and cleared on the message thread.
    static std::atomic<bool> dialogPending;

    JUCE_DECLARE_WEAK_REFERENCEABLE (FileSystem)
};

} // namespace vezu::ScriptingApi
