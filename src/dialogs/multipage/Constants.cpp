#include "dialogs/multipage/Constants.h"

#include "dialogs/multipage/Dialog.h"
#include "dialogs/multipage/FileActions.h"
#include "runtime/text/JSONReader.h"
#include "runtime/text/XmlFiles.h"

namespace vezu::multipage::factory
{

using namespace DialogPropertyIds;

namespace
{
template <class T> PageInfo::CreateFunction makeConstantsCreator()
{
    return
        [] (Dialog& d, int width, const juce::var& description) -> PageBase* { return new T (d, width, description); };
}

// A value in quotes loses them; a lone quote gives an empty text.
juce::String unquotedSettingValue (const juce::String& value)
{
    const auto isQuote = [] (juce::juce_wchar c) { return c == '"' || c == '\''; };

    if (value.isEmpty() || !isQuote (value[0]))
        return value;

    const auto n = value.length();
    const auto d = isQuote (value.getLastCharacter()) ? 1 : 0;
    return n - d < 2 ? juce::String() : value.substring (1, n - d);
}
} // namespace

// Constants -------------------------------------------------------------------------------

Constants::Constants (Dialog& dialog, int width, const juce::var& description) : PageBase (dialog, width, description)
{
    setBounds (getX(), getY(), width, 0);
}

PageInfo::CreateFunction Constants::getBuiltInCreator (const juce::Identifier& type)
{
    static const std::pair<const char*, PageInfo::CreateFunction> creators[] = {
        { "ProjectInfo", makeConstantsCreator<ProjectInfo>() },
        { "OperatingSystem", makeConstantsCreator<OperatingSystem>() },
        { "PluginDirectories", makeConstantsCreator<PluginDirectories>() },
        { "DirectoryScanner", makeConstantsCreator<DirectoryScanner>() },
        { "FileLogger", makeConstantsCreator<FileLogger>() },
        { "PersistentSettings", makeConstantsCreator<PersistentSettings>() },
    };

    for (const auto& [name, f] : creators)
        if (type.toString() == name)
            return f;

    return {};
}

void Constants::paint (juce::Graphics& g)
{
    paintPlaceholder (g, *this, "Constants: " + getDisplayTitle());
}

void Constants::setConstant (const juce::Identifier& key, const juce::var& value)
{
    auto* s = rootDialog.getState();

    if (s == nullptr || key.isNull())
        return;

    s->logMessage (MessageType::ValueChange,
                   "Load constant " + key.toString() + " = " + juce::JSON::toString (value, true, 15));

    if (auto* obj = s->globalState.getDynamicObject())
        obj->setProperty (key, value);
}

// The providers ---------------------------------------------------------------------------

void ProjectInfo::loadConstants()
{
    const auto& properties = rootDialog.getProperties();
    setConstant ("company", properties[Company]);
    setConstant ("product", properties[ProjectName]);
    setConstant ("version", properties[Version]);
}

void OperatingSystem::loadConstants()
{
    setConstant ("WINDOWS", false);
    setConstant ("MAC_OS", false);
    setConstant ("LINUX", true);
    setConstant ("NOT_WINDOWS", true);
    setConstant ("NOT_MAC_OS", true);
    setConstant ("NOT_LINUX", false);
    setConstant ("OS", OperatingSystemCode::currentSystem);
    setConstant ("OS_String", "LINUX");

    // The name the project's file handlers read on every system.
    setConstant ("LINK_FILENAME", "LinkWindows");
}

void PluginDirectories::loadConstants()
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    setConstant ("vstDirectory", home.getChildFile (".vst").getFullPathName());
    setConstant ("vst3Directory", home.getChildFile (".vst3").getFullPathName());
    setConstant ("aaxDirectory", juce::String());
}

void DirectoryScanner::loadConstants()
{
    auto source = infoObject[Source].toString();

    if (auto* s = rootDialog.getState())
        source = expandStateVariables (source, *s);

    juce::Array<juce::var> entries;

    if (juce::File::isAbsolutePath (source))
    {
        const auto wildcard = infoObject[Wildcard].toString();
        const auto folders = (bool) infoObject[Directory];
        const auto namesOnly = (bool) infoObject[RelativePath];

        auto children = juce::File (source).findChildFiles (
            (folders ? juce::File::findDirectories : juce::File::findFiles) | juce::File::ignoreHiddenFiles, false,
            wildcard.isEmpty() ? "*" : wildcard);

        children.sort();

        for (const auto& f : children)
            entries.add (namesOnly ? f.getFileName() : f.getFullPathName());
    }

    writeState (juce::var (entries));
}

void FileLogger::loadConstants()
{
    auto* s = rootDialog.getState();

    if (s == nullptr)
        return;

    const auto name = expandStateVariables (infoObject[Filename].toString(), *s);

    if (juce::File::isAbsolutePath (name))
        s->addFileLogger (juce::File (name));
}

