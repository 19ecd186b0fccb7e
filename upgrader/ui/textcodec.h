// One lossless mapping between a template file's bytes and the characters a text
// control holds, so that text shown and taken back rewrites no byte nobody changed.
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace kor::upgrader::views {

class TextCodec {
public:
    enum class Kind { Utf8, Latin1 };

    TextCodec() = default;
    explicit TextCodec(Kind k) : m_kind(k) {}

    // UTF-8 when every piece is valid UTF-8, else the byte-preserving single-byte
    // mapping (each byte one character U+0000..U+00FF).
    static bool IsValidUtf8(std::string_view bytes);
    static TextCodec For(std::string_view bytes) { return TextCodec(IsValidUtf8(bytes) ? Kind::Utf8 : Kind::Latin1); }

    Kind kind() const { return m_kind; }
    QString Decode(std::string_view bytes) const;
    // Inverse of Decode. In the single-byte mapping a character above U+00FF (typed
    // by the user) is written as its UTF-8 bytes rather than dropped.
    std::string Encode(QStringView text) const;

private:
    Kind m_kind = Kind::Utf8;
};

// Turns every line break a Qt text control can hand back (CR LF, CR, LF, U+2029
// paragraph and U+2028 line separators) into one LF.
QString NormalizeControlBreaks(QString text);

}  // namespace kor::upgrader::views
