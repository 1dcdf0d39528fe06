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

// Another program changed a table since it was read, in a way the save
// cannot go on over; nothing was saved, and the table is read afresh.
class TableChangedError : public DataError {
public:
    using DataError::DataError;
};

// The connection broke while a commit was under way, and afterwards the
// transaction proved not committed, or whether it committed could not be
// found out. Either way its rows stay pending. After NotKnown the rows may
// be stored already: the connection asks the server again before its next
// write, and refuses that write with NotKnown while the server cannot tell.
class CommitLostError : public DataError {
public:
    enum class Outcome { NotCommitted, NotKnown };
    CommitLostError(Outcome outcome, const QString& message)
        : DataError(message), outcome_(outcome) {}
    Outcome outcome() const { return outcome_; }

private:
    Outcome outcome_;
};

// An open ran its statement, but the statement returns no rows.
class NoResultSetError : public DataError {
public:
    using DataError::DataError;
};

} // namespace kelu::data
