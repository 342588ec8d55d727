#include "platform/cp932.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace tivoran::platform {
namespace {

// CP932 bytes of a few characters whose second byte is ASCII: the cases that break naive code.
const std::string kSo = "\x83\x5C";      // ソ, second byte is a backslash
const std::string kHyou = "\x95\x5C";    // 表
const std::string kEi = "\x89\x65";      // 影, second byte is 'e'
const std::string kUtsuru = "\x89\x66";  // 映, second byte is 'f'

TEST(Cp932Conversion, RoundTripsJapaneseAndAscii) {
    const std::string utf8 = "LOTO6 第1回 ソ表 ｱｲｳ 円";
    const std::string cp932 = Utf8ToCp932(utf8);
    EXPECT_EQ(cp932,
              "LOTO6 \x91\xE6"
              "1\x89\xF1 " +
                  kSo + kHyou + " \xB1\xB2\xB3 \x89\x7E");
    EXPECT_EQ(Cp932ToUtf8(cp932), utf8);
}

TEST(Cp932Conversion, UsesTheWindowsTableNotPlainShiftJis) {
    // Circled digits exist only in the Windows table; the full-width tilde maps differently.
    EXPECT_EQ(Utf8ToCp932("①"), "\x87\x40");
    EXPECT_EQ(Utf8ToCp932("～"), "\x81\x60");
    EXPECT_EQ(Cp932ToUtf8("\x81\x60"), "～");
}

TEST(Cp932Conversion, ReplacesWhatCannotBeConvertedAndGoesOn) {
    struct Case {
        std::string utf8;
        std::string cp932;
    };
    const Case cases[] = {
        {"a\xF0\x9F\x98\x80"
         "b",
         "a?b"},  // emoji: no CP932 form
        {"a\xE2\x82\xAC"
         "b",
         "a?b"},  // euro sign
        {"a\xFF"
         "b",
         "a?b"},  // byte that is never UTF-8
        {"a\xE3\x81"
         "b",
         "a?b"},                     // sequence broken off inside
        {"\xC3\xA9\xC3\xA9", "??"},  // two in a row
        {"end\xE3\x81", "end?"},     // cut off at the very end
    };
    for (const auto& c : cases) EXPECT_EQ(Utf8ToCp932(c.utf8), c.cp932) << c.utf8;
}

// Long texts of what CP932 lacks, with convertible text between and after: every character a
// replacement of its own, and what follows converted as it would be alone. The reference
// converts one character at a time.
TEST(Cp932Conversion, LongRunsOfUnmappableCharactersKeepEveryCharacterInPlace) {
    auto hangul = [](char32_t c) {  // none of them is in CP932
        return std::string{static_cast<char>(0xE0 | (c >> 12)),
                           static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
                           static_cast<char>(0x80 | (c & 0x3F))};
    };
    std::vector<std::string> characters;
    for (int i = 0; i < 60000; ++i) characters.push_back("\xC2\x80");  // U+0080
    for (const char* c : {"第", "1", "回", "ソ", "ｱ"}) characters.push_back(c);
    for (char32_t c = 0xAC00; c < 0xAC00 + 30000; ++c) characters.push_back(hangul(c));
    // Long convertible text with a character CP932 lacks now and then.
    for (int i = 0; i < 40000; ++i) characters.push_back(i % 997 == 0 ? "\xC3\xA9" : "表");
    for (int i = 0; i < 20000; ++i) characters.push_back("\xFF");  // never UTF-8
    characters.push_back("end");

    std::string utf8, expected;
    for (const std::string& c : characters) {
        utf8 += c;
        expected += Utf8ToCp932(c);
    }
    EXPECT_EQ(Utf8ToCp932(utf8), expected);
    EXPECT_EQ(Utf8ToCp932(std::string(60000, 'a') + "\xC2\x80"), std::string(60000, 'a') + "?");

    // The same through the decoder in pieces that cut characters.
    Utf8ToCp932Decoder decoder;
    std::string pieces;
    for (std::size_t at = 0; at < utf8.size(); at += 1021)
        pieces += decoder.Feed(std::string_view(utf8).substr(at, 1021));
    pieces += decoder.Finish();
    EXPECT_EQ(pieces, expected);

    // Broken sequences, each refused with the byte after it kept.
    std::string broken, brokenExpected;
    for (int i = 0; i < 20000; ++i) {
        broken +=
            "\xE3"
            "A";
        brokenExpected += "?A";
    }
    EXPECT_EQ(Utf8ToCp932(broken), brokenExpected);

    // And the other way: bytes CP932 does not assign.
    std::string fffds;
    for (int i = 0; i < 50000; ++i) fffds += "\xEF\xBF\xBD";
    EXPECT_EQ(Cp932ToUtf8(std::string(50000, '\xA0') + kSo), fffds + "ソ");
}

TEST(Cp932Conversion, BadCp932BytesBecomeReplacementCharacters) {
    const std::string fffd = "\xEF\xBF\xBD";
    EXPECT_EQ(Cp932ToUtf8("a\xA0"
                          "b"),
              "a" + fffd + "b");                  // unassigned single byte
    EXPECT_EQ(Cp932ToUtf8("a\x81"), "a" + fffd);  // lone lead byte at the end
    EXPECT_EQ(Cp932ToUtf8("a\x81\x20"
                          "b"),
              "a" + fffd + " b");  // bad trail keeps the ASCII
    EXPECT_EQ(Cp932ToUtf8(kEi + "\xFF" + kSo), "影" + fffd + "ソ");
}

TEST(Cp932Decoder, CarriesACharacterSplitBetweenChunksOver) {
    const std::string utf8 = "ab第1回ソ😀表";  // 3-byte and 4-byte sequences
    const std::string whole = Utf8ToCp932(utf8);
    for (std::size_t cut1 = 0; cut1 <= utf8.size(); ++cut1) {
        for (std::size_t cut2 = cut1; cut2 <= utf8.size(); ++cut2) {
            Utf8ToCp932Decoder decoder;
            std::string out = decoder.Feed(utf8.substr(0, cut1));
            out += decoder.Feed(utf8.substr(cut1, cut2 - cut1));
            out += decoder.Feed(utf8.substr(cut2));
            out += decoder.Finish();
            ASSERT_EQ(out, whole) << cut1 << "/" << cut2;
        }
    }
}

TEST(Cp932Decoder, FinishTurnsAnIncompleteTailIntoOneReplacement) {
    Utf8ToCp932Decoder decoder;
    EXPECT_EQ(decoder.Feed("x\xE7\xAC"), "x");
    EXPECT_EQ(decoder.Finish(), "?");
    EXPECT_EQ(decoder.Feed("y"), "y");  // usable again afterwards
}

TEST(Cp932Decoder, BrokenSequenceAcrossChunksDoesNotSwallowTheNextCharacter) {
    Utf8ToCp932Decoder decoder;
    std::string out = decoder.Feed("\xE3");
    out += decoder.Feed("A");
    out += decoder.Finish();
    EXPECT_EQ(out, "?A");
}

TEST(AnsiPos, NeverMatchesOnASecondByte) {
    EXPECT_EQ(AnsiPos("\\", kSo), 0);
    EXPECT_EQ(AnsiPos("\\", kSo + "\\"), 3);
    EXPECT_EQ(AnsiPos("e", kEi + "e"), 3);
    EXPECT_EQ(AnsiPos("\x5C\x95", kSo + kHyou), 0);  // would straddle two characters
    EXPECT_EQ(AnsiPos(kHyou, kSo + kHyou), 3);
    // A half-width katakana is one byte: the character after it starts right behind it.
    EXPECT_EQ(AnsiPos(kEi, "\xB1" + kEi), 2);
}

TEST(AnsiPos, PlainSearchesAndEmptyCases) {
    EXPECT_EQ(AnsiPos("HREF=\"", "<A HREF=\"x\">"), 4);
    EXPECT_EQ(AnsiPos("abc", "abc"), 1);
    EXPECT_EQ(AnsiPos("abcd", "abc"), 0);
    EXPECT_EQ(AnsiPos("", "abc"), 0);
    EXPECT_EQ(AnsiPos("a", ""), 0);
    EXPECT_EQ(AnsiPos("x", "abc"), 0);
}

TEST(AnsiUpperCase, ChangesSingleByteLettersOnly) {
    EXPECT_EQ(AnsiUpperCase("href=\"a\"" + kEi + "e" + kUtsuru + "z"),
              "HREF=\"A\"" + kEi + "E" + kUtsuru + "Z");
    EXPECT_EQ(AnsiUpperCase("\xB1"
                            "a"),
              "\xB1"
              "A");                            // half-width kana is no lead byte
    EXPECT_EQ(AnsiUpperCase("\x89"), "\x89");  // lone lead byte at the end
    EXPECT_EQ(AnsiUpperCase(""), "");
}

TEST(Cp932LeadBytes, MatchTheTwoRanges) {
    for (int b = 0; b < 256; ++b) {
        const bool lead = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
        EXPECT_EQ(IsCp932LeadByte(static_cast<unsigned char>(b)), lead) << b;
    }
}

}  // namespace
}  // namespace tivoran::platform
