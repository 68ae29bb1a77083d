// Reading text in the charsets mail declares, under the labels senders' programs write.
#include <gtest/gtest.h>

#include <string>

#include "mime/Charset.h"

namespace {

std::string Bytes(std::initializer_list<unsigned char> bytes) {
    return std::string(bytes.begin(), bytes.end());
}

TEST(Charset, LabelsThatMailUsesReadAsTheCharsetMeant) {
    struct Case {
        const char* label;
        std::string bytes;
        const char* text;
    };
    const Case cases[] = {
        // Korean mail is labelled with the standard's name and written in its Windows superset.
        {"ks_c_5601-1987", Bytes({0xC7, 0xD1, 0xB1, 0xDB}), "한글"},
        {"KS_C_5601-1987", Bytes({0x8C, 0x63}), "똠"},
        {"euc-kr", Bytes({0x8C, 0x63}), "똠"},
        {"korean", Bytes({0xC7, 0xD1}), "한"},
        // Simplified Chinese labels read as GB18030, which holds GB2312 and GBK.
        {"gb2312", Bytes({0xD6, 0xD0, 0xCE, 0xC4, 0x82, 0x83}), "中文們"},
        {"x-gbk", Bytes({0x81, 0x47}), "丟"},
        // Japanese: the old labels and the Windows extensions of Shift_JIS.
        {"x-sjis", Bytes({0x93, 0xFA, 0x96, 0x7B}), "日本"},
        {"shift_jis", Bytes({0x87, 0x40}), "①"},
        {"x-euc-jp", Bytes({0xC6, 0xFC, 0xCB, 0xDC}), "日本"},
        {"x-big5", Bytes({0xA4, 0xA4, 0xA4, 0xE5}), "中文"},
        // UTF-7 under its old names, though every byte of it is ASCII.
        {"unicode-1-1-utf-7", "Hi +Jjo-!", "Hi ☺!"},
        {"x-unicode-2-0-utf-7", "+Jjo-", "☺"},
        // Hebrew and Arabic with the direction suffixes.
        {"iso-8859-8-i", Bytes({0xF9, 0xEC, 0xE5, 0xED}), "שלום"},
        {"iso-8859-6-e", Bytes({0xC7}), "ا"},
        // Thai under each of its names, all read as the Windows code page.
        {"windows-874", Bytes({0xC0, 0xD2, 0x80}), "ภา€"},
        {"tis-620", Bytes({0xC0, 0xD2}), "ภา"},
        // Macintosh and Windows code pages under their "x-" names.
        {"x-mac-roman", Bytes({0x63, 0x61, 0x66, 0x8E}), "café"},
        {"x-mac-cyrillic", Bytes({0x8F, 0xF0, 0xE8}), "При"},
        {"x-cp1250", Bytes({0x8E, 0x6C, 0x75, 0x9D}), "Žluť"},
        {"x-windows-1251", Bytes({0xCF, 0xF0}), "Пр"},
        {"iso-10646-ucs-2", Bytes({0x00, 0x41, 0x00, 0xE9}), "Aé"},
        {"cp-850", Bytes({0x82}), "é"},
    };
    for (const Case& c : cases) EXPECT_EQ(ConvertToUtf8(c.bytes, c.label), c.text) << c.label;
}

TEST(Charset, UnknownLabelsAndUnreadableBytesFallBackWithoutLoss) {
    EXPECT_EQ(ConvertToUtf8("caf\xE9", "x-no-such-charset"), "café");
    EXPECT_EQ(ConvertToUtf8("caf\xC3\xA9", "x-no-such-charset"), "café");
    // A byte the declared charset cannot read is kept as Windows-1252.
    EXPECT_EQ(ConvertToUtf8(Bytes({0xC7, 0xD1, 0xFF}), "ks_c_5601-1987"), "한ÿ");
}

}  // namespace
