#pragma once

#include "client/foundation/dataset/FilterExpression.h"
#include "platform/data/DataSet.h"
#include "platform/settings/Registry.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

namespace kelu::client {

// The dataset of the data screens and tool dialogs: it opens the user's saved
// default statement and computed fields, labels its fields from Sysfont in
// the caption language, keeps a running line number and deletes rows by key
// fields.
class TWkADOQuery : public kelu::data::DataSet {
    Q_OBJECT
public:
    explicit TWkADOQuery(QObject* owner = nullptr);
    ~TWkADOQuery() override;

    // ---- properties (setters only store)
    bool ShowProgressbar() const { return showProgressbar_; }
    void setShowProgressbar(bool v) { showProgressbar_ = v; }
    const QString& FielterText() const { return fielterText_; }
    void setFielterText(const QString& v) { fielterText_ = v; }
    const QString& MaxField() const { return maxField_; }
    void setMaxField(const QString& v) { maxField_ = v; }
    const QString& FontName() const { return fontName_; }
    void setFontName(const QString& v) { fontName_ = v; }
    const QString& SqlId() const { return sqlId_; }
    void setSqlId(const QString& v) { sqlId_ = v; }
    const QString& BeWhere() const { return beWhere_; }
    void setBeWhere(const QString& v) { beWhere_ = v; }
    const QString& DefWhere() const { return defWhere_; }
    void setDefWhere(const QString& v) { defWhere_ = v; }
    const QString& ImageField() const { return imageField_; }
    void setImageField(const QString& v) { imageField_ = v; }
    const QString& TableName() const { return tableName_; }
    void setTableName(const QString& v) { tableName_ = v; }
    const QString& UserName() const { return userName_; }
    void setUserName(const QString& v) { userName_ = v; }
    const QString& NewFielterText() const { return newFielterText_; }
    void setNewFielterText(const QString& v) { newFielterText_ = v; }
    bool IsNotDef() const { return isNotDef_; }
    void setIsNotDef(bool v) { isNotDef_ = v; }
    const QString& Language() const { return language_; }
    void setLanguage(const QString& v) { language_ = v; }
    const QString& DateTimeMaster() const { return dateTimeMaster_; }
    void setDateTimeMaster(const QString& v) { dateTimeMaster_ = v; }
    const QString& dateMaster() const { return dateMaster_; }
    void setDateMaster(const QString& v) { dateMaster_ = v; }
    const QString& timeMaster() const { return timeMaster_; }
    void setTimeMaster(const QString& v) { timeMaster_ = v; }
    const QString& keyFields() const { return keyFields_; }
    void setKeyFields(const QString& v) { keyFields_ = v; }
    const QString& deleteTableName() const { return deleteTableName_; }
    void setDeleteTableName(const QString& v) { deleteTableName_ = v; }
    const QString& LinkSql() const { return linkSql_; }
    void setLinkSql(const QString& v) { linkSql_ = v; }
    const QString& ExcelName() const { return excelName_; }
    void setExcelName(const QString& v) { excelName_ = v; }
    const QString& CurUser() const { return curUser_; }
    void setCurUser(const QString& v) { curUser_ = v; }

    // "field=value" lines from Sysfont's readonly column, rebuilt at every open.
    const QStringList& ReadOnlyList() const { return readOnlyList_; }
    // The user's computed fields ("name=expression") spliced in at the last open.
    const QStringList& CustomFieldList() const { return customFieldList_; }

    // ---- client-side filter: the condition text of the filter builder, switched
    // on and off with setFiltered.
    // Throws DataError when the text is not a condition it can read.
    void setFilter(const QString& text);
    const QString& Filter() const { return filter_.text(); }

    // The command text without the computed-field columns the last open
    // spliced into it: what a saved condition is built on.
    QString BaseCommandText() const;

