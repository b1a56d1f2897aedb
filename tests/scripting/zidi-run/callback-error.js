// An error inside a callback names the callback, the line and the column.
Console.print("compiled");

function onNoteOn()
{
    Console.print("before");
    var v = undefinedFunction(1);
    Console.print("not reached");
}
