# Writes the C++ source that compiles the dictionary files into the pools library.
#   cmake -DDICTIONARY_DIR=<dir> -DOUTPUT=<file.cpp> -P EmbedDictionaries.cmake
# A missing dictionary file gives an empty array (no dictionary), so the packer that trains the
# dictionaries can be built before they exist.

set(names preset javascript userPreset sampleMap)
set(files Preset.dict Javascript.dict UserPreset.dict SampleMap.dict)

set(source "// Generated from the dictionary files by EmbedDictionaries.cmake: do not edit.\n\n")
string(APPEND source "#include <cstddef>\n\nnamespace vezu::dictionarydata\n{\n")

foreach(name file IN ZIP_LISTS names files)
    set(path "${DICTIONARY_DIR}/${file}")
    if(EXISTS "${path}")
        file(READ "${path}" hex HEX)
        file(SIZE "${path}" size)
        string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
        string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){32})" "\\1\n" bytes "${bytes}")
    else()
        message(WARNING "Dictionary ${path} is missing: building without it")
        set(bytes "0")
        set(size 0)
    endif()
    string(APPEND source "extern const unsigned char ${name}[] = {\n${bytes}\n};\n")
    string(APPEND source "extern const size_t ${name}Size = ${size};\n\n")
endforeach()

string(APPEND source "} // namespace vezu::dictionarydata\n")
file(WRITE "${OUTPUT}.tmp" "${source}")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
