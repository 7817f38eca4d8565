#pragma once
// The error type the suite raises for failures a user should be told about.
#include <QString>
#include <stdexcept>

namespace kv {

class Error : public std::runtime_error {
public:
    explicit Error(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

} // namespace kv
