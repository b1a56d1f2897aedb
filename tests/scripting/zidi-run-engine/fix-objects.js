// Fixed-layout objects: the layout of a prototype, typed members, arrays and stacks.
var f = Engine.createFixObjectFactory({ x: 1, y: 2.5, on: true, notes: [0, 0, 0, 0] });
var one = f.createArray(1);
Console.print("a one-record array: " + one.toBase64().substring(0, 3));
var o = f.create();
Console.print("defaults: " + o.x + " " + o.y + " " + o.on + " " + o.notes[0]);
o.x = 3.7;
o.y = 1;
o.on = 5;
// true is the integer 1 in scripts: "on" is an integer member.
Console.print("converted: " + o.x + " " + o.y + " " + o.on);
o.x = "12";
o.x += 1;
Console.print("text and compound: " + o.x);
o.notes = 5;
o.notes[1] = 5;
o.notes[9] = 1;
Console.print("array member: " + o.notes[0] + " " + o.notes[1] + " " + o.notes[9] + " " + o.notes[-1]);
Console.print("unknown member: " + o.nothing);

// Prototypes that give no layout.
var bad = [{ a: 1, b: "text" }, {}, 5, { a: [] }, { a: [[], 1] }, { a: { b: 1 } }];
for (i = 0; i < bad.length; i++) {
    var bf = Engine.createFixObjectFactory(bad[i]);
    Console.print("bad prototype " + i + ": " + bf.create() + " " + bf.createArray(4) + " " + bf.createStack(4));
}

// Arrays.
var arr = f.createArray(8);
Console.print("length " + arr.length + " size " + arr.size() + " out of range " + arr[8] + " " + arr[-1]);
var a0 = arr[0];
a0.x = 7;
Console.print("same record: " + arr[0].x);
for (i = 0; i < 8; i++) {
    arr[i].x = 8 - i;
    arr[i].y = i * 0.5;
}
var b64 = arr.toBase64();
f.setCompareFunction("x");
arr.sort();
Console.print("sorted by x: " + arr[0].x + " " + arr[7].x + ", memory order kept: " + (arr.toBase64() == b64));
var xs = [];
arr.copy("x", xs);
Console.print("copy walks memory: " + trace(xs));
var buf = Buffer.create(8);
arr.copy("y", buf);
Console.print("copy into a buffer: " + buf[0] + " " + buf[1] + " " + buf[7]);
var unknownCopy = [9];
arr.copy("nothing", unknownCopy);
Console.print("unknown member copies void: " + unknownCopy.length + " " + typeof(unknownCopy[0]));
Console.print("copy to a number: " + arr.copy("x", 5));
var probe = f.create();
probe.x = 3;
Console.print("indexOf by x: " + arr.indexOf(probe) + " contains " + arr.contains(probe) + " non-object " + arr.indexOf(3));
arr.clear();
Console.print("clear: " + arr[3].x + " " + arr[3].y);
Console.print("fromBase64: " + arr.fromBase64(b64) + " " + arr[0].x + " " + arr[7].x);
Console.print("fromBase64 of another size: " + arr.fromBase64(one.toBase64()) + " " + arr[0].x);
Console.print("fromBase64 of no encoding: " + arr.fromBase64("nonsense") + " " + arr[0].x);
arr.fill(probe);
Console.print("fill: " + arr[5].x);
arr.fill(0);
Console.print("fill with a non-object: " + arr[5].x);
arr[2] = probe;
arr[3] = 42;
Console.print("assign by index: " + arr[2].x + " " + arr[3].x);

// Comparisons.
var g = Engine.createFixObjectFactory({ x: 0, y: 0.0 });
var ga = g.createArray(4);
var vals = [[2, 1.0], [1, 3.0], [2, 0.5], [1, 2.0]];
for (i = 0; i < 4; i++) {
    ga[i].x = vals[i][0];
    ga[i].y = vals[i][1];
}
function order() {
    var s = "";
    for (i = 0; i < 4; i++)
        s += ga[i].x + "/" + ga[i].y + " ";
    return s;
}
g.setCompareFunction("y");
ga.sort();
Console.print("by y: " + order());
g.setCompareFunction("x, y");
ga.sort();
Console.print("'x, y' changes nothing: " + order());
g.setCompareFunction("x,y");
ga.sort();
Console.print("by x then y: " + order());
g.setCompareFunction(function(a, b) { return a.y < b.y ? 1 : -1; });
ga.sort();
Console.print("a function keeps the member comparison: " + order());
g.setCompareFunction(undefined);
ga.sort();
Console.print("undefined: the function, descending y: " + order());
g.setCompareFunction(function(a, b) { return Math.random() < 0.5 ? -1 : 1; });
ga.sort();
var sum = 0;
for (i = 0; i < 4; i++)
    sum += ga[i].y;
