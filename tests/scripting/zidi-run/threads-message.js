// Threads and Message in a bare runner (no MIDI callback runs here: the calls that need its event say so).
Console.print(Threads.toString(Threads.Scripting) + " " + Threads.toString(Threads.Loading) + " " + Threads.toString(-1));
Console.print("Message outside a callback: " + Message.getNoteNumber() + " " + Message.isArtificial() + " " + Message.getControllerValue() + " " + Message.getProgramChangeNumber() + " " + Message.makeArtificial());
Message.setNoteNumber(60);
Console.print("constants: " + Message.NoteOn + " " + Message.PITCH_BEND_CC + " " + Message.PitchFade);