    // ---- deleting by key fields
    enum class DeleteOutcome { Nothing, PendingRemoved, Deleted, NotFound };
    // "delete from <table> where <key>=:<key> and ..." with checked, quoted
    // names; empty after a message.
    QString BuildDeleteSql();
    // Deletes the stored row of the current record. A record not saved yet is
    // only removed from the pending changes. When no stored row matched
    // (another user deleted or changed it) the outcome is NotFound, said in a
    // message unless reportMissing is off.
    DeleteOutcome DeleteByKeyFields(bool reportMissing = true);
    // Deletes the stored row of the current record by its key fields and
    // returns the rows the server deleted. A definition without a usable
    // table or key throws DataError saying why, in place of a message.
    qint64 DeleteStoredRow();
    // Re-opens, renumbers MaxField 1..n in line order over all records,
    // saves the numbers, returns to the first record.
    void RequeryAndRenumber();

    // ---- splitters (keywords are whole words outside quoted text)
    QString GetSelectPart() const;
    QString GetWherePart() const;
    QString GetGroupPart() const;
    QString GetOrderPart() const;
    static QString GetSelectList(const QString& text);
    static QString GetFromClause(const QString& text);

    static QString ReadRegistryString(kelu::Registry::Root root, const QString& keyPath,
                                      const QString& valueName);

    // A user's computed field that makes the statement fail is left out, so
    // that the screen still opens and the field can be mended; the message
    // says which one failed and why.
    void open() override;

signals:
    // A computed-field definition was skipped; the text says which and why.
    void customFieldRejected(const QString& message);

protected:
    void doBeforeOpen() override;
    void doAfterOpen() override;
    void doAfterDelete() override;
    void doOnNewRecord() override;
    void doBeforePost() override;
    void doAfterPost() override;

    void LoadReadOnlyList();
    void LoadFieldDefinitions();
    void ApplyFieldDefinitions();

private:
    bool hasSysfont();
    void createSysDefSqlIfMissing();
    bool applySavedDefaultSql();
    void spliceCustomFields(bool savedStatementInPlace);
    QStringList probeColumns(const QString& sql);
    QString buildDelete(QStringList* keyNames, QString* error);
    QString BuildDeleteSqlKeys(QStringList* keys);
    qint64 deleteStored(const QString& sql, const QStringList& keys);
    // The spliced computed fields that fail on their own, each "name=expression:
    // reason"; their names go to omitted_. False when the base statement fails too.
    bool findFailingCustomFields(QStringList* failures);
    bool runsWithoutError(const QString& sql, QString* why);
    kelu::data::Field* maxFieldField() const;
    // The highest line number of all records, worked out again only when
    // the records changed otherwise than by this dataset's own line keeping.
    qint64 highestLine(int column);
    void knowHighestLine(int column, qint64 top);

    bool showProgressbar_ = false;
    QString fielterText_, maxField_, fontName_, sqlId_, beWhere_, defWhere_, imageField_;
    QString tableName_, userName_, newFielterText_;
    bool isNotDef_ = false;
    QString language_, dateTimeMaster_, dateMaster_, timeMaster_;
    QString keyFields_, deleteTableName_, linkSql_, excelName_, curUser_;

    QStringList readOnlyList_;
    // The Sysfont rows of this open, read before its statement runs.
    struct FieldDefinition {
        QString name, caption, visible, mask;
        int width = 0;
    };
    std::vector<FieldDefinition> fieldDefinitions_;
    // The read-only list those rows give, when they are the form's rows of
    // the table; the read-only step then needs no reading of its own.
    std::optional<QStringList> readOnlyFromDefinitions_;
    QStringList customFieldList_;
    QStringList tableNames_;

    FilterExpression filter_;

    // The highest line number, valid while the dataset's revision and the
    // line column are those it was worked out at.
    struct HighestLine {
        qint64 top = 0;
        int column = -1;
        std::uint64_t revision = 0;
    } highestLine_;
    // How the record being posted stood: whether the highest line held then,
    // and the line number it had before its edit.
    struct PostedLine {
        bool known = false;
        std::uint64_t revision = 0;
        std::optional<qint64> before;
    } postedLine_;
    // The line number field as last found: asked for three times a line.
    mutable struct {
        QString maxField, name;
        kelu::data::Field* field = nullptr;
        int index = -1;
    } lineField_;

    // What the last splice turned into what.
    QString spliceBase_;
    QString spliced_;
    QStringList splicedItems_; // parallel to customFieldList_
    QStringList omitted_;      // names of computed fields left out of this open
};

} // namespace kelu::client
