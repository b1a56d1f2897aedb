// Tempo and timing before the engine was prepared: no host tempo counts as 120 BPM.
Console.print("getHostBpm() = " + Engine.getHostBpm());
Console.print("getMilliSecondsForTempo(5) = " + Engine.getMilliSecondsForTempo(5));
Console.print("getMilliSecondsForTempo(0) = " + Engine.getMilliSecondsForTempo(0));
Console.print("getMilliSecondsForTempo(19) = " + Engine.getMilliSecondsForTempo(19));
Console.print("getSampleRate() = " + Engine.getSampleRate());
Console.print("getGlobalPitchFactor() = " + Engine.getGlobalPitchFactor());
Engine.setGlobalPitchFactor(24);
Console.print("after setGlobalPitchFactor(24) = " + Engine.getGlobalPitchFactor());
Engine.setGlobalPitchFactor(-7);
Console.print("after setGlobalPitchFactor(-7) = " + Math.round(Engine.getGlobalPitchFactor() * 1000) / 1000);
Console.print("getMacroName(0) = " + Engine.getMacroName(0));
Console.print("getMacroName(9) = " + Engine.getMacroName(9));
Console.print("setMinimumSampleRate(1e6) = " + Engine.setMinimumSampleRate(1000000));
Console.print("getSettingsWindowObject() = " + typeof(Engine.getSettingsWindowObject()));
Console.print("createNKSManager() = " + typeof(Engine.createNKSManager()));
Console.print("getWavetableList() = " + typeof(Engine.getWavetableList()));
