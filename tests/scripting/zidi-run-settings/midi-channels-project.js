// The main chain's channel filter: flag 0 passes every channel, 1 ... 16 one channel each.
function flags()
{
    var text = "";
    var indexes = [-1, 0, 1, 2, 16, 17];
    for (i = 0; i < indexes.length; i++)
        text += indexes[i] + ":" + Settings.isMidiChannelEnabled(indexes[i]) + " ";
    return text;
}

Console.print("start      " + flags());
Settings.toggleMidiChannel(2, true);
Console.print("2 on       " + flags());
Settings.toggleMidiChannel(0, false);
Console.print("all off    " + flags());
Settings.toggleMidiChannel(17, true);
Settings.toggleMidiChannel(-1, true);
Console.print("17, -1 on  " + flags());
Settings.toggleMidiChannel(0, true);
Settings.toggleMidiChannel(2, false);
Console.print("restored   " + flags());
Settings.clearMidiLearn();
Console.print("learn cleared");
