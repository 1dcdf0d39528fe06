#pragma once

#include "platform/data/Types.h"

#include <cstddef>

typedef unsigned int Oid;

namespace kelu::data {

class RecordStore;

// Turns one column's values, as PostgreSQL sends them in text form, into the
// record store's own: numbers parsed in place, dates and times as wall-clock
// codes with no time-zone lookup, numerics and microseconds a stored word
// would round kept as their exact text beside it.
class PgColumnReader {
public:
    enum class Read : unsigned char {
        Integer,
        Boolean,
        Double,
        Numeric,
        Stamp,
        StampZone,
        Bytes,
        Text
    };

    static PgColumnReader forType(Oid type);
    static FieldType fieldType(Oid type, int modifier, int* size);

    void append(RecordStore& store, int col, const char* text, std::size_t len) const;

private:
    Read read_ = Read::Text;
};

} // namespace kelu::data
