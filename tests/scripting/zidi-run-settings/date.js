// Run with TZ=UTC.
Console.print(Date.millisecondsToISO8601(0, true));
Console.print(Date.millisecondsToISO8601(0, false));
Console.print(Date.millisecondsToISO8601(1700000000123, true));

const times = [0, 1700000000123, -86400000, 4102444800999];
for (i = 0; i < times.length; i++)
{
    var t = times[i];
    Console.print(t + " round trip " + (Date.ISO8601ToMilliseconds(Date.millisecondsToISO8601(t, true)) == t) + " " + (Date.ISO8601ToMilliseconds(Date.millisecondsToISO8601(t, false)) == t));
}

const texts = ["2023-11-14T22:13:20.123Z", "20231114T221320.123Z", "2023-11-14", "2023-11-14T23:13:20+01:00", "no date", ""];
for (i = 0; i < texts.length; i++)
    Console.print("[" + texts[i] + "] " + Date.ISO8601ToMilliseconds(texts[i]));

var a = Date.getSystemTimeMs();
var b = Date.getSystemTimeMs();
Console.print("monotonic " + (b >= a) + ", after 2020 " + (a > 1577836800000));
Console.print("same form as Engine " + (Date.getSystemTimeISO8601(true).length == Engine.getSystemTime(true).length) + " " + (Date.getSystemTimeISO8601(false).length == Engine.getSystemTime(false).length));
