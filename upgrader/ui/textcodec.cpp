// The byte <-> character mapping of the review controls.
#include "upgrader/ui/textcodec.h"

namespace kor::upgrader::views {

// Reads each lead byte for the count of continuation bytes and its payload bits, then shifts in
// six bits per continuation. For C3 A9: more=1, cp = (0x03 << 6) | 0x29 = 0xE9, which is at least
// 0x80, so it passes; C0 80 gives cp 0, below 0x80, and fails as overlong.
bool TextCodec::IsValidUtf8(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        int more = 0;
        uint32_t cp = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            more = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            more = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            more = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        // Fails when the sequence would run past the end; for two bytes at i=0 with more=1, 1 >= 2
        // is false and the check passes.
        if (i + static_cast<size_t>(more) >= s.size())
            return false;
        for (int k = 1; k <= more; ++k) {
            const auto cc = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
            if ((cc & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF would not come back
        // byte for byte.
        static constexpr uint32_t kMin[4] = {0, 0x80, 0x800, 0x10000};
        if (cp < kMin[more] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += static_cast<size_t>(more) + 1;
    }
    return true;
}

namespace {

// The characters of bytes 0x80..0x9F in Windows-1252; 0 for the five bytes it leaves
// unused, which keep their Latin-1 character.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// Bytes outside 0x80..0x9F, and the five unused ones, map to the same code point, as in Latin-1.
char16_t Cp1252Char(unsigned char b) {
    if (b >= 0x80 && b <= 0x9F && kCp1252High[b - 0x80] != 0)
        return kCp1252High[b - 0x80];
    return b;
}

// The byte of a character in Windows-1252, or -1 when it has none.
int Cp1252Byte(char16_t ch) {
    // ASCII and 0xA0..0xFF are their own byte, so they round-trip with Cp1252Char.
    if (ch < 0x80 || (ch >= 0xA0 && ch <= 0xFF))
        return ch;
    // A C1 character maps back to its own byte only when that byte is unused, because the other
    // bytes 0x80..0x9F decode to different characters.
    if (ch <= 0x9F)  // a C1 control: only the five unused bytes read as one
        return kCp1252High[ch - 0x80] == 0 ? ch : -1;
    // A reverse lookup over the 32 table entries.
    for (int i = 0; i < 32; ++i)
        if (kCp1252High[i] == ch)
            return 0x80 + i;
    return -1;
}

}  // namespace

const char* TextCodec::Name(Kind kind) {
    switch (kind) {
    case Kind::Utf8: return "UTF-8";
    case Kind::Latin1: return "Latin-1";
    case Kind::Windows1252: return "Windows-1252";
    }
    // Reached only for a value outside the three kinds.
    return "";
}

QString TextCodec::Decode(std::string_view bytes) const {
    if (m_kind == Kind::Utf8)
        return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    if (m_kind == Kind::Latin1)
        return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
    // One UTF-16 unit per byte, because every table entry is a single unit, so the string has
    // exactly the byte count.
    QString out(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
    for (size_t i = 0; i < bytes.size(); ++i)
        out[static_cast<qsizetype>(i)] = QChar(Cp1252Char(static_cast<unsigned char>(bytes[i])));
    return out;
}

std::string TextCodec::Encode(QStringView text) const {
    if (m_kind == Kind::Utf8) {
        const QByteArray b = text.toUtf8();
        return std::string(b.constData(), static_cast<size_t>(b.size()));
    }
    std::string out;
    out.reserve(static_cast<size_t>(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t ch = text[i].unicode();
        const int b = m_kind == Kind::Latin1 ? (ch <= 0xFF ? ch : -1) : Cp1252Byte(ch);
        if (b >= 0) {
            out += static_cast<char>(b);
            continue;
        }
        // A character with no byte in this encoding is written as UTF-8 instead; a surrogate pair
        // is encoded together as one four-byte sequence, while a lone surrogate is encoded alone.
        qsizetype n = 1;
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            n = 2;
        const QByteArray u = text.mid(i, n).toUtf8();
        out.append(u.constData(), static_cast<size_t>(u.size()));
        // Skips the low surrogate already written.
        i += n - 1;
    }
    return out;
}

QString NormalizeControlBreaks(QString text) {
    // CRLF is replaced first; replacing lone CR first would turn each CRLF into two line breaks.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QChar('\r'), QChar('\n'));
    text.replace(QChar::ParagraphSeparator, QChar('\n'));
    text.replace(QChar::LineSeparator, QChar('\n'));
    return text;
}

}  // namespace kor::upgrader::views