Console.print("an inconsistent comparison loses nothing: " + sum);
g.setCompareFunction(function(a, b) { return a.y < b.y ? undefinedFunction() : 1; });
ga.sort();
Console.print("a throwing comparison: " + ga.size());
g.setCompareFunction(function(a, b) { return a.x == b.x ? 0 : 1; });
g.setCompareFunction(0);
ga.clear();
var e1 = g.create();
e1.x = 0;
var e2 = g.create();
e2.x = 1;
Console.print("the default comparison calls the last function: " + ga.indexOf(e1) + " " + ga.indexOf(e2));

// Without a script function, records of equal values are equal.
var h = Engine.createFixObjectFactory({ x: 0, y: 0.0 });
var ha = h.createArray(3);
ha[1].x = 4;
var h1 = h.create();
h1.x = 4;
Console.print("the default comparison: " + ha.indexOf(h1) + " " + ha.indexOf(ha[2]));

// Stacks.
var st = f.createStack(4);
var items = [];
for (i = 0; i < 5; i++) {
    items.push(f.create());
    items[i].x = 10 + i;
}
Console.print("inserts: " + st.insert(items[0]) + " " + st.insert(items[1]) + " " + st.insert(items[2]) + " size " + st.size());
Console.print("a fourth overwrites the top record: " + st.insert(items[3]) + " size " + st.size() + " record 3: " + st[3].x);
Console.print("an equal one is refused: " + st.insert(items[0]) + " size " + st.size() + ", a non-object: " + st.insert(5));
Console.print("removeElement(0): " + st.removeElement(0) + " " + st[0].x + " slot 2 reset: " + st[2].x + " size " + st.size());
Console.print("removeElement(2): " + st.removeElement(2) + ", (-1): " + st.removeElement(-1));
Console.print("remove: " + st.remove(items[1]) + " again " + st.remove(items[1]) + " size " + st.size());
st.set(5);
Console.print("set of a non-object: size " + st.size());
st.set(items[3]);
st.set(items[4]);
Console.print("set adds: size " + st.size());
var changed = f.create();
changed.x = 13;
changed.y = 9.5;
st.set(changed);
Console.print("set of an equal element overwrites it: size " + st.size() + " " + st[st.indexOf(changed)].y);
st.set(items[0]);
Console.print("set into a full stack: size " + st.size() + " contains " + st.contains(items[0]));
st.clearQuick();
Console.print("clearQuick: " + st.isEmpty() + " values kept " + st[0].x);
st.insert(items[2]);
st.clear();
Console.print("clear: " + st.size() + " " + st[0].x);

var tiny = f.createStack(1);
tiny.set(items[0]);
tiny.set(items[1]);
Console.print("a stack of one element takes one through set: " + tiny.size() + " " + tiny[0].x + ", insert: " + tiny.insert(items[2]));
var none = f.createStack(-3);
Console.print("a negative count: " + none.length + " " + none.size() + " " + none.insert(items[0]) + " " + none[0] + " '" + none.toBase64() + "'");
none.set(items[0]);
Console.print("set on it: " + none.size());

// Records of different layouts copy the smaller size.
var small = Engine.createFixObjectFactory({ a: 1 });
var big = Engine.createFixObjectFactory({ a: 0, b: 0, c: 0 });
var bigArray = big.createArray(2);
bigArray[1].b = 77;
bigArray[0] = small.create();
Console.print("copy from a shorter record: " + bigArray[0].a + " " + bigArray[0].b + " " + bigArray[1].a + " " + bigArray[1].b);
var smallArray = small.createArray(1);
smallArray[0] = bigArray[1];
Console.print("copy from a longer record: " + smallArray[0].a);

// A buffer shorter than the array fails at its end, after the samples it has.
var short = Buffer.create(4);
arr.copy("x", short);
