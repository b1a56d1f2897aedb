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

inline function takeLoadedValues()
{
    LoadedValues = {};

    for (id in ControlIds)
        LoadedValues[id] = Controls[id].getValue();

    ShownChanged = -1;
    showPresetState();
}

PresetSelector.set("text", DefaultPresetItem);
PresetSelector.setValue(PresetSelector.get("items").split("\n").indexOf(DefaultPresetItem) + 1);

// The default preset's values are the controls' by the first tick; after that the timer only
// compares.
const var PresetWatch = Engine.createTimerObject();

PresetWatch.setTimerCallback(function()
{
    if (LoadedValues == undefined)
        takeLoadedValues();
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
    takeLoadedValues();
}

PresetHandler.setPostCallback(showLoadedPreset);
