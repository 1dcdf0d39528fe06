#include "client/screens/entry/DefaultScripts.h"

#include "client/foundation/startup/SysDataModule.h"
#include "platform/data/DataError.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/data/SqlText.h"
#include "platform/data/TypedValue.h"
#include "platform/gui/MessageService.h"

#include <QDateTime>
#include <functional>

namespace kelu::client {

using kelu::data::DataError;
using kelu::data::DataSet;
using kelu::data::Field;
using kelu::data::FieldType;

namespace {

// Upper case of the ASCII letters only; other text stays as typed.
QString asciiUpper(QString s) {
    for (QChar& c : s)
        if (c.unicode() >= 'a' && c.unicode() <= 'z') c = QChar(c.unicode() - 'a' + 'A');
    return s;
}

} // namespace

void ApplyDefaultScript(const QString& script, DataSet& dataSet) {
    ApplyDefaultScript(script, [&dataSet](const QString& name, const QString& value) {
        Field* f = name.isEmpty() ? nullptr : dataSet.findField(name);
        if (!f) return false;
        // Refused as typed text is: SQLite would store a text longer than
        // its column, the other engines refuse it only at the save.
        if (const QString why = kelu::data::typedValueRefusal(*f, value); !why.isEmpty())
            throw kelu::data::ValueError(why);
        f->setValue(value);
        return true;
    });
}

void ApplyDefaultScript(const QString& script,
                        const std::function<bool(const QString&, const QString&)>& assign) {
    if (script.isEmpty()) return;
    const QString text = script + ';';
    // The statement keeps its own text; only the word is found without regard to case.
    const int select = kelu::data::sqltext::findKeyword(text, "select");
    if (select < 0) return;
    QString rest = text.mid(select + 6);
    while (!rest.isEmpty()) {
        const int semi = rest.indexOf(';');
        const QString item = semi < 0 ? rest : rest.left(semi);
        rest = semi < 0 ? QString() : rest.mid(semi + 1);

        const int eq = item.indexOf('=');
        const QString name = eq < 0 ? QString() : item.left(eq).trimmed();
        QString value = eq < 0 ? item : item.mid(eq + 1);
        if (const int q1 = value.indexOf('"'); q1 >= 0) {
            const int q2 = value.indexOf('"', q1 + 1);
            const QString sql = q2 < 0 ? value.mid(q1 + 1) : value.mid(q1 + 1, q2 - q1 - 1);
            value = RunScalarSql(sql);
        }
        if (!assign(name, asciiUpper(value)))
            kelu::MessageService::instance().showMessage(QStringLiteral("字段名稱:") + name +
                                                             QStringLiteral("錯誤......"),
                                                         kelu::MessageService::Warning);
    }
}

QString RunScalarSql(const QString& sql) {
    DataSet q;
    q.setConnection(&SysConnect());
    q.setCommandText(sql);
    try {
        q.open();
    } catch (const kelu::data::NoResultSetError&) {
        return {}; // it ran as a command already
    } catch (const DataError&) {
        SysConnect().execute(sql, q.parameters());
        return {};
    }
    if (q.isEmpty() || q.fieldCount() == 0) return {};
    return q.field(0)->asString();
}

void StampNewRecord(DataSet& dataSet) {
    const TSysDataModule* dm = SysDataModule();
    const QString user = dm ? dm->userCode() : QString();
    QDateTime now = QDateTime::currentDateTime();
    now.setTime(QTime(now.time().hour(), now.time().minute(), now.time().second()));
    for (int i = 0; i < dataSet.fieldCount(); ++i) {
        Field* f = dataSet.field(i);
        if (f->dataType() == FieldType::DateTime) f->setValue(now);
        if (f->fieldName() == QLatin1String("operator") ||
            f->fieldName() == QLatin1String("OPERATOR"))
            f->setValue(user);
    }
}

namespace {

Field* firstEmptyListed(const QString& list, DataSet& dataSet,
                        const std::function<bool(const Field&)>& empty) {
    // Each entry ends at a comma, the last one also at the list's end; its
    // last character is the field's place.
    for (qsizetype start = 0; start < list.size();) {
        qsizetype comma = list.indexOf(',', start);
        if (comma < 0) comma = list.size();
        const QChar c = comma > start ? list[comma - 1] : QChar(',');
        if (!c.isDigit() || c.unicode() > '9')
            throw DataError(QStringLiteral("'%1' is not a valid integer value").arg(c));
        const int position = c.unicode() - '0';
        if (position >= dataSet.fieldCount())
            throw DataError(QStringLiteral("List index out of bounds (%1)").arg(position));
        Field* f = dataSet.field(position);
        if (empty(*f)) return f;
        start = comma + 1;
    }
    return nullptr;
}

bool isEmptyValue(FieldType type, const QVariant& value) {
    if (value.isNull()) return true;
    // A number is never empty text: spelling it out to see costs more than
    // the rest of a typed line's checks.
    if (type == FieldType::Integer || type == FieldType::Float) return false;
    return Field::formatValue(type, value).isEmpty();
}

} // namespace

Field* FindEmptyRequiredField(const QString& list, DataSet& dataSet) {
    return firstEmptyListed(list, dataSet,
                            [](const Field& f) { return isEmptyValue(f.dataType(), f.value()); });
}

Field* FindEmptyRequiredField(const QString& list, DataSet& dataSet, int position) {
    // Read where the values lie, not built into values for each line of a
    // long document: a number is empty only as null, a text when it holds
    // nothing.
    const kelu::data::Bookmark row = dataSet.storedRowAt(position);
    const kelu::data::RecordStore& store = dataSet.store();
    return firstEmptyListed(list, dataSet, [&](const Field& f) {
        const int c = f.index();
        if (f.dataType() == FieldType::Integer || f.dataType() == FieldType::Float)
            return dataSet.isNullAt(position, c);
        if (row >= 0 && store.columnKind(c) == kelu::data::RecordStore::Kind::Text)
            return store.isNull(std::size_t(row), c) || store.textAt(std::size_t(row), c).empty();
        return isEmptyValue(f.dataType(), dataSet.valueAt(position, c));
    });
}

} // namespace kelu::client
