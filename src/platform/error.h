#pragma once

#include <QString>
#include <stdexcept>

namespace orvo {

// The one error type that members raise to their callers: a number, the
// component that raised it and a description meant for the user.
class Error : public std::runtime_error {
public:
    Error(int number, QString source, QString description)
        : std::runtime_error(description.toStdString()), m_number(number),
          m_source(std::move(source)), m_description(std::move(description)) {}

    int number() const { return m_number; }
    const QString& source() const { return m_source; }
    const QString& description() const { return m_description; }

private:
    int m_number;
    QString m_source;
    QString m_description;
};

// Error numbers shared by several components.
namespace errnum {
inline constexpr int Overflow = 6;
inline constexpr int SubscriptOutOfRange = 9;
inline constexpr int TypeMismatch = 13;
inline constexpr int InvalidArgument = 5;
inline constexpr int NoSuchMember = 438;
inline constexpr int ObjectRequired = 424;
inline constexpr int FileNotFound = 53;
} // namespace errnum

} // namespace orvo
