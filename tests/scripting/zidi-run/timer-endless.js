// A timer callback that never returns cannot outlast --wait.
const var t = Engine.createTimerObject();
t.setTimerCallback(function()
{
    Console.print("tick");
    while (true) {}
});
t.startTimer(20);
