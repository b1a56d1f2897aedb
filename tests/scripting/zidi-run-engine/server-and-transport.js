// The Server object without a base URL and the transport handler of a runner with no host.
Console.print("status " + Server.StatusOK + " " + Server.StatusNotFound + " " + Server.StatusNoConnection);
Console.print("email " + Server.isEmailAddress("me@host.org") + " " + Server.isEmailAddress("me@.org"));
Console.print("resend before any call " + Server.resendLastCall());
Server.callWithGET("api", {}, 5);
Console.print("pending " + Server.getPendingCalls().length);
Server.downloadFile("file.zip", {}, "/tmp/file.zip", function() {});

var th = Engine.createTransportHandler();
function onTempo(bpm) { Console.print("tempo " + bpm); }
th.setOnTempoChange(AsyncNotification, onTempo);
th.setEnableGrid(true, 19);
th.setOnTempoChange(SyncNotification, onTempo);
Console.print("not reached");
