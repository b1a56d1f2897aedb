// The factory lends at most 64 views at a time.
var source = Buffer.create(16);
var views = [];

for (i = 0; i < 65; i++)
{
    views.push(Buffer.referTo(source));
    Console.print(i);
}
