// Threads and ModuleIds of the project's "Interface" script.
Console.print("thread: " + Threads.getCurrentThread() + " " + (Threads.getCurrentThread() == Threads.UI) + " " + Threads.getCurrentThreadName());
Console.print("names: " + Threads.toString(3) + " | " + Threads.toString(7) + " | " + Threads.toString(Threads.Audio));
Console.print("lockers: " + Threads.getLockerThread(3) + " " + Threads.getLockerThread(99) + " " + Threads.getLockerThread(Threads.Loading));
Console.print("locked: " + Threads.isLocked(Threads.Free) + " " + Threads.isLocked(Threads.Audio) + " " + Threads.isLockedByCurrentThread(6));
Console.print("audio: " + Threads.isAudioRunning() + " exporting: " + Threads.isCurrentlyExporting());
var ran = false;
Console.print("killVoicesAndCall: " + Threads.killVoicesAndCall(function() { ran = true; }) + " " + ran);

Console.print("ModuleIds: " + ModuleIds.AHDSR + " " + ModuleIds.Velocity + " " + ModuleIds.RadedodadeVoiceKiller);
Console.print("SimpleGain: " + ModuleIds.SimpleGain + " " + typeof(ModuleIds.SimpleGain));
