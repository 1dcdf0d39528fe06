#include "platform/data/PgCursor.h"

#include "platform/data/DataError.h"
#include "platform/data/RecordStore.h"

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
        for (int row = row_; row < stop; ++row) {
            for (int c = 0; c < n; ++c) {
                // Only an empty value can be a null.
                const int len = PQgetlength(r, row, c);
                if (len == 0 && PQgetisnull(r, row, c))
                    store.appendNull(c);
                else
                    readers_[std::size_t(c)].append(store, c, PQgetvalue(r, row, c),
                                                    std::size_t(len));
            }
            store.endRow();
        }
        done += stop - row_;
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
