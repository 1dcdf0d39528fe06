// The data layer against the bare engine, on SQLite and (when a server is
// given) PostgreSQL, also through a relay that puts the server 1 ms away:
// opening a large table, saving inserts, updates, deletes and a document,
// and the memory a row costs. Each benchmark times both sides in the same
// iteration, checks that they did the same work, and reports the ratio.
//
//   data_bench [--pg="Provider=PostgreSQL;...;Data Source=host,port"]
//
// Without --pg the server named by KELU_TEST_PG is used, if any.
#include "bench/BenchSupport.h"
#include "bench/DelayProxy.h"
#include "platform/data/Connection.h"
#include "platform/data/ConnectionString.h"
#include "platform/data/DataSet.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <libpq-fe.h>
#include <malloc.h>
#include <sqlite3.h>
#include <string>
#include <thread>
#include <unordered_map>

using namespace kelu::data;
using kelu::bench::Clock;
using kelu::bench::msSince;

namespace {

constexpr int kBigRows = 1000000;
constexpr int kSaveRows = 10000;

QString pgConnection; // empty: no server for this run

// ------------------------------------------------------------ bare engines

// A value as a program that knows its types would hold it.
struct Value {
    enum Kind { Int, Double, Text } kind = Int;
    std::int64_t i = 0;
    double d = 0;
    std::string t;
};
using Row = std::vector<Value>;

void setInt(Value& v, std::int64_t i) {
    v.kind = Value::Int;
    v.i = i;
}
void setDouble(Value& v, double d) {
    v.kind = Value::Double;
    v.d = d;
}
// prefix followed by n, built in place.
void setText(Value& v, const char* prefix, std::int64_t n) {
    v.kind = Value::Text;
    v.t.assign(prefix);
    char buf[24];
    v.t.append(buf, std::to_chars(buf, buf + sizeof buf, n).ptr);
}
void setText(Value& v, const char* text) {
    v.kind = Value::Text;
    v.t.assign(text);
}
// The same for the dataset side: a Qt program's text, built in place in the
// same way (its room used again from row to row).
void setText(QString& text, const char* prefix, std::int64_t n) {
    text.resize(0);
    text.append(QLatin1String(prefix));
    char buf[24];
    text.append(QLatin1String(buf, std::to_chars(buf, buf + sizeof buf, n).ptr));
}

// "YYYY-MM-DD HH:MM:SS[.fff]" to milliseconds since 1970: what a program
// that keeps its dates as numbers does with each one it reads.
std::int64_t parseStamp(const char* s, std::size_t len) {
    auto num = [&](std::size_t at, std::size_t n) {
        int v = 0;
        for (std::size_t k = at; k < at + n && k < len; ++k)
            v = v * 10 + (s[k] - '0');
        return v;
    };
    int y = num(0, 4);
    const unsigned m = unsigned(num(5, 2)), d = unsigned(num(8, 2));
    y -= m <= 2;
    const int era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const std::int64_t days = std::int64_t(era) * 146097 + std::int64_t(doe) - 719468;
    std::int64_t ms = 0;
    if (len >= 19) ms = (num(11, 2) * 3600 + num(14, 2) * 60 + num(17, 2)) * 1000LL;
    if (len >= 23 && s[19] == '.') ms += num(20, 3);
    return days * 86400000 + ms;
}

// What a bare read did: rows, non-null values, their raw bytes (8 for a
// number or date, the length of a text).
struct Scan {
    std::size_t rows = 0, values = 0, bytes = 0;
    bool operator==(const Scan&) const = default;
};

// What the benchmarks ask of an engine without the data layer.
class Bare {
public:
    virtual ~Bare() = default;
    // Reads every value of every row. With convert, each value ends up as a
    // program would use it (numbers and dates as numbers, texts where the
    // engine put them); without, each value is only touched as the engine
    // gives it.
    virtual Scan scan(const char* sql, bool convert) = 0;
    virtual void exec(const char* sql) = 0;
    // The first row's values as text, joined by '|'.
    virtual std::string first(const char* sql) = 0;
    // Runs sql once per row with the values each call of fill gives, all in
    // one transaction, on a statement prepared once.
    using Fill = std::function<void(int i, Row& values)>;
    virtual void batch(const char* sql, int rows, const Fill& fill) = 0;
    // A statement prepared now, outside any timer, for runPrepared.
    virtual void prepare(const std::string& name, const char* sql) = 0;
    // Runs each part's prepared statement once per row, the parts in order,
    // all in one transaction.
    struct Part {
        std::string name;
        int rows;
        Fill fill;
    };
    virtual void runPrepared(const std::vector<Part>& parts) = 0;
};

class BareSqlite : public Bare {
public:
    explicit BareSqlite(const QString& path) {
        sqlite3_open_v2(path.toUtf8().constData(), &db_, SQLITE_OPEN_READWRITE, nullptr);
    }
    ~BareSqlite() override {
        for (auto& [name, st] : prepared_)
            sqlite3_finalize(st);
        sqlite3_close(db_);
    }
    Scan scan(const char* sql, bool convert) override {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db_, sql, -1, &st, nullptr);
        const int n = sqlite3_column_count(st);
        // A date stored as text is a date: 8 bytes in any engine. Asked once
        // per column, as a program knows its columns.
        std::vector<char> date(std::size_t(n), 0);
        for (int c = 0; c < n; ++c) {
            const char* t = sqlite3_column_decltype(st, c);
            date[std::size_t(c)] = t && std::strcmp(t, "datetime") == 0;
        }
        Scan s;
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int c = 0; c < n; ++c) {
                switch (sqlite3_column_type(st, c)) {
                case SQLITE_INTEGER:
                    benchmark::DoNotOptimize(sqlite3_column_int64(st, c));
                    s.bytes += 8;
                    break;
                case SQLITE_FLOAT:
                    benchmark::DoNotOptimize(sqlite3_column_double(st, c));
                    s.bytes += 8;
                    break;
                case SQLITE_TEXT: {
                    const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
                    const std::size_t len = std::size_t(sqlite3_column_bytes(st, c));
                    if (date[std::size_t(c)]) {
                        if (convert)
                            benchmark::DoNotOptimize(parseStamp(t, len));
                        else
                            benchmark::DoNotOptimize(t);
                        s.bytes += 8;
                    } else {
                        benchmark::DoNotOptimize(t);
                        s.bytes += len;
                    }
                    break;
                }
                default:
                    continue;
                }
                ++s.values;
            }
            ++s.rows;
        }
        sqlite3_finalize(st);
        return s;
    }
    void exec(const char* sql) override { sqlite3_exec(db_, sql, nullptr, nullptr, nullptr); }
    std::string first(const char* sql) override {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db_, sql, -1, &st, nullptr);
        std::string out;
        if (sqlite3_step(st) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                if (c) out += '|';
                if (const unsigned char* t = sqlite3_column_text(st, c))
                    out += reinterpret_cast<const char*>(t);
            }
        }
        sqlite3_finalize(st);
        return out;
    }
    void batch(const char* sql, int rows, const Fill& fill) override {
        exec("begin");
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db_, sql, -1, &st, nullptr);
        run(st, rows, fill);
        sqlite3_finalize(st);
        exec("commit");
    }
    void prepare(const std::string& name, const char* sql) override {
        sqlite3_stmt*& st = prepared_[name];
        sqlite3_finalize(st);
        sqlite3_prepare_v2(db_, sql, -1, &st, nullptr);
    }
    void runPrepared(const std::vector<Part>& parts) override {
        exec("begin");
        for (const Part& p : parts)
            run(prepared_.at(p.name), p.rows, p.fill);
        exec("commit");
    }

