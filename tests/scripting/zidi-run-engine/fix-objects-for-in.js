// for-in over fixed-layout arrays and stacks: every element of an array, the used ones of a
// stack, and the loop variable reads and writes the element at its index.
var f = Engine.createFixObjectFactory({ x: 1, y: 2.5 });

var arr = f.createArray(3);
var passes = 0;
for (e in arr) {
    passes++;
    e.x = passes * 10;
}
Console.print("array passes " + passes + ": " + arr[0].x + " " + arr[1].x + " " + arr[2].x);

// Assigning to the loop variable copies the assigned object's data into the element.
var source = f.create();
source.x = 7;
source.y = 0.5;
for (e in arr)
    e = source;
Console.print("array copies " + arr[0].x + " " + arr[2].y + " the source stays apart: " + (arr[0] != source));

var st = f.createStack(4);
var empty = 0;
for (e in st)
    empty++;
Console.print("empty stack passes " + empty);

var a = f.create();
a.x = 1;
var b = f.create();
b.x = 2;
st.insert(a);
st.insert(b);
var seen = "";
for (e in st)
    seen += e.x + " ";
Console.print("stack passes over " + seen);
