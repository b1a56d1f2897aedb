// Unordered stacks of numbers and of events: removal moves the last element into the gap, a
// full stack keeps nothing more, the buffer views follow the count.
var s = Engine.createUnorderedStack();
s.insert(1);
s.insert(2);
s.insert(3);
s.remove(1);
function samples(b) {
    var t = b.length + ":";
    for (i = 0; i < b.length; i++)
        t += " " + b[i];
    return t;
}
Console.print("after 1, 2, 3 and removing 1: " + samples(s.asBuffer(false)) + ", by index " + s[0] + " " + s[1]);
Console.print("insert twice: " + s.insert(7) + " " + s.insert(7) + " size " + s.size());
Console.print("removeElement(-1) " + s.removeElement(-1) + ", removeElement(size) " + s.removeElement(s.size()));
Console.print("read at -3: " + s[-3] + ", at 500: " + s[500]);
s[0] = 99;
Console.print("writing by index changes nothing: " + s[0]);

var b = Buffer.create(3);
Console.print("copyTo a buffer of size(): " + s.copyTo(b) + " " + samples(b));
var longer = Buffer.create(5);
longer[4] = 9;
Console.print("copyTo a longer buffer: " + s.copyTo(longer) + " " + samples(longer));
var a = [5, 5, 5, 5, 5];
Console.print("copyTo an array: " + s.copyTo(a) + " " + trace(a));
Console.print("clear: " + s.clear() + " then " + s.clear() + " isEmpty " + s.isEmpty());

// A full stack answers false for an element it does not keep.
var full = Engine.createUnorderedStack();
var ok = true;
for (i = 0; i < 127; i++)
    ok = ok && full.insert(i);
Console.print("127 inserts: " + ok + " size " + full.size());
Console.print("one more: " + full.insert(1000) + " contains " + full.contains(1000) + " size " + full.size());
Console.print("the spare slot stays 0: " + full.asBuffer(true)[127]);
full.removeElement(0);
Console.print("after a removal: " + full.insert(1000) + " " + full.contains(1000) + " size " + full.size());

// Event stacks.
// Message holders carry event id 0; the timestamp tells events apart bitwise.
function note(type, number, velocity, channel, time) {
    var m = Engine.createMessageHolder();
    m.setType(type);
    m.setNoteNumber(number);
    m.setVelocity(velocity);
    m.setChannel(channel);
    m.setTimestamp(time);
    return m;
}
var NoteOn = 1;
var NoteOff = 2;
var e = Engine.createUnorderedStack();
e.setIsEventStack(true, e.BitwiseEqual);
Console.print("insert a number into an event stack: " + e.insert(4));
Console.print("insert event: " + e.insert(note(NoteOn, 60, 100, 1, 5)) + " again " + e.insert(note(NoteOn, 60, 100, 1, 5)));
Console.print("BitwiseEqual: " + e.contains(note(NoteOn, 60, 100, 1, 5)) + ", other time: " + e.contains(note(NoteOn, 60, 100, 1, 6)));
e.setIsEventStack(true, e.EventId);
Console.print("EventId finds another event of id 0: " + e.contains(note(NoteOn, 10, 1, 2, 7)));
e.setIsEventStack(true, e.NoteNumberAndVelocity);
Console.print("NoteNumberAndVelocity, other id: " + e.contains(note(NoteOn, 60, 100, 1, 9)) + ", note-off: " + e.contains(note(NoteOff, 60, 100, 1, 5)));
e.setIsEventStack(true, e.NoteNumberAndChannel);
Console.print("NoteNumberAndChannel, same note: " + e.contains(note(NoteOn, 60, 1, 1, 9)) + ", note 64: " + e.contains(note(NoteOn, 64, 100, 1, 5)) + ", channel 2: " + e.contains(note(NoteOn, 60, 100, 2, 5)) + ", note 0: " + e.contains(note(NoteOn, 0, 100, 1, 5)));
e.setIsEventStack(true, e.EqualData);
Console.print("EqualData, the same event: " + e.contains(note(NoteOn, 60, 100, 1, 5)) + ", other id: " + e.contains(note(NoteOn, 60, 100, 1, 9)));
e.setIsEventStack(true, e.NoteNumberAndChannel);
e.setIsEventStack(true, 17);
Console.print("a bad constant keeps NoteNumberAndChannel: " + e.contains(note(NoteOn, 64, 100, 1, 5)));
e.setIsEventStack(true, function(stored, searched) { return stored.getNoteNumber() == searched.getNoteNumber() + 1; });
Console.print("custom comparison: " + e.contains(note(NoteOn, 59, 0, 0, 0)) + " " + e.contains(note(NoteOn, 60, 0, 0, 0)));
var out = Engine.createMessageHolder();
Console.print("storeEvent: " + e.storeEvent(0, out) + " " + out.getNoteNumber() + " out of range " + e.storeEvent(1, out));
var probe = note(NoteOn, 59, 0, 0, 0);
Console.print("removeIfEqual: " + e.removeIfEqual(probe) + " " + probe.getEventId() + " size " + e.size());
e.insert(note(NoteOn, 61, 100, 1, 5));
e.insert(note(NoteOn, 62, 100, 1, 5));
var events = [];
Console.print("copyTo an array of holders: " + e.copyTo(events) + " " + events.length + " " + events[0].getNoteNumber());
Console.print("copyTo a buffer: " + e.copyTo(Buffer.create(8)));
var other = Engine.createUnorderedStack();
Console.print("copyTo a number stack: " + e.copyTo(other));
other.setIsEventStack(true, 0);
Console.print("copyTo an event stack: " + e.copyTo(other) + " " + other.size());
Console.print("numbers kept apart: " + s.size() + " " + e.size());
var full = Engine.createUnorderedStack();
full.insert(4);
full.insert(5);
full.insert(6);
var one = Engine.createUnorderedStack();
one.insert(8);
var slots = full.asBuffer(true);
Console.print("copyTo a number stack leaves its later slots: " + one.copyTo(full) + " size " + full.size() + " slots " + slots[0] + " " + slots[1] + " " + slots[2]);
