#pragma once

#include <QString>
#include <stdexcept>

namespace kelu::data {

// Every failure of the data layer. The message is meant for the user; it never
// carries a password.
class DataError : public std::runtime_error {
public:
    explicit DataError(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const { return message_; }

private:
    QString message_;
};

// A batch statement touched no row or more than one.
class ConflictError : public DataError {
public:
    using DataError::DataError;
};

// An open ran its statement, but the statement returns no rows.
class NoResultSetError : public DataError {
public:
    using DataError::DataError;
};

} // namespace kelu::data
