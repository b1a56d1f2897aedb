// FileSystem: folders, absolute paths, reference strings, RSA texts and dialogs. The user
// presets point at the presets folder beside this file; questions and dialogs get Cancel.
const var presets = FileSystem.getFolder(FileSystem.UserPresets);
const var privateKey = "2ca06d1b4b5e71109dd9ed9ba9aa8cc3737e271692f42ba8173e8f065a49c356bbf11138eec9e91,94bbcdf3d217b3201062776da902fff9567713a5ce94714f2fcb0aaf9b2dd6023fc464de34e46087";
const var publicKey = "10001,94bbcdf3d217b3201062776da902fff9567713a5ce94714f2fcb0aaf9b2dd6023fc464de34e46087";
const var cases = [
    ["UserPresets constant", FileSystem.UserPresets],
    ["Samples, Music constants", [FileSystem.Samples, FileSystem.Music]],
    ["getFolder(UserPresets) name", presets.toString(presets.Filename)],
    ["FACTORY/FACTORY.preset isFile", presets.getChildFile("FACTORY/FACTORY.preset").isFile()],
    ["getFolder(12)", FileSystem.getFolder(12)],
    ["getFolder(-1)", FileSystem.getFolder(-1)],
    ["getFolder(Temp) isDirectory", FileSystem.getFolder(FileSystem.Temp).isDirectory()],
    ["findFiles of a string", FileSystem.findFiles("presets", "*", true).length],
    ["findFiles FACTORY", FileSystem.findFiles(presets.getChildFile("FACTORY"), "*.preset", false).length],
    ["fromAbsolutePath('/tmp') isDirectory", FileSystem.fromAbsolutePath("/tmp").isDirectory()],
    ["fromAbsolutePath('tmp')", FileSystem.fromAbsolutePath("tmp")],
    ["fromAbsolutePath('C:\\\\x')", FileSystem.fromAbsolutePath("C:\\x")],
    ["fromReferenceString absolute", FileSystem.fromReferenceString("/tmp/x.wav", FileSystem.AudioFiles).toString(0)],
    ["fromReferenceString Desktop", FileSystem.fromReferenceString("/tmp/x.wav", FileSystem.Desktop).toString(0)],
    ["fromReferenceString 'x'", FileSystem.fromReferenceString("/tmp/x.wav", "x").toString(0)],
    ["fromReferenceString embedded", FileSystem.fromReferenceString("{PROJECT_FOLDER}x.wav", FileSystem.AudioFiles)],
    ["descriptionOfSizeInBytes(2048)", FileSystem.descriptionOfSizeInBytes(2048)],
    ["encryptWithRSA with a bad key", FileSystem.encryptWithRSA("secret", "not a key")],
    ["decryptWithRSA with a bad key", FileSystem.decryptWithRSA("1f", "not a key")],
    ["RSA round trip", FileSystem.decryptWithRSA(FileSystem.encryptWithRSA("Grüße", privateKey), publicKey)],
    ["RSA with the wrong key", FileSystem.decryptWithRSA(FileSystem.encryptWithRSA("Grüße", privateKey), privateKey)]
];

for (x in cases)
    Console.print(x[0] + " -> " + (isDefined(x[1].length) && typeof(x[1]) != "string" ? trace(x[1]).replace("\n", "").replace(" ", "") : x[1]));

// Only the first of two requests opens a dialog; Cancel calls nothing.
FileSystem.browse(presets, false, "*.preset", function(f) { Console.print("chosen"); });
FileSystem.browse(presets, true, "", function(f) { Console.print("chosen"); });
