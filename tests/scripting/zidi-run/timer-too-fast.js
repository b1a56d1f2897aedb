// The timer refuses an interval below its minimum and says which.
const var t = Engine.createTimerObject();
t.startTimer(5);