private:
    void run(sqlite3_stmt* st, int rows, const Fill& fill) {
        Row values;
        for (int i = 1; i <= rows; ++i) {
            fill(i, values);
            for (std::size_t k = 0; k < values.size(); ++k) {
                const Value& v = values[k];
                const int idx = int(k) + 1;
                switch (v.kind) {
                case Value::Int:
                    sqlite3_bind_int64(st, idx, v.i);
                    break;
                case Value::Double:
                    sqlite3_bind_double(st, idx, v.d);
                    break;
                case Value::Text:
                    sqlite3_bind_text(st, idx, v.t.data(), int(v.t.size()), SQLITE_STATIC);
                    break;
                }
            }
            // A row given back is read as the engine holds it.
            if (sqlite3_step(st) == SQLITE_ROW)
                for (int c = 0; c < sqlite3_column_count(st); ++c)
                    benchmark::DoNotOptimize(sqlite3_column_type(st, c) == SQLITE_TEXT
                                                 ? sqlite3_column_bytes(st, c)
                                                 : sqlite3_column_int64(st, c));
            sqlite3_reset(st);
        }
    }

    std::unordered_map<std::string, sqlite3_stmt*> prepared_;
    sqlite3* db_ = nullptr;
};

class BarePg : public Bare {
public:
    explicit BarePg(const QString& connectionString) {
        conn_ = PQconnectdb(kelu::bench::pgConnectInfo(connectionString).constData());
        exec("set client_min_messages to warning");
    }
    ~BarePg() override { PQfinish(conn_); }
    bool ok() const { return PQstatus(conn_) == CONNECTION_OK; }
    Scan scan(const char* sql, bool convert) override {
        PGresult* res = PQexec(conn_, sql);
        const std::vector<Kind> kinds = kindsOf(res);
        Scan s;
        s.rows = std::size_t(PQntuples(res));
        for (int r = 0; r < PQntuples(res); ++r)
            take(res, r, kinds, convert, s);
        PQclear(res);
        return s;
    }
    // The same row by row, in single-row mode as the dataset reads: the
    // faster of the two ways is the baseline.
    Scan scanRows(const char* sql) {
        PQsendQuery(conn_, sql);
        PQsetSingleRowMode(conn_);
        Scan s;
        std::vector<Kind> kinds;
        while (PGresult* res = PQgetResult(conn_)) {
            if (PQresultStatus(res) == PGRES_SINGLE_TUPLE) {
                if (kinds.empty()) kinds = kindsOf(res);
                take(res, 0, kinds, true, s);
                ++s.rows;
            }
            PQclear(res);
        }
        return s;
    }
    // Reads sql by COPY in binary form, handing each row's values to
    // value(column, bytes or null, length) and counting rows in s.
    template <typename Value> Scan copyRows(const char* sql, Value value) {
        PGresult* res = PQexec(conn_, (std::string("copy (") + sql + ") to stdout binary").c_str());
        const bool copying = PQresultStatus(res) == PGRES_COPY_OUT;
        PQclear(res);
        Scan s;
        if (!copying) return s;
        bool header = true;
        char* buf = nullptr;
        int len = 0;
        while ((len = PQgetCopyData(conn_, &buf, 0)) > 0) {
            const char* p = buf;
            const char* end = buf + len;
            // Signature, flags and header extension come before the first row.
            if (header) {
                header = false;
                p += 11 + 4;
                p += 4 + be32(p);
            }
            const int fields = std::int16_t(be16(p));
            p += 2;
            if (fields < 0) {
                PQfreemem(buf);
                continue;
            }
            for (int c = 0; c < fields && p < end; ++c) {
                const std::int32_t n = std::int32_t(be32(p));
                p += 4;
                value(std::size_t(c), n < 0 ? nullptr : p, n, s);
                if (n > 0) p += n;
            }
            ++s.rows;
            PQfreemem(buf);
        }
        while (PGresult* r = PQgetResult(conn_))
            PQclear(r);
        return s;
    }
    // The same rows by COPY in binary form: no text to write on the server
    // nor to parse here, each row one buffer of values in network order.
    // The column types come from describing the statement, outside the timer.
    Scan scanCopy(const char* sql, const std::vector<Oid>& types) {
        return copyRows(sql, [&](std::size_t c, const char* p, std::int32_t n, Scan& s) {
            if (!p) return;
            ++s.values;
            switch (types[c]) {
            case 20:
                benchmark::DoNotOptimize(std::int64_t(be64(p)));
                s.bytes += 8;
                break;
            case 21:
                benchmark::DoNotOptimize(std::int16_t(be16(p)));
                s.bytes += 8;
                break;
            case 23:
                benchmark::DoNotOptimize(std::int32_t(be32(p)));
                s.bytes += 8;
                break;
            case 701: {
                const std::uint64_t bits = be64(p);
                double d = 0;
                std::memcpy(&d, &bits, sizeof d);
                benchmark::DoNotOptimize(d);
                s.bytes += 8;
                break;
            }
            case 1700:
                benchmark::DoNotOptimize(numericValue(p));
                s.bytes += 8;
                break;
            case 1114:
                // Microseconds since 2000-01-01 to milliseconds since 1970.
                benchmark::DoNotOptimize(std::int64_t(be64(p)) / 1000 + 946684800000LL);
                s.bytes += 8;
                break;
            default:
                benchmark::DoNotOptimize(p);
                s.bytes += std::size_t(n);
            }
        });
    }
    // The column types of sql's result.
    std::vector<Oid> columnTypes(const char* sql) {
        PGresult* res = PQexec(conn_, (std::string(sql) + " limit 0").c_str());
        std::vector<Oid> types;
        for (int c = 0; c < PQnfields(res); ++c)
            types.push_back(PQftype(res, c));
        PQclear(res);
        return types;
    }
    // The values a bare read keeps of one column.
    struct KeptColumn {
        std::vector<std::int64_t> ints;
        std::vector<double> doubles;
        std::string text;
        std::vector<std::size_t> ends;
        std::vector<bool> nulls;
    };
    // Row by row as well, but keeping every value as a program that holds
    // the rows would: numbers and dates converted into a typed array per
    // column, texts in one buffer per column with their ends, a null mark
    // per value, every array sized ahead from what an earlier read of the
    // same statement found. Everything kept is given back before returning.
    Scan scanKept(const char* sql, std::size_t rows, const std::vector<std::size_t>& textBytes) {
        PQsendQuery(conn_, sql);
        PQsetSingleRowMode(conn_);
        Scan s;
        std::vector<Kind> kinds;
        std::vector<KeptColumn> columns;
        while (PGresult* res = PQgetResult(conn_)) {
            if (PQresultStatus(res) == PGRES_SINGLE_TUPLE) {
                if (kinds.empty()) {
                    kinds = kindsOf(res);
                    columns.resize(kinds.size());
                    for (std::size_t c = 0; c < kinds.size(); ++c) {
                        KeptColumn& col = columns[c];
                        col.nulls.reserve(rows);
                        if (kinds[c] == Int || kinds[c] == Stamp) {
                            col.ints.reserve(rows);
                        } else if (kinds[c] == Double) {
                            col.doubles.reserve(rows);
                        } else {
                            col.ends.reserve(rows);
                            if (c < textBytes.size()) col.text.reserve(textBytes[c]);
                        }
                    }
                }
                for (int c = 0; c < int(kinds.size()); ++c) {
                    KeptColumn& col = columns[std::size_t(c)];
                    const bool null = PQgetisnull(res, 0, c);
                    const char* v = PQgetvalue(res, 0, c);
                    const std::size_t len = std::size_t(PQgetlength(res, 0, c));
                    const Kind k = kinds[std::size_t(c)];
                    col.nulls.push_back(null);
                    if (k == Int) {
                        std::int64_t i = 0;
                        std::from_chars(v, v + len, i);
                        col.ints.push_back(i);
                    } else if (k == Double) {
                        double d = 0;
                        std::from_chars(v, v + len, d);
                        col.doubles.push_back(d);
                    } else if (k == Stamp) {
                        col.ints.push_back(null ? 0 : parseStamp(v, len));
                    } else {
                        col.text.append(v, len);
                        col.ends.push_back(col.text.size());
                    }
                    if (!null) {
                        ++s.values;
                        s.bytes += k == Text ? len : 8;
                    }
                }
                ++s.rows;
            }
            PQclear(res);
        }
        benchmark::DoNotOptimize(columns.data());
        return s;
    }
    // The binary COPY read keeping every value as scanKept does: the
    // fastest plain way found to do what the dataset does with its rows.
    Scan scanCopyKept(const char* sql, const std::vector<Oid>& types, std::size_t rows,
                      const std::vector<std::size_t>& textBytes) {
        std::vector<KeptColumn> columns(types.size());
        for (std::size_t c = 0; c < types.size(); ++c) {
            KeptColumn& col = columns[c];
            col.nulls.reserve(rows);
            switch (types[c]) {
            case 20:
            case 21:
            case 23:
            case 1114:
                col.ints.reserve(rows);
                break;
            case 701:
            case 1700:
                col.doubles.reserve(rows);
                break;
            default:
                col.ends.reserve(rows);
                if (c < textBytes.size()) col.text.reserve(textBytes[c]);
            }
        }
        const Scan s = copyRows(sql, [&](std::size_t c, const char* p, std::int32_t n, Scan& s) {
            KeptColumn& col = columns[c];
            const bool null = !p;
            col.nulls.push_back(null);
            const Oid t = types[c];
            const bool word = t == 20 || t == 21 || t == 23 || t == 1114;
            if (word) {
                std::int64_t v = 0;
                if (!null)
                    v = t == 20   ? std::int64_t(be64(p))
                        : t == 21 ? std::int16_t(be16(p))
                        : t == 23 ? std::int32_t(be32(p))
                                  : std::int64_t(be64(p)) / 1000 + 946684800000LL;
                col.ints.push_back(v);
            } else if (t == 701 || t == 1700) {
                double d = 0;
                if (!null && t == 701) {
                    const std::uint64_t bits = be64(p);
                    std::memcpy(&d, &bits, sizeof d);
                } else if (!null) {
                    d = numericValue(p);
                }
                col.doubles.push_back(d);
            } else {
                if (!null) col.text.append(p, std::size_t(n));
                col.ends.push_back(col.text.size());
            }
            if (!null) {
                ++s.values;
                s.bytes += word || t == 701 || t == 1700 ? 8 : std::size_t(n);
            }
        });
        benchmark::DoNotOptimize(columns.data());
        return s;
    }
    // The bytes of each column's values over the whole result, to size the
    // kept read's buffers ahead.
    std::vector<std::size_t> columnBytes(const char* sql) {
        PGresult* res = PQexec(conn_, sql);
        std::vector<std::size_t> bytes(std::size_t(PQnfields(res)), 0);
        for (int r = 0; r < PQntuples(res); ++r)
            for (int c = 0; c < PQnfields(res); ++c)
                bytes[std::size_t(c)] += std::size_t(PQgetlength(res, r, c));
        PQclear(res);
        return bytes;
    }
    void exec(const char* sql) override { PQclear(PQexec(conn_, sql)); }
    std::string first(const char* sql) override {
        PGresult* res = PQexec(conn_, sql);
        std::string out;
        if (PQresultStatus(res) == PGRES_TUPLES_OK && PQntuples(res) > 0) {
            for (int c = 0; c < PQnfields(res); ++c) {
                if (c) out += '|';
                out += PQgetvalue(res, 0, c);
            }
        }
        PQclear(res);
        return out;
    }
    // Pipelined in the fastest plain way: every statement goes out without
    // waiting for an answer, the transaction's begin and end and the prepare
    // with them, and one sync at the end, after which the answers are read
    // (libpq takes them in while it waits to send, so nothing stalls).
    void batch(const char* sql, int rows, const Fill& fill) override {
        PQenterPipelineMode(conn_);
        command("begin");
        PQsendPrepare(conn_, "bare", sql, 0, nullptr);
        sent();
        send("bare", rows, fill);
        command("deallocate bare");
        command("commit");
        sync();
        PQexitPipelineMode(conn_);
    }
    void prepare(const std::string& name, const char* sql) override {
        PQclear(PQexec(conn_, ("deallocate " + name).c_str()));
        PQclear(PQprepare(conn_, name.c_str(), sql, 0, nullptr));
    }
    void runPrepared(const std::vector<Part>& parts) override {
        PQenterPipelineMode(conn_);
        command("begin");
        for (const Part& p : parts)
            send(p.name.c_str(), p.rows, p.fill);
        command("commit");
        sync();
        PQexitPipelineMode(conn_);
    }
    // Answers that were errors, over all pipelines: none is expected.
    int failures() const { return failures_; }

private:
    static std::uint16_t be16(const char* p) {
        const auto* u = reinterpret_cast<const unsigned char*>(p);
        return std::uint16_t(u[0] << 8 | u[1]);
    }
    static std::uint32_t be32(const char* p) { return std::uint32_t(be16(p)) << 16 | be16(p + 2); }
    static std::uint64_t be64(const char* p) { return std::uint64_t(be32(p)) << 32 | be32(p + 4); }
    // A numeric's base-10000 digits as a double.
    static double numericValue(const char* p) {
        const int digits = std::int16_t(be16(p));
        const int weight = std::int16_t(be16(p + 2));
        const std::uint16_t sign = be16(p + 4);
        double v = 0;
        for (int i = 0; i < digits; ++i)
            v = v * 10000 + be16(p + 8 + 2 * i);
        v *= std::pow(10000.0, weight - digits + 1);
        return sign == 0x4000 ? -v : v;
    }

