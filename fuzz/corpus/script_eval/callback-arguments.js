// A callback sees the arguments it is run with and its own locals; its return value is kept.
var calls = 0;

function onControl(number, value)
{
    local doubled = value * 2;
    calls += 1;
    Console.print(number);
    Console.print(doubled);
    Console.print(calls);
}
