/*
 * Marks presets as favourites in a JSON object that the caller holds between calls, as nothing is
 * cached here. load reads that object from disk, isFavorite and setFavorite find a preset's entry
 * by the key from getFavoriteId, and save writes the object back. setFavorite changes only the
 * object in memory, so a change lasts only once save has succeeded.
 */
#include "ui/presetbrowser/PresetBrowserDatabase.h"

#include "control/ModuleHost.h"
#include "control/ModuleHostOf.h"
#include "engine/expansions/Expansion.h"
#include "engine/expansions/ExpansionHandler.h"
#include "engine/userpresets/UserPresetHelpers.h"
#include "runtime/text/BoundedFileRead.h"
#include "runtime/text/JSONReader.h"

namespace vezu
{

namespace
{
const juce::Identifier favoriteProperty ("Favorite");

juce::var emptyDatabase()
{
    return juce::var (new juce::DynamicObject());
}
} // namespace

juce::Identifier PresetBrowserDatabase::getFavoriteId (const juce::File& presetFile)
{
    if (presetFile == juce::File() || presetFile.getFileExtension() != ".preset")
        return {};

    const auto root = presetFile.getParentDirectory().getParentDirectory().getParentDirectory();
    auto rel = presetFile.getRelativePathFrom (root);

    const auto cut = rel.indexOf (".preset");

    if (cut >= 0)
        rel = rel.substring (0, cut);

    // Root/Lead/Warm/It's Big.preset arrives here as "Lead/Warm/It's Big" and leaves as
    // "Lead_Warm_It_sBig". Changing these rules changes the keys, and entries stored under the old
    // ones are no longer found.
    rel = rel.replaceCharacters ("/\\'", "___").removeCharacters (" \t!+&");

    static const juce::String valid ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-:#@$%");

    if (rel.isEmpty() || !rel.containsOnly (valid))
        return {};

    return juce::Identifier (rel);
}

bool PresetBrowserDatabase::isFavorite (const juce::var& database, const juce::File& presetFile)
{
    if (presetFile == juce::File() || !presetFile.existsAsFile() ||
        !presetFile.getFileExtension().equalsIgnoreCase (".preset") || database.getDynamicObject() == nullptr)
        return false;

    const auto id = getFavoriteId (presetFile);

    if (id.isNull())
        return false;

    // A preset without an entry yields a void var, whose getDynamicObject is null, so it counts as
    // not a favourite.
    const auto entry = database.getDynamicObject()->getProperty (id);

    if (auto* o = entry.getDynamicObject())
        return (bool) o->getProperty (favoriteProperty);

    return false;
}

// The const var only refers to a shared DynamicObject, so the change is seen through other vars
// holding the same object.
void PresetBrowserDatabase::setFavorite (const juce::var& database, const juce::File& presetFile, bool shouldBeFavorite)
{
    auto* db = database.getDynamicObject();
    const auto id = getFavoriteId (presetFile);

    if (db == nullptr || id.isNull())
        return;

    // An existing entry is changed in place, which keeps its other properties.
    if (auto* o = db->getProperty (id).getDynamicObject())
    {
        o->setProperty (favoriteProperty, shouldBeFavorite);
        return;
    }

    auto* entry = new juce::DynamicObject();
    entry->setProperty (favoriteProperty, shouldBeFavorite);
    // The var takes a reference to the new object, so nothing here deletes it.
    db->setProperty (id, juce::var (entry));
}

bool PresetBrowserDatabase::matchesAvailableExpansions (MainController* mc, const juce::File& presetFile)
{
    return UserPresetHelpers::checkRequiredExpansions (mc, presetFile);
}

juce::var PresetBrowserDatabase::load (const juce::File& folder)
{
    const auto f = folder.getChildFile (fileName);

    if (!f.existsAsFile() || f.getSize() > maxFileSize)
        return emptyDatabase();

    juce::var parsed;

    if (JSONReader::parseFile (f, parsed, { maxNesting, (size_t) maxFileSize }).failed() ||
        parsed.getDynamicObject() == nullptr)
        return emptyDatabase();

    return parsed;
}

juce::Result PresetBrowserDatabase::save (const juce::var& database, const juce::File& folder)
{
    const auto target = folder.getChildFile (fileName);
    const auto text = juce::JSON::toString (database, false, 15).replace ("\r\n", "\n");

    // The temporary file lies beside the target, and its destructor removes it if a step below
    // fails, leaving the old database in place.
    juce::TemporaryFile temp (target);

    if (!temp.getFile().replaceWithText (text, false, false, "\n"))
        return juce::Result::fail ("Cannot write " + temp.getFile().getFullPathName());

    if (!temp.overwriteTargetFileWithTemporary())
        return juce::Result::fail ("Cannot replace " + target.getFullPathName());

    return juce::Result::ok();
}

} // namespace vezu