    enum Kind : char { Text, Int, Double, Stamp };
    static std::vector<Kind> kindsOf(const PGresult* res) {
        std::vector<Kind> kind(static_cast<std::size_t>(PQnfields(res)));
        for (int c = 0; c < PQnfields(res); ++c) {
            switch (PQftype(res, c)) {
            case 20: // int8, int2, int4
            case 21:
            case 23:
                kind[std::size_t(c)] = Int;
                break;
            case 700: // float4, float8, numeric
            case 701:
            case 1700:
                kind[std::size_t(c)] = Double;
                break;
            case 1114: // timestamp
                kind[std::size_t(c)] = Stamp;
                break;
            default:
                kind[std::size_t(c)] = Text;
            }
        }
        return kind;
    }
    static void take(const PGresult* res, int r, const std::vector<Kind>& kinds, bool convert,
                     Scan& s) {
        for (int c = 0; c < int(kinds.size()); ++c) {
            if (PQgetisnull(res, r, c)) continue;
            const char* v = PQgetvalue(res, r, c);
            const std::size_t len = std::size_t(PQgetlength(res, r, c));
            ++s.values;
            const Kind k = kinds[std::size_t(c)];
            s.bytes += k == Text ? len : 8;
            if (!convert || k == Text) {
                benchmark::DoNotOptimize(v);
            } else if (k == Int) {
                std::int64_t i = 0;
                std::from_chars(v, v + len, i);
                benchmark::DoNotOptimize(i);
            } else if (k == Double) {
                double d = 0;
                std::from_chars(v, v + len, d);
                benchmark::DoNotOptimize(d);
            } else {
                benchmark::DoNotOptimize(parseStamp(v, len));
            }
        }
    }
    void command(const char* sql) {
        PQsendQueryParams(conn_, sql, 0, nullptr, nullptr, nullptr, nullptr, 0);
        sent();
    }
    void send(const char* name, int rows, const Fill& fill) {
        Row values;
        for (int i = 1; i <= rows; ++i) {
            fill(i, values);
            text_.resize(values.size());
            pointers_.resize(values.size());
            for (std::size_t k = 0; k < values.size(); ++k) {
                const Value& v = values[k];
                char buf[32];
                switch (v.kind) {
                case Value::Int:
                    text_[k].assign(buf, std::to_chars(buf, buf + sizeof buf, v.i).ptr);
                    pointers_[k] = text_[k].c_str();
                    break;
                case Value::Double:
                    text_[k].assign(buf, std::to_chars(buf, buf + sizeof buf, v.d).ptr);
                    pointers_[k] = text_[k].c_str();
                    break;
                case Value::Text:
                    pointers_[k] = v.t.c_str();
                    break;
                }
            }
            PQsendQueryPrepared(conn_, name, int(pointers_.size()), pointers_.data(), nullptr,
                                nullptr, 0);
            sent();
        }
    }
    void sent() { ++inFlight_; }
    // Ends the pipeline's current part and reads every answer up to it.
    void sync() {
        if (inFlight_ == 0) return;
        PQpipelineSync(conn_);
        inFlight_ = 0;
        for (;;) {
            PGresult* r = PQgetResult(conn_);
            if (!r) {
                if (PQstatus(conn_) != CONNECTION_OK) return;
                continue;
            }
            const ExecStatusType st = PQresultStatus(r);
            if (st == PGRES_TUPLES_OK && PQntuples(r) == 1)
                for (int c = 0; c < PQnfields(r); ++c)
                    benchmark::DoNotOptimize(PQgetvalue(r, 0, c));
            PQclear(r);
            if (st == PGRES_PIPELINE_SYNC) return;
            if (st == PGRES_FATAL_ERROR || st == PGRES_PIPELINE_ABORTED) ++failures_;
        }
    }

