// An error in a timer callback is reported, located, and ends the --wait (else it would fire
// again and again).
const var t = Engine.createTimerObject();
var ticks = 0;
t.setTimerCallback(function()
{
    ticks++;
    Console.print("tick " + ticks);
    notDefinedAnywhere();
});
t.startTimer(20);
