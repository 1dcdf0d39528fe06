#pragma once

#include "platform/data/Types.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <string>

namespace kelu::data {

class DataSet;

// One column of a dataset, reading and writing the current record.
class Field {
public:
    Field(DataSet* owner, int index, const ColumnInfo& info);

    DataSet* dataSet() const { return owner_; }
    int index() const { return index_; }
    const QString& fieldName() const { return name_; }
    FieldType dataType() const { return type_; }
    int size() const { return size_; }
    const QString& baseTable() const { return baseTable_; }
    const QString& baseColumn() const { return baseColumn_; }
    bool isBlob() const { return type_ == FieldType::Blob || type_ == FieldType::Memo; }

    QString displayLabel() const { return displayLabel_.isEmpty() ? name_ : displayLabel_; }
    void setDisplayLabel(const QString& label) { displayLabel_ = label; }
    int displayWidth() const;
    void setDisplayWidth(int chars) { displayWidth_ = chars; }
    const QString& editMask() const { return editMask_; }
    void setEditMask(const QString& mask) { editMask_ = mask; }
    bool visible() const { return visible_; }
    void setVisible(bool v) { visible_ = v; }
    bool readOnly() const { return readOnly_; }
    void setReadOnly(bool v) { readOnly_ = v; }
    bool required() const { return required_; }
    void setRequired(bool v) { required_ = v; }

    // The current record's value (the edit buffer while editing).
    QVariant value() const;
    // Needs the dataset in Edit or Insert state; converts to the field's type.
    // Throws DataError for a read-only field or a value of the wrong kind.
    void setValue(const QVariant& v);
    void clear() { setValue(QVariant()); }
    // The same as setValue with a value of that type, but where the field
    // holds that type the value is kept as the dataset stores it, with no
    // QVariant on the way: for filling many rows.
    void setAsInteger(qint64 v);
    void setAsFloat(double v);
    void setAsString(const QString& v);
    void setAsDateTime(const QDateTime& v);
    bool isNull() const;
    // The value as read from the database, before pending changes.
    QVariant oldValue() const;

    QString asString() const;
    qint64 asInteger() const { return value().toLongLong(); }
    double asFloat() const { return value().toDouble(); }
    bool asBoolean() const;
    QDateTime asDateTime() const;
    QByteArray asBytes() const { return value().toByteArray(); }
    // Text for a grid cell.
    QString displayText() const;

    // Converts a value to this field's type; false when it cannot be read as one.
    bool convert(const QVariant& in, QVariant* out) const;
    static QString formatValue(FieldType type, const QVariant& v);

private:
    friend class DataSet;
    // Checks that the field may take a value now; throws DataError otherwise.
    void requireWritable() const;
    void requireNotReadOnly() const;
    QVariant convertOrThrow(const QVariant& v) const;
    // The exact text of the stored value the field shows (digits past a
    // double's), or null when it shows none.
    const std::string* storedExactText() const;
    void changed();
    DataSet* owner_;
    int index_;
    QString name_;
    FieldType type_;
    int size_;
    QString baseTable_;
    QString baseColumn_;
    QString displayLabel_;
    int displayWidth_ = -1;
    QString editMask_;
    bool visible_ = true;
    bool readOnly_ = false;
    bool required_ = false;
};

} // namespace kelu::data