    PGconn* conn_ = nullptr;
    int inFlight_ = 0;
    int failures_ = 0;
    std::vector<std::string> text_;
    std::vector<const char*> pointers_;
};

// ------------------------------------------------------------ the engines

struct Engine {
    QString connectionString;
    std::unique_ptr<Bare> bare;
    const char* timestamp;              // the engine's date-time type
    std::unique_ptr<QTemporaryDir> dir; // SQLite's file
};

// A SQLite file in dir holding bigitem with rows rows.
Engine sqliteIn(std::unique_ptr<QTemporaryDir> dir, int rows) {
    Engine x;
    QString path;
    x.dir = std::move(dir);
    x.connectionString = kelu::bench::createBigSqlite(*x.dir, rows, &path);
    x.bare = std::make_unique<BareSqlite>(path);
    x.timestamp = "datetime";
    return x;
}

// In the temporary folder, on disk.
Engine& sqliteEngine() {
    static Engine e = sqliteIn(std::make_unique<QTemporaryDir>(), kBigRows);
    return e;
}

// In memory-backed storage (tmpfs), for the saves: there the commit's sync to
// disk does not hide the program's own cost.
Engine& sqliteTmpfsEngine() {
    static Engine e =
        sqliteIn(std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/kelu-bench-XXXXXX")), 1);
    return e;
}

Engine& pgEngine() {
    static Engine e = [] {
        Engine x;
        x.connectionString = pgConnection;
        Connection c;
        c.open(pgConnection);
        kelu::db::createBigTable(c, kBigRows);
        c.execute("analyze bigitem");
        x.bare = std::make_unique<BarePg>(pgConnection);
        x.timestamp = "timestamp";
        return x;
    }();
    return e;
}

// The same server one millisecond away each way: both sides connect through
// a relay that holds every packet that long.
Engine& pgFarEngine() {
    static Engine e = [] {
        Engine x;
        ConnectionString cs = ConnectionString::parse(pgConnection);
        const int port = cs.dataSource.contains(',') ? cs.dataSource.section(',', 1).toInt() : 5432;
        static kelu::bench::DelayProxy proxy(port, std::chrono::milliseconds(1));
        x.connectionString = pgConnection;
        x.connectionString.replace(cs.dataSource, QStringLiteral("127.0.0.1,%1").arg(proxy.port()));
        x.bare = std::make_unique<BarePg>(x.connectionString);
        x.timestamp = "timestamp";
        return x;
    }();
    return e;
}

using EngineFn = Engine& (*)();

// ------------------------------------------------------------ opening

// Rows and non-null values a dataset holds, counted as the bare scan counts them.
Scan held(DataSet& ds) {
    Scan s;
    const RecordStore& store = ds.store();
    s.rows = store.rowCount();
    for (std::size_t r = 0; r < store.rowCount(); ++r)
        for (int c = 0; c < store.columnCount(); ++c)
            s.values += !store.isNull(r, c);
    return s;
}

void openMillionRows(benchmark::State& state, EngineFn engine) {
    Engine& e = engine();
    Connection c;
    c.open(e.connectionString);
    const char* sql = "select * from bigitem";
    double cpuMs = 0;
    double bareMs = 0, rawMs = 0, rowsMs = 0, copyMs = 0, keptMs = 0, copyKeptMs = 0, openMs = 0,
           firstMs = 0;
    std::vector<std::size_t> keptBytes;
    std::vector<Oid> types;
    if (auto* pg = dynamic_cast<BarePg*>(e.bare.get())) {
        keptBytes = pg->columnBytes(sql);
        types = pg->columnTypes(sql);
    }
    // The sides take turns at going first, so what one leaves in the
    // caches (and the memory it gave back) favours neither.
    bool bareFirst = true;
    for (auto _ : state) {
        Scan bare, raw;
        auto runBare = [&] {
            auto t = Clock::now();
            bare = e.bare->scan(sql, true);
            bareMs += msSince(t);
            t = Clock::now();
            raw = e.bare->scan(sql, false);
            rawMs += msSince(t);
            if (auto* pg = dynamic_cast<BarePg*>(e.bare.get())) {
                t = Clock::now();
                const Scan rows = pg->scanRows(sql);
                rowsMs += msSince(t);
                if (!(rows == bare)) state.SkipWithError("the two bare reads differ");
                t = Clock::now();
                const Scan copied = pg->scanCopy(sql, types);
                copyMs += msSince(t);
                if (!(copied == bare)) state.SkipWithError("the binary copy read differs");
                t = Clock::now();
                const Scan kept = pg->scanKept(sql, bare.rows, keptBytes);
                keptMs += msSince(t);
                if (!(kept == bare)) state.SkipWithError("the bare read that keeps differs");
                t = Clock::now();
                const Scan copyKept = pg->scanCopyKept(sql, types, bare.rows, keptBytes);
                copyKeptMs += msSince(t);
                if (!(copyKept == bare)) state.SkipWithError("the copy read that keeps differs");
            }
        };
        Scan got;
        double ms = 0;
        auto runDataSet = [&] {
            DataSet ds;
            ds.setConnection(&c);
            ds.setCommandText(sql);
            auto t = Clock::now();
            ds.open();
            for (int i = 0; i < 100 && !ds.eof(); ++i, ds.next())
                benchmark::DoNotOptimize(ds.field(1)->value());
            firstMs += msSince(t);
            ds.close();
            t = Clock::now();
            const std::clock_t c0 = std::clock();
            ds.open();
            ds.fetchAll();
            ms = msSince(t);
            cpuMs += double(std::clock() - c0) * 1000.0 / CLOCKS_PER_SEC;
            openMs += ms;
            got = held(ds);
        };
        if (bareFirst) {
            runBare();
            runDataSet();
        } else {
            runDataSet();
            runBare();
        }
        bareFirst = !bareFirst;
        if (got.rows != bare.rows || got.values != bare.values || !(raw == bare))
            state.SkipWithError("the two sides read different rows or values");
        state.SetIterationTime(ms / 1000.0);
    }
    const double n = double(state.iterations());
    if (rowsMs > 0) {
        state.counters["bare_whole_ms"] = bareMs / n;
        state.counters["bare_rows_ms"] = rowsMs / n;
        state.counters["bare_copy_ms"] = copyMs / n;
        state.counters["bare_kept_rows_ms"] = keptMs / n;
        state.counters["bare_kept_copy_ms"] = copyKeptMs / n;
        // Beside the fastest read that keeps nothing, for the record...
        const double discardMs = std::min({bareMs, rowsMs, copyMs});
        state.counters["bare_discard_ms"] = discardMs / n;
        state.counters["discard_ratio"] = openMs / discardMs;
        // ...the figure is against the fastest that keeps what it reads, as
        // the dataset does.
        bareMs = std::min(keptMs, copyKeptMs);
    }
    state.counters["bare_ms"] = bareMs / n;
    state.counters["bare_raw_ms"] = rawMs / n;
    state.counters["dataset_ms"] = openMs / n;
    state.counters["ratio"] = openMs / bareMs;
    state.counters["raw_ratio"] = openMs / rawMs;
    state.counters["first100_ms"] = firstMs / n;
    state.counters["dataset_cpu_ms"] = cpuMs / n;
}

// ------------------------------------------------------------ saving

// Runs both sides once an iteration, taking turns at going first so the
// order stays out of the figures. Each side returns its time and what it
// left behind; verify says what differs between the two, or nothing.
// Returns the total times of the bare side and of the project's.
template <typename Bare, typename Mine, typename Verify>
std::pair<double, double> alternate(benchmark::State& state, Bare runBare, Mine runMine,
                                    Verify verify) {
    double bareMs = 0, mineMs = 0;
    bool bareFirst = true;
    for (auto _ : state) {
        std::pair<double, std::string> bare, mine;
        if (bareFirst) {
            bare = runBare();
            mine = runMine();
        } else {
            mine = runMine();
            bare = runBare();
        }
        bareFirst = !bareFirst;
        bareMs += bare.first;
        mineMs += mine.first;
        if (const std::string why = verify(bare.second, mine.second); !why.empty())
            state.SkipWithError(why.c_str());
        state.SetIterationTime(mine.first / 1000.0);
    }
    return {bareMs, mineMs};
}

enum class Save { Insert, Update, Delete };

// A save comes long after the open that read its rows: by then the server has
// answered the end of the open's cursors too, which the data layer sends
// without waiting (on PostgreSQL, through the relay, that answer is 2 ms away).
void untilOpenIsOver() {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

// What a table holds, to compare the two sides' work.
std::string contents(Bare& bare, const char* table) {
    return bare.first((std::string("select count(*), sum(id), sum(qty), sum(length(item_name)), "
                                   "min(item_name), max(item_code), min(created) from ") +
                       table)
                          .c_str());
}

// Row i of target as stored, into v[at, at + 5): what an insert writes and
// what finds the row again.
void setStoredRow(Row& v, std::size_t at, int i) {
    setInt(v[at], i);
    setText(v[at + 1], "B", i);
    setText(v[at + 2], "Bulk item ", i);
    setDouble(v[at + 3], i * 0.5);
    setText(v[at + 4], "2024-01-01 08:00:00");
}

void saveRows(benchmark::State& state, EngineFn engine, Save kind) {
    Engine& e = engine();
    Connection c;
    c.open(e.connectionString);
    const std::string create =
        std::string("create table target (id integer primary key, item_code varchar(20), "
                    "item_name varchar(40), qty double precision, created ") +
        e.timestamp + ")";
    const bool sqlite = c.provider() == Provider::SQLite;
    const std::string n = std::to_string(kSaveRows);
    auto reset = [&] {
        e.bare->exec("drop table if exists target");
        e.bare->exec(create.c_str());
        if (kind == Save::Insert) return;
        e.bare->exec(
            (sqlite ? "insert into target with recursive n(i) as (select 1 union all select i + "
                      "1 from n where i < " +
                          n +
                          ") select i, 'B' || i, 'Bulk item ' || i, i * 0.5, "
                          "'2024-01-01 08:00:00' from n"
                    : "insert into target select i, 'B' || i, 'Bulk item ' || i, i * 0.5, "
                      "'2024-01-01 08:00:00' from generate_series(1, " +
                          n + ") as g(i)")
                .c_str());
        e.bare->exec("analyze target");
    };
    auto runBare = [&] {
        reset();
        const auto t = Clock::now();
        switch (kind) {
        // As the dataset saves: a row found by every column read, the row
        // stored read back.
        case Save::Insert:
            e.bare->batch("insert into target (id, item_code, item_name, qty, created) values "
                          "($1, $2, $3, $4, $5) returning id, item_code, item_name, qty, created",
                          kSaveRows, [](int i, Row& v) {
                              v.resize(5);
                              setStoredRow(v, 0, i);
                          });
            break;
        case Save::Update:
            e.bare->batch("update target set item_name = $1, qty = $2 where id = $3 and "
                          "item_code = $4 and item_name = $5 and qty = $6 and created = $7 "
                          "returning id, item_code, item_name, qty, created",
                          kSaveRows, [](int i, Row& v) {
                              v.resize(7);
                              setText(v[0], "Changed ", i);
                              setDouble(v[1], i * 0.25);
                              setStoredRow(v, 2, i);
                          });
            break;
        case Save::Delete:
            e.bare->batch("delete from target where id = $1 and item_code = $2 and item_name = "
                          "$3 and qty = $4 and created = $5",
                          kSaveRows, [](int i, Row& v) {
                              v.resize(5);
                              setStoredRow(v, 0, i);
                          });
            break;
        }
        const double ms = msSince(t);
        return std::make_pair(ms, contents(*e.bare, "target"));
    };
    double editMs = 0;
    auto runDataSet = [&] {
        reset();
        DataSet ds;
        ds.setConnection(&c);
        ds.setCommandText("select * from target order by id");
        ds.open();
        ds.fetchAll();
        untilOpenIsOver();
        // The edits count: the bare side builds its values inside its timer too.
        const auto t = Clock::now();
        switch (kind) {
        case Save::Insert: {
            const QDateTime when(QDate(2024, 1, 1), QTime(8, 0));
            Field* id = ds.field(0);
            Field* code = ds.field(1);
            Field* name = ds.field(2);
            Field* qty = ds.field(3);
            Field* created = ds.field(4);
            QString text;
            for (int i = 1; i <= kSaveRows; ++i) {
                ds.append();
                id->setAsInteger(i);
                setText(text, "B", i);
                code->setAsString(text);
                setText(text, "Bulk item ", i);
                name->setAsString(text);
                qty->setAsFloat(i * 0.5);
                created->setAsDateTime(when);
                ds.post();
            }
            break;
        }
        case Save::Update: {
            Field* name = ds.field(2);
            Field* qty = ds.field(3);
            QString text;
            for (ds.first(); !ds.eof(); ds.next()) {
                const qint64 i = ds.field(0)->asInteger();
                ds.edit();
                setText(text, "Changed ", i);
                name->setAsString(text);
                qty->setAsFloat(double(i) * 0.25);
                ds.post();
            }
            break;
        }
        case Save::Delete:
            for (ds.last(); !ds.isEmpty(); ds.last())
                ds.deleteRecord();
            break;
        }
        editMs += msSince(t);
        ds.updateBatch();
        const double ms = msSince(t);
        return std::make_pair(ms, contents(*e.bare, "target"));
    };
    // One save on each side first, untimed: the catalogue look-ups and the
    // statement preparing are a long-lived connection's, not a save's.
    runBare();
    runDataSet();
    editMs = 0;
    const auto [bareMs, batchMs] =
        alternate(state, runBare, runDataSet, [](const std::string& bare, const std::string& mine) {
            return bare == mine ? std::string()
                                : "the two sides left different tables: " + bare + " / " + mine;
        });
    e.bare->exec("drop table if exists target");
    state.counters["bare_ms"] = bareMs / double(state.iterations());
    state.counters["dataset_ms"] = batchMs / double(state.iterations());
    state.counters["edits_ms"] = editMs / double(state.iterations()); // of dataset_ms
    state.counters["ratio"] = batchMs / bareMs;
}

// A document: one header row and its lines saved in one transaction, the
// lines typed in before (their entry counts on the dataset side, as building
// the values does on the bare side). Both sides save on warm connections.
void saveDocument(benchmark::State& state, EngineFn engine) {
    Engine& e = engine();
    Connection c;
    c.open(e.connectionString);
    const int lines = int(state.range(0));
    e.bare->exec("drop table if exists docline");
    e.bare->exec("drop table if exists dochead");
    e.bare->exec("create table dochead (doc_no varchar(20) primary key, party varchar(20), "
                 "status varchar(2))");
    e.bare->exec("create table docline (doc_no varchar(20), line integer, item_code "
                 "varchar(20), qty double precision, price numeric(12, 2), primary key "
                 "(doc_no, line))");
    int serial = 0;
    // Prepared once, outside the timer, as the data layer keeps its
    // statements prepared on a warm connection.
    // Each row stored is read back, as the dataset reads it.
    e.bare->prepare("head", "insert into dochead (doc_no, party, status) values ($1, $2, $3) "
                            "returning doc_no, party, status");
    e.bare->prepare("line", "insert into docline (doc_no, line, item_code, qty, price) values "
                            "($1, $2, $3, $4, $5) returning doc_no, line, item_code, qty, price");
    auto runBare = [&] {
        const std::string doc = "B" + std::to_string(++serial);
        const auto t = Clock::now();
        e.bare->runPrepared({{"head", 1,
                              [&](int, Row& v) {
                                  v.resize(3);
                                  setText(v[0], doc.c_str());
                                  setText(v[1], "V001");
                                  setText(v[2], "NA");
                              }},
                             {"line", lines, [&](int i, Row& v) {
                                  v.resize(5);
                                  setText(v[0], doc.c_str());
                                  setInt(v[1], i);
                                  setText(v[2], "R00", 10 + i % 10);
                                  setDouble(v[3], i % 50 + 1);
                                  setDouble(v[4], 1.5);
                              }}});
        return std::make_pair(msSince(t), doc);
    };
    DataSet head, body;
    head.setConnection(&c);
    head.setCommandText("select * from dochead where doc_no = :doc");
    body.setConnection(&c);
    body.setCommandText("select * from docline where doc_no = :doc order by line");
    double editMs = 0;
    auto runDataSet = [&] {
        const QString doc = "S" + QString::number(++serial);
        head.close();
        head.setParamValue("doc", doc);
        head.open();
        body.close();
        body.setParamValue("doc", doc);
        body.open();
        // The screen's opens are long over by the time its user saves.
        head.fetchAll();
        body.fetchAll();
        untilOpenIsOver();
        const auto t = Clock::now();
        head.append();
        head.field(0)->setAsString(doc);
        head.field(1)->setAsString(QStringLiteral("V001"));
        head.field(2)->setAsString(QStringLiteral("NA"));
        head.post();
        Field* docNo = body.field(0);
        Field* line = body.field(1);
        Field* item = body.field(2);
        Field* qty = body.field(3);
        Field* price = body.field(4);
        QString text;
        for (int i = 1; i <= lines; ++i) {
            body.append();
            docNo->setAsString(doc);
            line->setAsInteger(i);
            setText(text, "R00", 10 + i % 10);
            item->setAsString(text);
            qty->setAsFloat(i % 50 + 1);
            price->setAsFloat(1.5);
            body.post();
        }
        editMs += msSince(t);
        c.beginTrans();
        try {
            DataSet::updateBatches({&head, &body}, nullptr, true);
            c.commitTrans();
        } catch (...) {
            c.rollbackTrans();
            throw;
        }
        return std::make_pair(msSince(t), doc.toStdString());
    };
    auto check = [&](const std::string& doc) {
        return e.bare->first(("select count(*), sum(line), sum(qty), sum(price), min(item_code), "
                              "max(item_code) from docline where doc_no = '" +
                              doc + "'")
                                 .c_str()) +
               e.bare->first(
                   ("select party, status from dochead where doc_no = '" + doc + "'").c_str());
    };
    // One save each first: catalogue look-ups and statement preparing are
    // a fresh connection's, not a document's.
    editMs = 0;
    runBare();
    runDataSet();
    editMs = 0;
    const auto [bareMs, docMs] = alternate(
        state, runBare, runDataSet, [&](const std::string& bareDoc, const std::string& myDoc) {
            const std::string bare = check(bareDoc), mine = check(myDoc);
            return bare == mine && bare.rfind(std::to_string(lines) + "|", 0) == 0
                       ? std::string()
                       : "the two sides saved different documents: " + bare + " / " + mine;
        });
    head.close();
    body.close();
    e.bare->exec("drop table if exists docline");
    e.bare->exec("drop table if exists dochead");
    const double it = double(state.iterations());
    state.counters["bare_ms"] = bareMs / it;
    state.counters["dataset_ms"] = docMs / it;
    state.counters["edits_ms"] = editMs / it; // of dataset_ms
    state.counters["ratio"] = docMs / bareMs;
}

// ------------------------------------------------------------ memory

// Bytes the process has taken from the allocator (heap and mapped blocks).
std::size_t allocatedBytes() {
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

void memoryPerRow(benchmark::State& state, EngineFn engine) {
    Engine& e = engine();
    Connection c;
    c.open(e.connectionString);
    const std::string sql = "select * from bigitem where id <= " + std::to_string(state.range(0));
    const Scan scan = e.bare->scan(sql.c_str(), false);
    const std::size_t rows = scan.rows, raw = scan.bytes;
    std::size_t held = 0;
    for (auto _ : state) {
        DataSet ds;
        ds.setConnection(&c);
        ds.setCommandText(QString::fromStdString(sql));
        // A first read warms the engine's caches, which are not the rows' cost.
        ds.open();
        ds.fetchAll();
        ds.close();
        malloc_trim(0);
        const std::size_t before = allocatedBytes();
        ds.open();
        ds.fetchAll();
        held = allocatedBytes() - before;
        if (std::size_t(ds.recordCount()) != rows) state.SkipWithError("row counts differ");
    }
    state.counters["raw_bytes_per_row"] = double(raw) / double(rows);
    state.counters["bytes_per_row"] = double(held) / double(rows);
    state.counters["memory_ratio"] = double(held) / double(raw);
}

void registerSaves(const std::string& p, EngineFn engine, int iterations) {
    const std::pair<const char*, Save> saves[] = {
        {"Inserts", Save::Insert}, {"Updates", Save::Update}, {"Deletes", Save::Delete}};
    for (const auto& [what, kind] : saves)
        benchmark::RegisterBenchmark(("Save" + std::string(what) + "/" + p).c_str(), saveRows,
                                     engine, kind)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(iterations)
            ->UseManualTime();
    benchmark::RegisterBenchmark(("SaveDocument/" + p).c_str(), saveDocument, engine)
        ->Arg(1000)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(iterations)
        ->UseManualTime();
}

void registerAll(const char* name, EngineFn engine) {
    const std::string p = name;
    benchmark::RegisterBenchmark(("OpenMillionRows/" + p).c_str(), openMillionRows, engine)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3)
        ->UseManualTime();
    registerSaves(p, engine, 6);
    benchmark::RegisterBenchmark(("MemoryPerRow/" + p).c_str(), memoryPerRow, engine)
        ->Arg(1000)
        ->Arg(100000)
        ->Arg(1000000)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::vector<char*> args;
    pgConnection = kelu::bench::takePgConnection(argc, argv, &args);
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    registerAll("sqlite", &sqliteEngine);
    if (QFileInfo(QStringLiteral("/dev/shm")).isWritable())
        registerSaves("sqlite_tmpfs", &sqliteTmpfsEngine, 6);
    if (!pgConnection.isEmpty()) {
        registerAll("postgresql", &pgEngine);
        registerSaves("postgresql_1ms", &pgFarEngine, 2);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
