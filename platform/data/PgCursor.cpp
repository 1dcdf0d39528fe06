#include "platform/data/PgCursor.h"

#include "platform/data/DataError.h"
#include "platform/data/RecordStore.h"

#include <cstdint>
#include <cstring>
#include <libpq-fe.h>

namespace kelu::data {

PgCursor::PgCursor(PgCursorHost* host, std::string name, std::vector<ColumnInfo> columns,
                   std::vector<PgColumnReader> readers, QString sql)
    : host_(host), name_(std::move(name)), columns_(std::move(columns)),
      readers_(std::move(readers)), sql_(std::move(sql)) {}

PgCursor::~PgCursor() {
    for (PGresult* r : blocks_)
        PQclear(r);
    if (host_) host_->cursorGone(*this);
}

void PgCursor::addBlock(PGresult* block, bool last) {
    if (block && PQntuples(block) > 0)
        blocks_.push_back(block);
    else if (block)
        PQclear(block);
    if (last) ended_ = true;
}

void PgCursor::fail(const QString& why) {
    if (error_.isEmpty()) error_ = why;
    ended_ = true;
    lost_ = false;
}

void PgCursor::keepStatement(unsigned serial, QByteArray text, QVariantList values) {
    serial_ = serial;
    text_ = std::move(text);
    values_ = std::move(values);
}

void PgCursor::lose() {
    for (PGresult* r : blocks_)
        PQclear(r);
    blocks_.clear();
    row_ = 0;
    lost_ = true;
}

void PgCursor::restart(PGresult* whole) {
    lost_ = false;
    const int rows = PQntuples(whole);
    const std::size_t before = digest_;
    digest_ = 0;
    const int n = int(readers_.size());
    if (PQnfields(whole) == n) {
        // The rows handed on read again as they were read the first time.
        RecordStore again;
        for (const ColumnInfo& c : columns_)
            again.addColumn(c.type);
        for (int row = 0; row < rows && row < handedOn_; ++row)
            appendRow(again, whole, row, false);
        digest_ = again.foldRowDigests(0, again.rowCount(), digest_);
    }
    if (PQnfields(whole) != n || rows < handedOn_ || digest_ != before) {
        PQclear(whole);
        fail(QStringLiteral("查詢在讀取途中必須重新執行，重新執行後前面已經讀出的 %1 筆資料不同了："
                            "畫面上的資料不完整，請重新查詢。")
                 .arg(handedOn_));
        return;
    }
    row_ = int(handedOn_);
    addBlock(whole, true);
}

void PgCursor::appendRow(RecordStore& store, const PGresult* r, int row, bool binary) const {
    const int n = int(readers_.size());
    for (int c = 0; c < n; ++c) {
        // Only an empty value can be a null.
        const int len = PQgetlength(r, row, c);
        if (len == 0 && PQgetisnull(r, row, c))
            store.appendNull(c);
        else if (binary)
            readers_[std::size_t(c)].appendBinary(store, c, PQgetvalue(r, row, c),
                                                  std::size_t(len));
        else
            readers_[std::size_t(c)].append(store, c, PQgetvalue(r, row, c), std::size_t(len));
    }
    store.endRow();
}

void PgCursor::appendRows(RecordStore& store, const PGresult* r, int from, int to,
                          bool binary) const {
    if (binary) {
        try {
            // Column by column: each column's type is looked at once.
            for (int c = 0; c < int(readers_.size()); ++c)
                readers_[std::size_t(c)].appendBinaryRows(store, c, r, from, to);
            store.endRows(std::size_t(to - from));
            return;
        } catch (...) {
            // Read again row by row below, which fails at the same value
            // having kept the rows before it.
            store.dropUnended();
        }
    }
    for (int row = from; row < to; ++row) {
        try {
            appendRow(store, r, row, binary);
        } catch (...) {
            store.dropUnended();
            throw;
        }
    }
}

// Makes blocks_.front() a block with rows left; false when none are.
bool PgCursor::nextRows() {
    while (true) {
        if (!blocks_.empty()) {
            if (row_ < PQntuples(blocks_.front())) return true;
            PQclear(blocks_.front());
            blocks_.pop_front();
            row_ = 0;
            continue;
        }
        if (ended_ || !host_) return false;
        host_->nextBlock(*this);
        if (blocks_.empty() && !host_) return false;
    }
}

bool PgCursor::fetch(RecordStore& store, qint64 maxRows) {
    const int n = int(readers_.size());
    qint64 done = 0;
    while ((maxRows < 0 || done < maxRows) && nextRows()) {
        const PGresult* r = blocks_.front();
        const int rows = PQntuples(r);
        int stop = rows;
        if (maxRows >= 0 && maxRows - done < stop - row_) stop = row_ + int(maxRows - done);
        const bool binary = n > 0 && PQfformat(r, 0) == 1;
        const std::size_t first = store.rowCount();
        appendRows(store, r, row_, stop, binary);
        // Rows of a server cursor may have to be found again in a run of the
        // statement made afresh, which reads them in text form: the values
        // stored are what is compared.
        if (!text_.isEmpty()) digest_ = store.foldRowDigests(first, store.rowCount(), digest_);
        done += stop - row_;
        handedOn_ += stop - row_;
        row_ = stop;
    }
    const bool more = !blocks_.empty() || (!ended_ && host_);
    if (!more && !error_.isEmpty()) {
        const QString why = error_;
        error_.clear();
        throw DataError(QStringLiteral("%1\n%2").arg(why, sql_));
    }
    return more;
}

} // namespace kelu::data
