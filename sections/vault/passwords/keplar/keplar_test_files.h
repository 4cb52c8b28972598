// Keplar password files made by the tests themselves with the cipher
// components (the Python writer in ../testdata is the outside one): the
// layout of keplar_file.h written field by field, enciphered as one chain.
#pragma once

#include "crypto/components/cipher_component.h"
#include "crypto/components/numbered_ciphers.h"
#include "sections/vault/passwords/keplar/keplar_file.h"

#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace keplar::testing {

// The values of one entry before they are laid out as bytes. The defaults describe an entry with
// every field empty or zero, so a test sets only what it is about.
struct TTestEntry {
    std::int32_t Type = 0;
    std::string Name, UserName, Password, Password2;  // 8-bit texts
    std::array<std::string, 5> Fields;
    double Created = 0, Expiry = 0;
    std::array<std::int32_t, 5> Flags{};
    std::string Notes, Comments;
    // The notes length written, when not the text's own (-1).
    std::int32_t NotesLength = -1;
};

// One folder record with the entries that follow it. Folders stand in a flat list and Level alone
// tells how deep each one lies.
struct TTestSection {
    std::string Name;
    // The length byte written, when not the name's own (-1).
    std::int32_t NameLength = -1;
    std::int32_t Level = 0;
    std::vector<TTestEntry> Entries;
};

// Writes the lowest byte first, so 30 becomes 1E 00 00 00. The value is shifted as unsigned, which
// makes a negative number come out as its two's complement bytes.
inline void putInt32(std::vector<std::uint8_t>& Out, std::int32_t Value)
{
    for (int i = 0; i < 4; ++i)
        Out.push_back(std::uint8_t(std::uint32_t(Value) >> (8 * i)));
}

// A field of exactly Size bytes: the length byte, the text, then zeros. "Giro" in a field of 256
// is a 4, four characters and 251 zeros. Text must have at most Size - 1 characters; Length
// changes the length byte only, never the space taken.
inline void putShortString(std::vector<std::uint8_t>& Out, const std::string& Text, std::size_t Size,
                           std::int32_t Length = -1)
{
    Out.push_back(std::uint8_t(Length >= 0 ? Length : std::int32_t(Text.size())));
    Out.insert(Out.end(), Text.begin(), Text.end());
    Out.resize(Out.size() + Size - 1 - Text.size());
}

// Lays out 3,320 bytes of fixed record, then the notes and the comments, each behind its own
// 4-byte length. An entry is therefore 3,328 bytes plus its two texts. The stretches added by
// resize are zeros that keep the later fields at their offsets, so none of them can be dropped or
// moved.
inline std::vector<std::uint8_t> entryBytes(const TTestEntry& Entry)
{
    std::vector<std::uint8_t> out(8);
    putInt32(out, Entry.Type);
    putShortString(out, Entry.Name, 256);
    out.resize(out.size() + 129);
    for (const std::string* text : {&Entry.UserName, &Entry.Password, &Entry.Password2})
        putShortString(out, *text, 256);
    out.resize(out.size() + 3);
    for (double date : {Entry.Created, Entry.Expiry}) {
        std::uint64_t bits;
        // Copying the bits gives the date's 64-bit pattern without a conversion, and the loop
        // writes it lowest byte first on any machine.
        std::memcpy(&bits, &date, 8);
        for (int i = 0; i < 8; ++i)
            out.push_back(std::uint8_t(bits >> (8 * i)));
    }
    out.resize(out.size() + 4);
    for (const std::string& field : Entry.Fields)
        putShortString(out, field, 256);
    out.resize(out.size() + 832);
    for (std::int32_t flag : Entry.Flags)
        putInt32(out, flag);
    putInt32(out, Entry.NotesLength >= 0 ? Entry.NotesLength : std::int32_t(Entry.Notes.size()));
    out.insert(out.end(), Entry.Notes.begin(), Entry.Notes.end());
    putInt32(out, std::int32_t(Entry.Comments.size()));
    out.insert(out.end(), Entry.Comments.begin(), Entry.Comments.end());
    return out;
}

// The whole file. ScrambledPassword: the field's characters ("" none).
inline std::vector<std::uint8_t> KeplarFile(std::int32_t Cipher, const std::string& KeyText,
                                            const std::string& ScrambledPassword,
                                            const std::vector<TTestSection>& Sections)
{
    std::vector<std::uint8_t> out(kKeplarHeader, kKeplarHeader + kHeaderSize);
    putInt32(out, Cipher);
    putShortString(out, ScrambledPassword, kPasswordFieldSize);
    // The same cipher object makes the check block and then enciphers the sections, with no key
    // set in between. Its state carries over, so the check block has to come first here just as it
    // does in the reader.
    auto cipher = ciphers::NewNumberedCipher(Cipher);
    std::uint8_t key[ciphers::kPassPhraseKeySize], check[ciphers::kPassPhraseKeySize];
    ciphers::PassPhraseKeyBuffer(KeyText.data(), std::uint32_t(KeyText.size()), key);
    ciphers::KeyWithCheckBlock(*cipher, key, check);
    out.insert(out.end(), check, check + sizeof check);
    putInt32(out, 0);
    // Null for a cipher that is not a block cipher; encipher then uses the general call instead of
    // CBC mode.
    auto* block = dynamic_cast<ciphers::TBlockCipherComponent*>(cipher.get());
    // Part is taken by value and enciphered in place, so the caller's plain bytes stay as they
    // were. The calls must follow the order of the file, as each continues the chain of the one
    // before.
    const auto encipher = [&](std::vector<std::uint8_t> Part) {
        if (block)
            block->EncryptCBCMode(Part.data(), Part.data(), std::uint32_t(Part.size()));
        else
            cipher->EncryptData(Part.data(), Part.data(), std::uint32_t(Part.size()));
        out.insert(out.end(), Part.begin(), Part.end());
    };
    for (const TTestSection& section : Sections) {
        std::vector<std::uint8_t> record(12);
        putShortString(record, section.Name, 84, section.NameLength);
        putInt32(record, section.Level);
        record.resize(kFolderRecordSize);
        encipher(record);
        std::vector<std::uint8_t> entries;
        for (const TTestEntry& entry : section.Entries) {
            const std::vector<std::uint8_t> bytes = entryBytes(entry);
            entries.insert(entries.end(), bytes.begin(), bytes.end());
        }
        // The length goes into the file in the clear, between two enciphered parts. For a folder
        // without entries it is zero and nothing is enciphered after it.
        putInt32(out, std::int32_t(entries.size()));
        if (!entries.empty())
            encipher(entries);
    }
    cipher->WipeKey();
    return out;
}

}  // namespace keplar::testing
