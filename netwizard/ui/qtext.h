// The wizard's narrow strings (the local code page) to and from Qt's strings.
#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace kor::netwizard::views {

inline QString Q(std::string_view s) { return QString::fromLocal8Bit(s.data(), static_cast<qsizetype>(s.size())); }
inline std::string N(const QString& s) { return s.toLocal8Bit().toStdString(); }

}  // namespace kor::netwizard::views
