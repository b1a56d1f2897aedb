// The preset selector: the presets of the user preset folder as "bank::preset" (the stored list
// until the folder has any), loading the one picked; after every load, from here, the preset
// browser, a script or a restored state, it shows the preset that was loaded, and marks it
// changed (" *", no item picked) once a control moves away from the value the load gave it.

const var PresetHandler = Engine.createUserPresetHandler();

inline function presetItemFromPath(path)
{
    return path.replace(".preset", "").replace("/", "::");
}

const var PresetPaths = Engine.getUserPresetList();

inline function presetItems(paths)
{
    local names = [];

    for (p in paths)
        names.push(presetItemFromPath(p));

    return names.join("\n");
}

if (PresetPaths.length > 0)
    PresetSelector.set("items", presetItems(PresetPaths));

// The embedded default preset, loaded at start without a file, is the FACTORY bank's FACTORY.
const var DefaultPresetItem = "FACTORY::FACTORY";

var LoadedItem = DefaultPresetItem;
var LoadedValues = undefined;
var ShownChanged = -1;

// Texts have indexOf without a start: the search goes on in what is left.
inline function xmlAttribute(tag, name)
{
    local key = " " + name + "=\"";
    local start = tag.indexOf(key);

    if (start < 0)
        return "";

    local rest = tag.substring(start + key.length, tag.length);
    return rest.substring(0, rest.indexOf("\""));
}

// The stored control values of a preset file, by id: what a control is compared with, also
// after a restored state that holds edits of the preset it names.
inline function presetFileValues(file)
{
    local values = {};

    if (!isDefined(file) || !file.isFile())
        return values;

    local rest = file.loadAsString();
    local at = rest.indexOf("<Control ");

    while (at >= 0)
    {
        rest = rest.substring(at, rest.length);
        local end = rest.indexOf(">");

        if (end < 0)
            break;

        local tag = rest.substring(0, end);
        local id = xmlAttribute(tag, "id");
        local value = xmlAttribute(tag, "value");

        if (id != "" && value != "")
            values[id] = parseFloat(value);

        rest = rest.substring(end, rest.length);
        at = rest.indexOf("<Control ");
    }

    return values;
}

inline function presetIsChanged()
{
    for (id in ControlIds)
        if (Math.abs(Controls[id].getValue() - LoadedValues[id]) > 0.0001)
            return true;

    return false;
}

inline function showPresetState()
{
    local changed = presetIsChanged();

    if (changed == ShownChanged)
        return;

    ShownChanged = changed;
    local items = PresetSelector.get("items").split("\n");

    // Changed, no item is the current one: the text names the preset with its mark.
    PresetSelector.set("text", LoadedItem + (changed ? " *" : ""));
    PresetSelector.setValue(changed ? 0 : items.indexOf(LoadedItem) + 1);
}

// The preset's stored values; a control it leaves out is compared with its value now.
inline function takeLoadedValues(presetFile)
{
    local stored = presetFileValues(presetFile);
    LoadedValues = {};

    for (id in ControlIds)
        LoadedValues[id] = isDefined(stored[id]) ? stored[id] : Controls[id].getValue();

    ShownChanged = -1;
    showPresetState();
}

inline function defaultPresetFile()
{
    return FileSystem.getFolder(FileSystem.UserPresets).getChildFile(DefaultPresetItem.replace("::", "/") + ".preset");
}

PresetSelector.set("text", DefaultPresetItem);
PresetSelector.setValue(PresetSelector.get("items").split("\n").indexOf(DefaultPresetItem) + 1);

// The first tick takes the default preset's stored values (its file in the FACTORY bank); after
// that the timer compares.
const var PresetWatch = Engine.createTimerObject();

PresetWatch.setTimerCallback(function()
{
    if (LoadedValues == undefined)
        takeLoadedValues(defaultPresetFile());
    else
        showPresetState();
});

PresetWatch.startTimer(100);

inline function onPresetSelectorControl(component, value)
{
    local items = component.get("items").split("\n");

    if (value >= 1 && value <= items.length)
        Engine.loadUserPreset(items[value - 1].replace("::", "/"));
}

PresetSelector.setControlCallback(onPresetSelectorControl);

inline function showLoadedPreset(presetFile)
{
    local folder = FileSystem.getFolder(FileSystem.UserPresets);

    // A restored state without a preset file holds the default preset or edits of it.
    LoadedItem = isDefined(presetFile) ? presetItemFromPath(presetFile.getRelativePathFrom(folder))
                                       : DefaultPresetItem;
    takeLoadedValues(isDefined(presetFile) ? presetFile : defaultPresetFile());
}

PresetHandler.setPostCallback(showLoadedPreset);
