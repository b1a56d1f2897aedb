/*
 * Keeps four process-wide values behind one mutex, created with their defaults on first use.
 * Getters copy and setters replace a whole value under the lock, so a reader gets the old or the
 * new value, never a mix. Nothing is stored on disk, so a changed value lasts only until the
 * process ends.
 */
#include "engine/settings/DocumentationSettings.h"

#include <mutex>

namespace vezu
{

namespace
{
struct DocumentationSettingValues
{
    // Guards all the fields below; hold it for every read and write.
    std::mutex lock;
    juce::String baseAddress{ "https://docs.orvallis.audio/" };
    juce::String faustLibrariesAddress{ "https://faustlibraries.grame.fr" };
    juce::StringArray probeSites{ "https://www.example.com", "https://www.example.org", "https://www.example.net" };
    juce::String authorName{ "Orvallis" };
};

DocumentationSettingValues& getDocumentationSettingValues()
{
    // The language makes this initialisation thread-safe, so the first call may come from any
    // thread.
    static DocumentationSettingValues values;
    return values;
}
} // namespace

juce::String DocumentationSettings::getBaseAddress()
{
    auto& v = getDocumentationSettingValues();
    const std::lock_guard<std::mutex> sl (v.lock);
    // The copy is made before the guard releases the lock.
    return v.baseAddress;
}

void DocumentationSettings::setBaseAddress (const juce::String& address)
{
    auto& v = getDocumentationSettingValues();
    const std::lock_guard<std::mutex> sl (v.lock);
    // Stored as given: the caller supplies the trailing slash.
    v.baseAddress = address;
}

juce::String DocumentationSettings::getFaustLibrariesAddress()
{
    auto& v = getDocumentationSettingValues();
    const std::lock_guard<std::mutex> sl (v.lock);
    return v.faustLibrariesAddress;
}

void DocumentationSettings::setFaustLibrariesAddress (const juce::String& address)
{
    auto& v = getDocumentationSettingValues();
    const std::lock_guard<std::mutex> sl (v.lock);
    v.faustLibrariesAddress = address;
}

juce::StringArray DocumentationSettings::getProbeSites()
{
    auto& v = getDocumentationSettingValues();
    const std::lock_guard<std::mutex> sl (v.lock);
    // The caller walks its own copy, so replacing the sites meanwhile does not disturb a running
    // check.
    return v.probeSites;
}

void DocumentationSettings::setProbeSites (const juce::StringArray& sites)
{
    auto& v = getDocumentationSettingValues();
    const std::lock_guard<std::mutex> sl (v.lock);
    v.probeSites = sites;
}

juce::String DocumentationSettings::getAuthorName()
{
    auto& v = getDocumentationSettingValues();
    const std::lock_guard<std::mutex> sl (v.lock);
    return v.authorName;
}

void DocumentationSettings::setAuthorName (const juce::String& name)
{
    auto& v = getDocumentationSettingValues();
    const std::lock_guard<std::mutex> sl (v.lock);
    v.authorName = name;
}

} // namespace vezu
