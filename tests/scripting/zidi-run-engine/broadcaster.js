// A broadcaster as an interface script uses it: listeners in priority order, the first call
// with the current values, unchanged values dropped, named arguments, bypass and resend.
var bc = Engine.createBroadcaster({
    "id": "levels",
    "args": {"source": "none", "value": 0}
});

bc.addListener("low", {"id": "low", "priority": 0}, function(source, value) {
    Console.print(this + " got " + source + " = " + value);
});
bc.addListener("high", {"id": "high", "priority": 10}, function(source, value) {
    Console.print(this + " got " + source + " = " + value);
});

bc.sendSyncMessage(["knob", 3]);
bc.sendSyncMessage(["knob", 3]);
Console.print("value member: " + bc.value);
bc.value = 4;

{
    .bypass(bc, true);
    bc.sendSyncMessage(["slider", 5]);
    Console.print("bypassed inside the block: " + bc.isBypassed());
}

Console.print("removed low: " + bc.removeListener("low") + ", again: " + bc.removeListener("low"));
bc.sendMessage(["slider", 6], true);
bc.reset();

var words = Engine.createBroadcaster(["word"]);
words.addListener(0, "printer", function(word) { Console.print("word: " + word); });
Console.print("nothing delivered yet");
words.sendSyncMessage("first");
words.setBypassed(true, false, false);
words.sendSyncMessage("second");
words.setBypassed(false, true, true);
