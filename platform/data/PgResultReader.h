#pragma once

#include "platform/data/Types.h"

#include <cstddef>

typedef unsigned int Oid;
typedef struct pg_result PGresult;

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
    // How a save finds a value of the type by the value read.
    static ColumnCompare compareFor(Oid type);

    void append(RecordStore& store, int col, const char* text, std::size_t len) const;
    // Whether values of the type can come in binary form, read into the very
    // values their text gives (dates and times only as the ISO style writes
    // them).
    static bool readsBinary(Oid type);
    // A value in binary form, of a type readsBinary() allows.
    void appendBinary(RecordStore& store, int col, const char* data, std::size_t len) const;
    // Column col of rows [from, to) of a result in binary form, appended in
    // order: a million-row read takes this for every column of every block.
    void appendBinaryRows(RecordStore& store, int col, const PGresult* r, int from, int to) const;
    // The same into a row the store holds already (values read back after a save).
    void put(RecordStore& store, std::size_t row, int col, const char* text, std::size_t len) const;

private:
    template <typename Sink> void read(Sink& sink, const char* s, std::size_t len) const;
    template <typename Take>
    static void eachValue(RecordStore& store, int col, const PGresult* r, int from, int to,
                          Take take);

    // How a value in binary form is read.
    enum class Binary : unsigned char {
        None,
        Int2,
        Int4,
        Int8,
        Oid,
        Boolean,
        Double,
        Numeric,
        Date,
        Stamp,
        Bytes,
        Text
    };

    Read read_ = Read::Text;
    Binary binary_ = Binary::None;
};

} // namespace kelu::data
