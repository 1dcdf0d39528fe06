#pragma once

#include "platform/data/Backend.h"
#include "platform/data/PgResultReader.h"

#include <QString>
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
    void setBlockRows(int rows) { blockRows_ = rows; }

private:
    bool nextRows();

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
};

} // namespace kelu::data
