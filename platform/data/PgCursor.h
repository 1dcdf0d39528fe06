#pragma once

#include "platform/data/Backend.h"
#include "platform/data/PgResultReader.h"

#include <QByteArray>
#include <QString>
#include <QVariantList>
#include <deque>
#include <string>
#include <vector>

typedef struct pg_result PGresult;

namespace kelu::data {

class PgCursor;

// What a cursor asks of the connection it reads on.
class PgCursorHost {
public:
    // Hands the cursor its next block of rows, or marks it ended or failed.
    virtual void nextBlock(PgCursor& cursor) = 0;
    virtual void cursorGone(PgCursor& cursor) = 0;

protected:
    ~PgCursorHost() = default;
};

// The rows of one PostgreSQL result, in blocks of many rows each: a server
// cursor read a block at a time (name not empty), or a result read whole.
// Rows go from the blocks straight into the record store.
class PgCursor final : public Cursor {
public:
    PgCursor(PgCursorHost* host, std::string name, std::vector<ColumnInfo> columns,
             std::vector<PgColumnReader> readers, QString sql);
    ~PgCursor() override;

    const std::vector<ColumnInfo>& columns() const override { return columns_; }
    bool lazy() const override { return true; }
    bool fetch(RecordStore& store, qint64 maxRows) override;

    // For the host.
    const std::string& name() const { return name_; }
    bool ended() const { return ended_; }
    void addBlock(PGresult* block, bool last);
    // The rows still unread on the server cannot be read: fetch() raises why
    // once the blocks in hand are read.
    void fail(const QString& why);
    void detach() { host_ = nullptr; }
    int blockRows() const { return blockRows_; }
    // Whether its blocks may come in binary form (every column's type reads so).
    bool binary() const { return binary_; }
    void setBinary(bool binary) { binary_ = binary; }
    void setBlockRows(int rows) { blockRows_ = rows; }

    // The statement as the engine runs it, kept to run it again whole.
    void keepStatement(unsigned serial, QByteArray text, QVariantList values);
    unsigned serial() const { return serial_; }
    const QByteArray& text() const { return text_; }
    const QVariantList& values() const { return values_; }
    // The server's cursor is gone, not for a fault of the statement's own:
    // the rows not yet handed on are dropped, and restart() brings them.
    void lose();
    bool lost() const { return lost_; }
    // The whole result of the statement run again: its rows past those
    // handed on already come next, once the ones handed on are found the
    // same there.
    void restart(PGresult* whole);

private:
    bool nextRows();
    void appendRow(RecordStore& store, const PGresult* r, int row, bool binary) const;
    // Rows [from, to) of r; a value that cannot be read is raised with the
    // rows before it kept, whole.
    void appendRows(RecordStore& store, const PGresult* r, int from, int to, bool binary) const;

    PgCursorHost* host_;
    std::string name_;
    std::vector<ColumnInfo> columns_;
    std::vector<PgColumnReader> readers_;
    QString sql_;
    std::deque<PGresult*> blocks_;
    int row_ = 0; // the next row of blocks_.front()
    int blockRows_ = 0;
    bool ended_ = false;
    QString error_;
    unsigned serial_ = 0;
    QByteArray text_;
    QVariantList values_;
    bool lost_ = false;
    qint64 handedOn_ = 0;
    std::size_t digest_ = 0;
    bool binary_ = false;
};

} // namespace kelu::data
