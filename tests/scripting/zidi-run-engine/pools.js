// Pool, font and sample calls of an engine without a project: empty lists, the missing file
// nothing, and the calls that accept anything change nothing.
Console.print("loadAudioFilesIntoPool() = " + JSON.stringify(Engine.loadAudioFilesIntoPool()));
Console.print("loadAudioFileIntoBufferArray = " + typeof(Engine.loadAudioFileIntoBufferArray("{PROJECT_FOLDER}none.wav")));
Console.print("getStringWidth('', ...) = " + Engine.getStringWidth("", "NoSuchFont", 14, 0));
Console.print("wider with spacing = " + (Engine.getStringWidth("abc", "NoSuchFont", 14, 0.1) > Engine.getStringWidth("abc", "NoSuchFont", 14, 0)));
Engine.loadFontAs("any.ttf", "Any");
Engine.loadImageIntoPool("{PROJECT_FOLDER}x.png");
Console.print("getSampleFilesFromDirectory = " + typeof(Engine.getSampleFilesFromDirectory("x", true)));
Console.print("getMemoryUsage() = " + Engine.getMemoryUsage());
Engine.setPreloadMessage("Loading");
Console.print("getPreloadMessage() = " + Engine.getPreloadMessage());
Console.print("createTimerObject() = " + typeof(Engine.createTimerObject()));
