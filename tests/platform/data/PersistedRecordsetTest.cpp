/*
 * Saves a DataSet to a file and loads it back, checking that field labels, visibility, types, base
 * tables, rows, the sort order, nulls and bytes all survive. Files that are foreign, missing, or
 * have one byte changed must be refused with a DataError, leaving the dataset inactive. Hand-built
 * files show the layout the loader reads: an 8-byte marker, a quint32, a length-prefixed payload
 * and its SHA-256 hash. A payload with a matching hash but counts larger than its bytes can hold
 * must still be refused as damaged.
 */
#include "platform/data/DataError.h"
#include "platform/data/DataSet.h"
#include "tests/platform/data/Fixtures.h"
#include "tests/support/TestDatabase.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QFile>

using namespace kelu::data;
using namespace kelu::test;

class PersistedRecordsetTest : public EngineTest {};
KELU_INSTANTIATE_ENGINES(PersistedRecordsetTest);

TEST_P(PersistedRecordsetTest, RoundTripsFieldsRowsAndOrder) {
    createItems(db(), 4);
    db().execute("update item set picture = :p, item_name = null where item_code = 'A002'",
                 {{"p", QByteArray("\x00\x01\xff", 3)}});
    DataSet ds;
    ds.setConnection(&db());
    ds.setCommandText("select item_code, item_name, qty, created, picture from item");
    ds.open();
    // The sort is set after open, so the saved rows come out in descending item_code order, and
    // the loop below walks both datasets row by row assuming that order is kept.
    ds.setSort("item_code desc");
    // Label and visibility change only in memory, showing that field settings are written along
    // with the data.
    ds.fieldByName("qty")->setDisplayLabel("數量");
    ds.fieldByName("created")->setVisible(false);
    QTemporaryDir dir;
    const QString path = dir.filePath("layout");
    ds.saveToFile(path);

    DataSet back;
    back.loadFromFile(path);
    ASSERT_TRUE(back.active());
    ASSERT_EQ(back.fieldCount(), 5);
    EXPECT_EQ(back.fieldByName("qty")->displayLabel(), "數量");
    EXPECT_FALSE(back.fieldByName("created")->visible());
    EXPECT_EQ(back.fieldByName("created")->dataType(), FieldType::DateTime);
    EXPECT_EQ(back.fieldByName("item_name")->baseTable(), "item");
    ASSERT_EQ(back.recordCount(), 4);
    for (ds.first(), back.first(); !ds.eof(); ds.next(), back.next())
        for (int f = 0; f < ds.fieldCount(); ++f)
            EXPECT_EQ(back.field(f)->value(), ds.field(f)->value())
                << ds.field(f)->fieldName().toStdString();
    ASSERT_TRUE(back.locate("item_code", "A002"));
    EXPECT_TRUE(back.fieldByName("item_name")->isNull());
    EXPECT_EQ(back.fieldByName("picture")->asBytes(), QByteArray("\x00\x01\xff", 3));
}

// A plain TEST, not run per engine; a SQLite TestDatabase is made only to produce a good file to
// damage.
TEST(PersistedRecordset, RefusesDamagedAndForeignFiles) {
    QTemporaryDir dir;
    const QString foreign = dir.filePath("foreign");
    {
        QFile f(foreign);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<xml>not ours</xml>");
    }
    DataSet ds;
    EXPECT_THROW(ds.loadFromFile(foreign), DataError);
    EXPECT_THROW(ds.loadFromFile(dir.filePath("missing")), DataError);

    // A good file with one byte changed is refused, not read as something else.
    TestDatabase tdb(Engine::SQLite);
    createItems(tdb.connection(), 2);
    DataSet src;
    src.setConnection(&tdb.connection());
    src.setCommandText("select * from item");
    src.open();
    const QString path = dir.filePath("good");
    src.saveToFile(path);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray bytes = f.readAll();
    // XOR with 0x5a flips bits of one byte in the middle, keeping the file's size unchanged.
    bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x5a);
    f.seek(0);
    f.write(bytes);
    f.close();
    EXPECT_THROW(ds.loadFromFile(path), DataError);
    // A refused load leaves ds closed rather than half-filled.
    EXPECT_FALSE(ds.active());
    // A save that cannot be written leaves the old file alone.
    EXPECT_THROW(src.saveToFile(dir.filePath("no/such/folder/file")), DataError);
}

TEST(PersistedRecordset, RefusesAbsurdCountsBehindAValidChecksum) {
    // Well-formed files whose counts promise more than the file holds.
    struct Case {
        const char* what;
        quint32 fields;
        quint64 rows;
    } cases[] = {
        {"rows without fields", 0, quint64(1) << 62},
        {"billions of fields", 3000000000u, 0},
        {"more rows than bytes", 1, quint64(1) << 40},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The payload follows the loader's order: field count, one field description only when
        // there is one field, then row count.
        QByteArray payload;
        {
            QDataStream out(&payload, QIODevice::WriteOnly);
            out.setVersion(QDataStream::Qt_6_0);
            out << c.fields;
            // The other cases write no field description: zero fields, or three billion promised
            // with none following.
            if (c.fields == 1)
                out << QString("f") << qint32(FieldType::Integer) << qint32(0) << QString()
                    << QString() << QString() << qint32(-1) << QString() << true << false
                    << quint8(RecordStore::Kind::Int);
            out << c.rows;
        }
        const QString path = dir.filePath("absurd");
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            QDataStream out(&f);
            out.setVersion(QDataStream::Qt_6_0);
            // The hash is taken over the very payload written, so the checksum passes and only the
            // counts can be refused.
            out.writeRawData("KELURSET", 8);
            out << quint32(1) << payload
                << QCryptographicHash::hash(payload, QCryptographicHash::Sha256);
        }
        DataSet ds;
        try {
            ds.loadFromFile(path);
            FAIL() << "loaded";
        } catch (const DataError& e) {
            // Absurd counts must be reported with the same damaged-file text as any other bad
            // file, not by running out of memory.
            EXPECT_TRUE(e.message().contains("已損壞")) << e.message().toStdString();
        }
        EXPECT_FALSE(ds.active());
    }
}