// PersistentSettings ----------------------------------------------------------------------

bool PersistentSettings::shouldParseJSON() const
{
    return (bool) infoObject[ParseJSON];
}

bool PersistentSettings::shouldUseChildState() const
{
    return (bool) infoObject[UseChildState];
}

juce::File PersistentSettings::getSettingsFile() const
{
    const auto useProject = (bool) infoObject[UseProject];
    const auto& properties = rootDialog.getProperties();
    const auto company = properties[Company].toString();
    const auto project = properties[ProjectName].toString();
    const auto filename = infoObject[Filename].toString();

    if (company.isEmpty() || (useProject && project.isEmpty()))
        return {};

    // Each name is one folder level: none may lead out of the application-data folder.
    if (!isPlainFileName (company) || (useProject && !isPlainFileName (project)) || !isPlainFileName (filename))
        return {};

    auto folder = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile (company);

    if (useProject)
        folder = folder.getChildFile (project);

    if (!folder.isDirectory())
        folder.createDirectory();

    return folder.getChildFile (filename + (shouldParseJSON() ? ".json" : ".xml"));
}

void PersistentSettings::loadConstants()
{
    const auto file = getSettingsFile();

    if (file == juce::File())
        return;

    defaultValues.clear();

    for (const auto& item : getItems())
    {
        const auto key = item.upToFirstOccurrenceOf (":", false, false).trim();
        const auto value =
            item.containsChar (':') ? unquotedSettingValue (item.fromFirstOccurrenceOf (":", false, false).trim()) : "";

        if (key.isNotEmpty())
            defaultValues.set (key, value);
    }

    values = defaultValues;

    if (shouldParseJSON())
    {
        juce::var stored;

        if (JSONReader::parseFile (file, stored).wasOk())
            if (auto* obj = stored.getDynamicObject())
                for (const auto& p : obj->getProperties())
                    values.set (p.name, p.value);
    }
    else if (auto xml = parseXmlFile (file))
    {
        const auto tree = juce::ValueTree::fromXml (*xml);

        if (shouldUseChildState())
        {
            for (const auto& child : tree)
                values.set (child.getType(), child.getProperty ("value"));
        }
        else
        {
            for (int i = 0; i < tree.getNumProperties(); ++i)
                values.set (tree.getPropertyName (i), tree.getProperty (tree.getPropertyName (i)));
        }
    }

    if (auto* s = rootDialog.getState())
        s->logMessage (MessageType::FileOperation, "Loading constants from settings file " + file.getFullPathName());

    for (const auto& v : values)
        setConstant (v.name, v.value);
}

juce::Result PersistentSettings::checkGlobalState (juce::var globalState)
{
    const auto file = getSettingsFile();

    if (file == juce::File())
        return juce::Result::fail ("Can't write setting file");

    auto* s = rootDialog.getState();

    const auto log = [s] (const juce::String& text)
    {
        if (s != nullptr)
            s->logMessage (MessageType::FileOperation, text);
    };

    if (values.isEmpty())
    {
        log ("Skip writing empty setting file to " + file.getFullPathName());
        return juce::Result::ok();
    }

    const auto filename = infoObject[Filename].toString();

    for (int i = 0; i < values.size(); ++i)
    {
        const auto key = values.getName (i);
        const auto current = globalState.getProperty (key, {});
        log ("change setting " + key.toString() + " in file " + filename + ": " + values.getValueAt (i).toString() +
             " -> " + current.toString());
        values.set (key, current);
    }

    juce::String text;

    if (shouldParseJSON())
    {
        juce::DynamicObject::Ptr obj (new juce::DynamicObject());

        for (const auto& v : values)
            obj->setProperty (v.name, v.value);

        text = juce::JSON::toString (juce::var (obj.get()), true, 15);
    }
    else
    {
        // Tags and attributes need XML names, or the file would not read back.
        if (!juce::XmlElement::isValidXmlName (id.toString()))
            return juce::Result::fail ("Can't write setting file");

        juce::ValueTree tree (id);

        for (const auto& v : values)
        {
            if (!juce::XmlElement::isValidXmlName (v.name.toString()))
                return juce::Result::fail ("Can't write setting file");

            if (shouldUseChildState())
            {
                juce::ValueTree child (v.name);
                child.setProperty ("value", v.value, nullptr);
                tree.appendChild (child, nullptr);
            }
            else
            {
                tree.setProperty (v.name, v.value, nullptr);
            }
        }

        if (auto xml = tree.createXml())
            text = xml->toString();
    }

    file.replaceWithText (text, false, false, "\n");
    return juce::Result::ok();
}

} // namespace vezu::multipage::factory
