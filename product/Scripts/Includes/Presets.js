// The preset selector: the presets of the user preset folder as "bank::preset" (the stored list
// until the folder has any), loading the one picked; after every load, from here, the preset
// browser or the host, it shows the preset that was loaded.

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

PresetSelector.set("text", "Select Preset");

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
    local item = presetItemFromPath(presetFile.getRelativePathFrom(folder));
    local items = PresetSelector.get("items").split("\n");

    PresetSelector.setValue(items.indexOf(item) + 1);
}

PresetHandler.setPostCallback(showLoadedPreset);
