// One lossless mapping between a template file's bytes and the characters a text
// control holds, so that text shown and taken back rewrites no byte nobody changed.
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace kor::upgrader::views {

class TextCodec {
public:
    // Windows-1252 reads 0x80 as the euro sign and the other printable bytes of
    // 0x80..0x9F as that code page does; its five unused bytes keep their Latin-1
    // characters, so every byte still comes back as itself.
    enum class Kind { Utf8, Latin1, Windows1252 };

    TextCodec() = default;
    explicit TextCodec(Kind k) : m_kind(k) {}

    // UTF-8 when every piece is valid UTF-8, else Windows-1252 (a single-byte
    // mapping that keeps every byte).
    static bool IsValidUtf8(std::string_view bytes);
    static TextCodec For(std::string_view bytes) {
        return TextCodec(IsValidUtf8(bytes) ? Kind::Utf8 : Kind::Windows1252);
    }
    // True when `kind` shows `bytes` and gives them back unchanged (the single-byte
    // kinds always do; UTF-8 only for valid UTF-8).
    static bool Fits(Kind kind, std::string_view bytes) { return kind != Kind::Utf8 || IsValidUtf8(bytes); }
    // "UTF-8", "Windows-1252", "Latin-1".
    static const char* Name(Kind kind);

    Kind kind() const { return m_kind; }
    QString Decode(std::string_view bytes) const;
    // Inverse of Decode. In a single-byte mapping a character it has no byte for
    // (typed by the user) is written as its UTF-8 bytes rather than dropped.
    std::string Encode(QStringView text) const;

private:
    Kind m_kind = Kind::Utf8;
};

// Turns every line break a Qt text control can hand back (CR LF, CR, LF, U+2029
// paragraph and U+2028 line separators) into one LF.
QString NormalizeControlBreaks(QString text);

}  // namespace kor::upgrader::views
