// A device as a preset file is read up to the preset size limit at most.
Engine.loadUserPreset("/dev/zero");
Console.print("still running");
