// The project's "Interface" script sits in no sampler: its Sampler object is bound to none.
Console.print("mics: " + Sampler.getNumMicPositions() + " attributes: " + Sampler.getNumAttributes());
Console.print("map: '" + Sampler.getCurrentSampleMapId() + "' mapped: " + Sampler.isNoteNumberMapped(60));
Console.print("selected: " + Sampler.getNumSelectedSounds() + " clear: " + Sampler.clearSampleMap());
Console.print("index: " + Sampler.getAttributeIndex("Gain") + " constant: " + Sampler.Root);
