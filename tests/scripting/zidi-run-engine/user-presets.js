// User preset calls against a preset folder: names are relative to it, with or without the
// extension, and may not leave it. The list comes in the folder search's order, sorted here.
Console.print("list = " + JSON.stringify(Engine.getUserPresetList().sort(function(a, b) { return a < b ? -1 : (a > b ? 1 : 0); })));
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
