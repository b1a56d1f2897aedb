// User preset calls against a preset folder: names are relative to it, with or without the
// extension, and may not leave it. Before the audio runs every load is reported as early.
Console.print("list = " + JSON.stringify(Engine.getUserPresetList()));
Console.print("current before any = '" + Engine.getCurrentUserPresetName() + "'");

const var loads = ["FACTORY/FACTORY", "Bank/Warm/Warm.preset", "Broken", "../x", "", "Missing"];

for (name in loads)
{
    Engine.loadUserPreset(name);
    Console.print("loadUserPreset('" + name + "') -> current = " + Engine.getCurrentUserPresetName());
}

Engine.loadNextUserPreset(false);
Console.print("next = " + Engine.getCurrentUserPresetName());
Engine.loadPreviousUserPreset(false);
Engine.loadPreviousUserPreset(false);
Console.print("previous twice = " + Engine.getCurrentUserPresetName());

Engine.saveUserPreset("../escaped");
Engine.saveUserPreset("");
Engine.setUserPresetTagList("not a list");
Engine.addModuleStateToUserPreset("NoSuchModule");
Engine.addModuleStateToUserPreset({ "ID": "" });
Engine.addModuleStateToUserPreset("");
