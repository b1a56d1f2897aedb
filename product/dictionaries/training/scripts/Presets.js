namespace Presets
{
    const var handler = Engine.createUserPresetHandler();
    const var selector = Content.getComponent("PresetSelector");
    const var list = Engine.getUserPresetList();
    const var root = FileSystem.getFolder(FileSystem.UserPresets);

    selector.set("useCustomPopup", true);

    for (p in list)
        selector.addItem(p.replace("/", "::"));

    inline function onPresetSelectorControl(component, value)
    {
        if (value <= 0)
            return;

        local name = list[value - 1];
        local file = root.getChildFile(name + ".preset");

        if (file.isFile())
            Engine.loadUserPreset(file);
        else
            Console.print("Missing preset " + name);
    }

    selector.setControlCallback(onPresetSelectorControl);

    inline function onPrevControl(component, value)
    {
        if (value)
            Engine.loadPreviousUserPreset(false);
    }

    inline function onNextControl(component, value)
    {
        if (value)
            Engine.loadNextUserPreset(false);
    }

    Content.getComponent("PrevPreset").setControlCallback(onPrevControl);
    Content.getComponent("NextPreset").setControlCallback(onNextControl);

    inline function onSaveControl(component, value)
    {
        if (!value)
            return;

        Engine.showYesNoWindow("Save preset", "Overwrite the current preset?", function(ok)
        {
            if (ok)
                Engine.saveUserPreset(Engine.getCurrentUserPresetName());
        });
    }

    Content.getComponent("SavePreset").setControlCallback(onSaveControl);

    inline function onWebsiteControl(component, value)
    {
        if (value)
            Engine.openWebsite("https://orvallis.example/");
    }
    Content.getComponent("Website").setControlCallback(onWebsiteControl);
}
