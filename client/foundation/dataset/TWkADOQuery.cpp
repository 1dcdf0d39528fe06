/*
 * Extends the platform dataset with the screen's conventions. Before each open it reads Sysfont
 * captions and read-only flags, may replace the statement with the user's saved default from
 * SysDefSql, and splices the user's checked computed columns from SysCustDefineField into the
 * select list; open() retries without the columns that fail. It also numbers a line column on new
 * records and after deletes, deletes stored rows by key fields, turns filter text into a row
 * predicate, and splits statements into clauses. The per-open state (table names, definitions,
 * spliced texts, omitted names) is rebuilt in doBeforeOpen and read by open, doAfterOpen and
 * BaseCommandText.
 */
#include "client/foundation/dataset/TWkADOQuery.h"

#include "client/foundation/captions/CaptionLanguage.h"
#include "client/foundation/dataset/FilterCondition.h"
#include "client/foundation/dataset/LineNumbers.h"
#include "platform/data/Connection.h"
#include "platform/data/DataError.h"
#include "platform/data/DataSource.h"
#include "platform/data/SqlText.h"
#include "platform/gui/MessageService.h"

#include <utility>

namespace kelu::client {

using kelu::data::Connection;
using kelu::data::DataError;
using kelu::data::DataSet;
using kelu::data::DataSetState;
using kelu::data::Field;
using kelu::data::FieldType;
using kelu::data::Param;
using kelu::data::Params;
namespace sqltext = kelu::data::sqltext;

namespace {

bool containsName(const QStringList& names, const QString& name) {
    for (const QString& n : names)
        if (n.compare(name, Qt::CaseInsensitive) == 0) return true;
    return false;
}

// Only trailing whitespace is removed, so leading blanks in Sysfont values are kept.
QString rightTrimmed(const QString& s) {
    int n = s.size();
    while (n > 0 && s[n - 1].isSpace())
        --n;
    return s.left(n);
}

bool isAsciiLetter(QChar c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
bool isAsciiDigit(QChar c) {
    return c >= '0' && c <= '9';
}
// Blanks every engine reads as blanks; other Unicode spaces are not.
bool isAsciiSpace(QChar c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// An ASCII letter or underscore first, then ASCII letters, digits or underscores; e.g. qty_2
// passes, while 2qty and an empty name fail.
bool isPlainIdentifier(const QString& s) {
    if (s.isEmpty() || !isAsciiLetter(s[0])) return false;
    for (QChar c : s)
        if (!(isAsciiLetter(c) || isAsciiDigit(c))) return false;
    return true;
}

// Words that one of the engines reserves: as a column name they break the statement.
bool isSqlKeyword(const QString& s) {
    static const QStringList words = {"all",          "alter",        "and",
                                      "any",          "as",           "asc",
                                      "begin",        "between",      "by",
                                      "case",         "cast",         "check",
                                      "collate",      "column",       "commit",
                                      "constraint",   "create",       "cross",
                                      "current_date", "current_time", "current_timestamp",
                                      "current_user", "default",      "delete",
                                      "desc",         "distinct",     "do",
                                      "drop",         "else",         "end",
                                      "except",       "exec",         "execute",
                                      "exists",       "false",        "fetch",
                                      "for",          "foreign",      "from",
                                      "full",         "grant",        "group",
                                      "having",       "in",           "index",
                                      "inner",        "insert",       "intersect",
                                      "into",         "is",           "join",
                                      "key",          "left",         "like",
                                      "limit",        "not",          "null",
                                      "offset",       "on",           "or",
                                      "order",        "outer",        "primary",
                                      "references",   "right",        "rollback",
                                      "select",       "session_user", "set",
                                      "some",         "table",        "then",
                                      "to",           "top",          "transaction",
                                      "trigger",      "true",         "union",
                                      "unique",       "update",       "user",
                                      "using",        "values",       "view",
                                      "when",         "where",        "with"};
    // The match ignores case, so Select or ORDER are caught as well.
    return words.contains(s, Qt::CaseInsensitive);
}

// An expression as the computed-field editor builds it: operands
// isnull(field,number), fields of the dataset and numbers, joined by + - * /
// with parentheses and blanks. Anything else could carry SQL. The result is
// the text to splice, with the null-to-zero wrapper in the dialect's form.
class ExpressionCheck {
public:
    ExpressionCheck(const QString& text, const QStringList& fields,
                    const kelu::data::Dialect& dialect)
        : e_(text), fields_(fields), dialect_(dialect) {}

    // run parses the text once. Each accepted character, blanks included, is copied into out_ as
    // it is read, and each isnull(...) is replaced by the dialect's form. why_ keeps the first
    // failure found.
    bool run(QString* spliced, QString* why) {
        if (e_.trimmed().isEmpty()) {
            *why = QStringLiteral("the expression is empty");
            return false;
        }
        // "qty--1" would read as qty minus -1 here but as a comment in SQL.
        for (const char* comment : {"--", "/*", "*/"}) {
            if (e_.contains(QLatin1String(comment))) {
                *why = QStringLiteral("'%1' is not allowed").arg(QLatin1String(comment));
                return false;
            }
        }
        // The parse must succeed and leave only blanks. E.g. "qty + 1 x" parses qty + 1, stops at
        // x and reports 'x' as not allowed here; a parse that ran out of text reports it as
        // incomplete.
        if (!expression() || (skipBlanks(), i_ < e_.size())) {
            if (why_.isEmpty())
                why_ = i_ < e_.size() ? QStringLiteral("'%1' is not allowed here").arg(e_.mid(i_))
                                      : QStringLiteral("the expression is incomplete");
            *why = why_;
            return false;
        }
        *spliced = out_;
        return true;
    }

private:
    // Blanks are copied to out_, so the spliced text keeps the user's spacing.
    void skipBlanks() {
        while (i_ < e_.size() && isAsciiSpace(e_[i_]))
            out_ += e_[i_++];
    }
    bool at(QChar c) {
        skipBlanks();
        return i_ < e_.size() && e_[i_] == c;
    }
    bool expression() {
        if (!term()) return false;
        while (true) {
            skipBlanks();
            // Each operator must be followed by a term; reaching the end or any other character
            // ends the expression as read so far.
            if (i_ >= e_.size() || !QStringLiteral("+-*/").contains(e_[i_])) return true;
            out_ += e_[i_++];
            if (!term()) return false;
        }
    }
    bool term() {
        // One sign may come before any term, e.g. -qty or -(a+b). at() skips blanks first, so "-
        // 1" is accepted too.
        if (at('+') || at('-')) out_ += e_[i_++];
        if (at('(')) {
            out_ += e_[i_++];
            if (!expression()) return false;
            if (!at(')')) return fail(QStringLiteral("the parentheses do not match"));
            out_ += e_[i_++];
            return true;
        }
        skipBlanks();
        if (i_ < e_.size() && (isAsciiDigit(e_[i_]) || e_[i_] == '.')) {
            QString n;
            if (!number(&n)) return false;
            out_ += n;
            return true;
        }
        QString name;
        if (!word(&name)) return fail(QStringLiteral("an operand is missing"));
        // isnull followed by an opening parenthesis is rewritten. Without one it falls through and
        // must itself be a field of the dataset.
        if (name.compare(QLatin1String("isnull"), Qt::CaseInsensitive) == 0 && at('(')) {
            // The parenthesis and the inner blanks are consumed without copying, because ifNull
            // supplies the whole call; e.g. "isnull( qty , 0 )" adds only dialect_.ifNull("qty",
            // "0").
            ++i_;
            QString field, fallback;
            skipBlanksQuietly();
            if (!word(&field) || !isField(field)) return false;
            skipBlanksQuietly();
            if (i_ >= e_.size() || e_[i_] != ',')
                return fail(QStringLiteral("isnull needs (field,0)"));
            ++i_;
            skipBlanksQuietly();
            if (!number(&fallback)) return false;
            skipBlanksQuietly();
            if (i_ >= e_.size() || e_[i_] != ')')
                return fail(QStringLiteral("isnull needs (field,0)"));
            ++i_;
            out_ += dialect_.ifNull(field, fallback);
            return true;
        }
        if (!isField(name)) return false;
        out_ += name;
        return true;
    }
    void skipBlanksQuietly() {
        while (i_ < e_.size() && isAsciiSpace(e_[i_]))
            ++i_;
    }
    bool word(QString* w) {
        skipBlanks();
        const int start = i_;
        // Here names may begin with any Unicode letter; only names in the probed column list then
        // pass isField.
        if (i_ >= e_.size() || !(e_[i_].isLetter() || e_[i_] == '_')) return false;
        while (i_ < e_.size() && (e_[i_].isLetterOrNumber() || e_[i_] == '_'))
            ++i_;
        *w = e_.mid(start, i_ - start);
        return true;
    }
    bool number(QString* n) {
        const int start = i_;
        int dots = 0;
        while (i_ < e_.size() && (isAsciiDigit(e_[i_]) || e_[i_] == '.'))
            dots += e_[i_++] == '.';
        // A number running into a letter is refused. The message shows what was read plus the next
        // character, e.g. "12a" reports '12a' and "1e5" reports '1e'.
        const bool glued = i_ < e_.size() && (e_[i_].isLetter() || e_[i_] == '_');
        if (i_ == start || dots > 1 || glued)
            return fail(QStringLiteral("'%1' is not a number").arg(e_.mid(start, i_ - start + 1)));
        *n = e_.mid(start, i_ - start);
        return true;
    }
    bool isField(const QString& name) {
        if (containsName(fields_, name)) return true;
        return fail(QStringLiteral("%1 is not a field of the dataset").arg(name));
    }
    // Only the first failure is kept, so callers returning up the recursion do not overwrite the
    // cause found deeper.
    bool fail(const QString& why) {
        if (why_.isEmpty()) why_ = why;
        return false;
    }

    // These are references: the text, field list and dialect must outlive the checker, which
    // spliceCustomFields builds as a temporary within one statement.
    const QString& e_;
    const QStringList& fields_;
    const kelu::data::Dialect& dialect_;
    int i_ = 0;
    QString out_, why_;
};

// Opens a query whose failure the caller ignores. Inside a transaction a
// failed statement must not spoil the rest of it (PostgreSQL aborts the
// whole transaction otherwise).
bool tryOpen(DataSet& q) {
    Connection* c = q.connection();
    if (!c || !c->isOpen()) return false;
    // A savepoint is taken only inside a transaction; outside one, a failed statement leaves
    // nothing to undo.
    const bool guard = c->inTransaction();
    const auto& d = c->dialect();
    try {
        if (guard) c->execute(d.savepoint("kelu_try"));
        q.open();
        // The release is sent only when the dialect gives a statement for it.
        if (guard && !d.releaseSavepoint("kelu_try").isEmpty())
            c->execute(d.releaseSavepoint("kelu_try"));
        return true;
    } catch (const DataError&) {
        if (guard) {
            try {
                // Rolling back to the savepoint keeps the surrounding transaction usable. An error
                // from the rollback is swallowed too, and false is returned either way.
                c->execute(d.rollbackToSavepoint("kelu_try"));
            } catch (const DataError&) {
            }
        }
        return false;
    }
}

} // namespace

// The date and time formats come from the user's international settings, and dateTimeMaster_ joins
// them with one blank.
TWkADOQuery::TWkADOQuery(QObject* owner) : DataSet(owner) {
    dateMaster_ =
        ReadRegistryString(kelu::HKEY_CURRENT_USER, kelu::kInternationalKey, "sShortDate");
    timeMaster_ =
        ReadRegistryString(kelu::HKEY_CURRENT_USER, kelu::kInternationalKey, "sTimeFormat");
    dateTimeMaster_ = dateMaster_ + ' ' + timeMaster_;
}

TWkADOQuery::~TWkADOQuery() = default;

QString TWkADOQuery::ReadRegistryString(kelu::Registry::Root root, const QString& keyPath,
                                        const QString& valueName) {
    return kelu::Registry::ReadRegString(root, keyPath, valueName);
}

// ------------------------------------------------------------ open

bool TWkADOQuery::hasSysfont() {
    // Reads the list doBeforeOpen fills, not the catalogue, so it reflects the last prepared open.
    return containsName(tableNames_, "SysFont");
}

// The order matters. Definitions are read before the read-only list, which reuses their rows.
// SysDefSql is created before it is read. The saved default is applied before splicing, which then
// works on that statement.
void TWkADOQuery::doBeforeOpen() {
    DataSet::doBeforeOpen();
    fieldDefinitions_.clear();
    readOnlyFromDefinitions_.reset();
    Connection* c = connection();
    // With no open connection the catalogue steps are skipped, and the statement opens as it was
    // set.
    if (!c || !c->isOpen()) return;
    // One look at the catalogue per open serves every step of it.
    tableNames_ = c->presentTables({"SysFont", "SysDefSql", "SysCustDefineField"});
    // Read now: on SQL Server a statement run once the rows are coming would
    // first make the connection take all of them. The form's rows read for
    // the definitions give the read-only list too.
    LoadFieldDefinitions();
    LoadReadOnlyList();
    createSysDefSqlIfMissing();
    bool saved = false;
    // The saved default is used only with a non-blank user, a SqlId and isNotDef_ unset.
    if (!userName_.trimmed().isEmpty() && !sqlId_.isEmpty() && !isNotDef_)
        saved = applySavedDefaultSql();
    spliceCustomFields(saved);
}

void TWkADOQuery::createSysDefSqlIfMissing() {
    if (containsName(tableNames_, "SysDefSql")) return;
    Connection& c = *connection();
    const QString text = c.dialect().textType();
    // The text column type comes from the dialect. The name is added to tableNames_ so that later
    // checks in this open see the table.
    c.execute("CREATE TABLE SysDefSql(usercode char(10) NOT NULL,sqlid char(10) NOT NULL,defsql " +
              text + " NOT NULL ,\ndeffielter " + text + " NULL )");
    tableNames_ << "SysDefSql";
}

bool TWkADOQuery::applySavedDefaultSql() {
    DataSet q;
    q.setConnection(connection());
    q.setCommandText("select * from SysDefSql where usercode=:usercode and sqlid=:sqlid");
    q.setParamValue("usercode", userName_.trimmed());
    q.setParamValue("sqlid", sqlId_);
    // A failed query, or no row for the pair, leaves the command text as it is.
    if (!tryOpen(q) || q.isEmpty()) return false;
    // A NUL kept by an earlier save, or by another program, would end the
    // statement where the engine reads it.
    const QString defsql =
        spellNulCharacters(q.fieldValue("defsql").toString(), connection()->dialect());
    // defWhere_ and the command text both take the saved statement after NULs are spelled out.
    defWhere_ = defsql;
    setCommandText(defsql);
    newFielterText_ = q.fieldValue("deffielter").toString();
    return true;
}

// Returns the column names a statement yields, or an empty list. It first wraps the statement,
// minus any order clause, as a derived table under a false condition, so that no rows come back;
// if that fails it runs the statement itself, limited to one record. Parameter values are copied
// by name from this dataset; e.g. "select a,b from t order by a" is probed as "select * from
// (select a,b from t ) kelu_probe where 1=0".
QStringList TWkADOQuery::probeColumns(const QString& sql) {
    auto columnsOf = [this](const QString& statement, bool limit) -> QStringList {
        DataSet p;
        p.setConnection(connection());
        p.setCommandText(statement);
        for (const Param& have : parameters())
            if (Param* want = p.findParam(have.name)) want->value = have.value;
        if (limit) p.setMaxRecords(1);
        if (!tryOpen(p)) return {};
        QStringList names;
        for (int i = 0; i < p.fieldCount(); ++i)
            names << p.field(i)->fieldName();
        return names;
    };
    // Without a from clause nothing is probed and no column is known.
    if (GetFromClause(sql).isEmpty()) return {};
    // No rows: only the names of the columns are wanted.
    const int order = sqltext::findKeyword(sql, "order");
    // SQL Server refuses ORDER BY inside a derived table without TOP, so the order clause is cut
    // off for the wrapped form.
    const QString core = order < 0 ? sql : sql.left(order);
    QStringList names = columnsOf("select * from (" + core + ") kelu_probe where 1=0", false);
    if (names.isEmpty()) names = columnsOf(sql, true);
    return names;
}

// The splice state is reset on every open, so a statement is spliced only when this open rebuilds
// it. Definitions are read for the trimmed user and the SqlId, ordered by id when that column
// exists.
void TWkADOQuery::spliceCustomFields(bool savedStatementInPlace) {
    customFieldList_.clear();
    splicedItems_.clear();
    spliceBase_.clear();
    spliced_.clear();
    if (userName_.trimmed().isEmpty() || sqlId_.isEmpty()) return;
    Connection& c = *connection();
    if (!containsName(tableNames_, "SysCustDefineField")) return;
    DataSet q;
    q.setConnection(&c);
    QString sql = "select * from SysCustDefineField where usercode=:usercode and sqlid=:sqlid";
    if (containsName(c.columns("SysCustDefineField"), "id")) sql += " order by id";
    q.setCommandText(sql);
    q.setParamValue("usercode", userName_.trimmed());
    bool numeric = false;
    const int id = sqlId_.trimmed().toInt(&numeric);
    // As in BitBtn4Click, a numeric SqlId is passed as an integer and any other one as its text.
    q.setParamValue("sqlid", numeric ? QVariant(id) : QVariant(sqlId_));
    if (!tryOpen(q)) return;
    QStringList definitions;
    for (q.first(); !q.eof(); q.next()) {
        // Each non-empty CustorEhStr value is one definition of the form name=expression.
        const QString d = q.fieldValue("CustorEhStr").toString().trimmed();
        if (!d.isEmpty()) definitions << d;
    }
    if (definitions.isEmpty()) return;

    // The saved statement was built without the computed columns, so they
    // are spliced into it as into the screen's own statement.
    const QString base = savedStatementInPlace ? commandText() : beWhere_;
    const QStringList columns = probeColumns(base);
    QStringList items, rejected;
    for (const QString& d : definitions) {
        const int eq = d.indexOf('=');
        const QString name = eq < 0 ? QString() : d.left(eq).trimmed();
        const QString expression = eq < 0 ? QString() : d.mid(eq + 1).trimmed();
        QString why;
        // Checked in order: the name's shape, keywords, then whether the base already gives the
        // column or an earlier attempt this open failed; those last two are skipped without a
        // message. E.g. "total=qty*price", with qty and price among the probed columns, becomes
        // the dialect's computed item for total.
        if (!isPlainIdentifier(name))
            why = QStringLiteral("the name is not a plain identifier");
        else if (isSqlKeyword(name))
            why = QStringLiteral("the name is an SQL keyword");
        else if (containsName(columns, name) || containsName(omitted_, name))
            continue; // the statement gives this column already, or it fails
        QString spliced;
        // Only probed columns may appear in an expression, so when probing gives nothing, every
        // expression naming a field is rejected. A rejection is listed as the definition followed
        // by its reason in parentheses.
        if (why.isEmpty()) ExpressionCheck(expression, columns, c.dialect()).run(&spliced, &why);
        if (!why.isEmpty()) {
            rejected << QStringLiteral("%1 (%2)").arg(d, why);
            continue;
        }
        // customFieldList_ and splicedItems_ stay parallel, index for index;
        // findFailingCustomFields relies on this.
        customFieldList_ << d;
        items << c.dialect().computedField(name, spliced);
        splicedItems_ << items.back();
    }
    if (!rejected.isEmpty()) {
        const QString message =
            QStringLiteral("以下計算欄位的定義無效，已略過：\n%1\n......").arg(rejected.join('\n'));
        // Rejected definitions are both signalled and shown as a warning; the valid ones are still
        // spliced.
        emit customFieldRejected(message);
        kelu::MessageService::instance().showMessage(message, kelu::MessageService::Warning);
    }
    if (items.isEmpty()) return;
    spliceBase_ = base;
    // E.g. the base "select a,b from t where x=1" with one item gives "Select  a,b ,<item> from t
    // where x=1"; the where, group and order clauses ride along in the from part.
    spliced_ = "Select " + GetSelectList(base) + ',' + items.join(',') + ' ' + GetFromClause(base);
    // spliced_ is kept so that open() and BaseCommandText can tell whether the command text is
    // still the spliced one.
    setCommandText(spliced_);
}

void TWkADOQuery::open() {
    // Opening an active dataset does nothing. omitted_ is cleared so the first attempt includes
    // every definition.
    if (active()) return;
    omitted_.clear();
    try {
        DataSet::open();
        return;
    } catch (const DataError&) {
        Connection* c = connection();
        // Inside a transaction a failed statement may have spoilt it: no retry.
        if (spliced_.isEmpty() || commandText() != spliced_ || !c || !c->isOpen() ||
            c->inTransaction())
            throw;
        QStringList failures;
        // If the base statement fails too, the computed columns are not the cause and the original
        // error is rethrown.
        if (!findFailingCustomFields(&failures)) throw;
        setCommandText(spliceBase_);
        const QString message = QStringLiteral("以下計算欄位執行失敗,畫面打開時已略過它們,"
                                               "請在「用戶自定義字段」中修改或刪除:\n%1\n......")
                                    .arg(failures.join('\n'));
        emit customFieldRejected(message);
        kelu::MessageService::instance().showMessage(message, kelu::MessageService::Warning);
    }
    // The retry opens again with omitted_ filled; spliceCustomFields skips those names. A failure
    // here propagates.
    DataSet::open();
}

// Runs the statement with this dataset's parameter values copied by name. why receives the first
// line of the error message, trimmed.
bool TWkADOQuery::runsWithoutError(const QString& sql, QString* why) {
    DataSet p;
    p.setConnection(connection());
    p.setCommandText(sql);
    for (const Param& have : parameters())
        if (Param* want = p.findParam(have.name)) want->value = have.value;
    try {
        p.open();
        return true;
    } catch (const DataError& e) {
        *why = e.message().section('\n', 0, 0).trimmed();
        return false;
    }
}

// Returns false only when the base statement fails. Otherwise each spliced item is tried alone on
// the base; a failing item's name goes into omitted_ and its definition and reason into failures.
// E.g. "total = qty/x" adds "total".
bool TWkADOQuery::findFailingCustomFields(QStringList* failures) {
    QString why;
    if (!runsWithoutError(spliceBase_, &why)) return false;
    const QString select = "Select " + GetSelectList(spliceBase_) + ',';
    const QString from = ' ' + GetFromClause(spliceBase_);
    for (int i = 0; i < customFieldList_.size(); ++i) {
        if (runsWithoutError(select + splicedItems_[i] + from, &why)) continue;
        const QString d = customFieldList_[i];
        omitted_ << d.left(d.indexOf('=')).trimmed();
        *failures << QStringLiteral("%1: %2").arg(d, why);
    }
    // Each runs alone but not together: all are left out.
    if (failures->isEmpty()) {
        for (const QString& d : customFieldList_) {
            omitted_ << d.left(d.indexOf('=')).trimmed();
            *failures << d;
        }
    }
    return true;
}

QString TWkADOQuery::BaseCommandText() const {
    // While the spliced statement is in place, the base it was built on is returned, so a default
    // saved from it carries no computed columns.
    if (!spliced_.isEmpty() && commandText() == spliced_) return spliceBase_;
    return commandText();
}

namespace {
// A Sysfont row's entry in the read-only list, "field=flag"; none when the
// row says nothing.
void addReadOnly(QStringList& list, const Field* name, const Field* readOnly) {
    // A null ReadOnly gives no entry; e.g. FieldName "qty " with ReadOnly "1" gives "qty=1".
    if (!readOnly->isNull())
        list << name->asString().trimmed() + '=' + readOnly->asString().trimmed();
}
} // namespace

void TWkADOQuery::LoadReadOnlyList() {
    readOnlyList_.clear();
    // The list cached by LoadFieldDefinitions is taken and cleared at once, so it serves at most
    // one call, whatever happens next.
    const std::optional<QStringList> read = std::exchange(readOnlyFromDefinitions_, std::nullopt);
    // Without both a form and a table name the list stays empty, even when a cached list was
    // taken.
    if (fontName_.isEmpty() || tableName_.isEmpty()) return;
    if (read) {
        readOnlyList_ = *read;
        return;
    }
    Connection* c = connection();
    if (!c || !c->isOpen() || !hasSysfont()) return;
    DataSet q;
    q.setConnection(c);
    q.setCommandText("Select FieldName,ReadOnly From Sysfont where formname=:formname and "
                     "tablename=:tablename");
    q.setParamValue("formname", fontName_.trimmed());
    q.setParamValue("tablename", tableName_.trimmed());
    q.open();
    Field* name = q.fieldByName("FieldName");
    Field* readOnly = q.fieldByName("ReadOnly");
    for (q.first(); !q.eof(); q.next())
        addReadOnly(readOnlyList_, name, readOnly);
}

void TWkADOQuery::doAfterOpen() {
    // The Sysfont definitions are applied to the fields this open has just made.
    ApplyFieldDefinitions();
    // Labels and visibility changed after the grid took its columns.
    if (!controlsDisabled()) {
        emit layoutReset();
        emit currentChanged(currentPosition());
    }
    DataSet::doAfterOpen();
}

void TWkADOQuery::LoadFieldDefinitions() {
    const QString lang =
        ReadRegistryString(kelu::HKEY_CURRENT_CONFIG, kelu::kLanguageKey, "Language");
    // An empty registry value falls back to a fixed language code.
    language_ = lang.isEmpty() ? QStringLiteral("lgmudle") : lang;
    Connection* c = connection();
    if (!c || !c->isOpen() || !hasSysfont()) return;
    QString caption;
    // Traditional reads FieldCaption, Simplified reads SimpCap and English reads the field name
    // itself. Each is aliased to FieldCaption, so the reading below is the same for all three.
    switch (captionLanguageFromCode(language_)) {
    case CaptionLanguage::Traditional:
        caption = "FieldCaption";
        break;
    case CaptionLanguage::Simplified:
        caption = "SimpCap as FieldCaption";
        break;
    case CaptionLanguage::English:
        caption = "FieldName as FieldCaption";
        break;
    }
    QString sql = "Select FormName,TableName,FieldName," + caption +
                  ",ReadOnly,Visible,VisibleWidth,EditMask From Sysfont ";
    DataSet q;
    q.setConnection(c);
    // Without a form name, the rows of every form for the table are read, and no read-only list is
    // cached.
    if (!fontName_.isEmpty()) {
        q.setCommandText(sql + " where formname=:formname and tablename=:tablename");
        q.setParamValue("formname", fontName_.trimmed());
    } else {
        q.setCommandText(sql + " where tablename=:tablename");
    }
    q.setParamValue("tablename", tableName_.trimmed());
    q.open();
    Field* fName = q.fieldByName("FieldName");
    Field* fCaption = q.fieldByName("FieldCaption");
    Field* fVisible = q.fieldByName("Visible");
    Field* fWidth = q.fieldByName("VisibleWidth");
    Field* fMask = q.fieldByName("EditMask");
    Field* fReadOnly = q.fieldByName("ReadOnly");
    QStringList readOnly;
    for (q.first(); !q.eof(); q.next()) {
        fieldDefinitions_.push_back(
            {rightTrimmed(fName->asString()), rightTrimmed(fCaption->asString()),
             rightTrimmed(fVisible->asString()), fMask->asString().trimmed(),
             fWidth->isNull() ? 0 : int(fWidth->asInteger())});
        addReadOnly(readOnly, fName, fReadOnly);
    }
    // Cached only when a form name scoped the query, the same scope LoadReadOnlyList would query.
    if (!fontName_.isEmpty()) readOnlyFromDefinitions_ = readOnly;
}

void TWkADOQuery::ApplyFieldDefinitions() {
    for (const FieldDefinition& d : fieldDefinitions_) {
        Field* f = findField(d.name);
        if (!f) continue;
        f->setDisplayLabel(d.caption);
        if (d.width != 0) f->setDisplayWidth(d.width);
        if (!d.mask.isEmpty()) f->setEditMask(d.mask);
        // A Visible of "Y" or "y" hides the field; any other value, empty included, shows it.
        f->setVisible(!(d.visible == "Y" || d.visible == "y"));
    }
}

// ------------------------------------------------------------ line numbers

Field* TWkADOQuery::maxFieldField() const {
    // Still the field found before when it stands where it stood, by its
    // name: fields made again on a re-open may take the same place.
    const int at = lineField_.index;
    if (lineField_.field && at < fieldCount() && field(at) == lineField_.field &&
        field(at)->fieldName() == lineField_.name && maxField_ == lineField_.maxField)
        return lineField_.field;
    // A blank maxField_ means there is no line-number column. The cache records maxField_, the
    // found field's name, pointer and index, so a change to maxField_ makes the next call look the
    // field up again.
    Field* f = maxField_.trimmed().isEmpty() ? nullptr : findField(maxField_);
    lineField_ = {maxField_, f ? f->fieldName() : QString(), f, f ? f->index() : -1};
    return f;
}

qint64 TWkADOQuery::highestLine(int column) {
    // The cached top holds only for the same column at the revision it was taken; any other
    // revision makes the next call read all lines again.
    if (highestLine_.column == column && highestLine_.revision == revision())
        return highestLine_.top;
    const qint64 top = HighestLineNumber(*this, column);
    knowHighestLine(column, top);
    return top;
}

void TWkADOQuery::knowHighestLine(int column, qint64 top) {
    highestLine_ = {top, column, revision()};
}

void TWkADOQuery::doOnNewRecord() {
    // A dataset reached through dataSource() that is being edited is posted first.
    if (kelu::data::DataSource* m = dataSource(); m && m->dataSet()) {
        if (m->dataSet()->editing()) m->dataSet()->post();
    }
    // Every field is made writable before the base class sets up the new record.
    for (int i = 0; i < fieldCount(); ++i)
        field(i)->setReadOnly(false);
    DataSet::doOnNewRecord();
    // Over all lines, shown or not: a count of the rows shown repeats numbers
    // under a filter, and a sort moves the last line away from the end.
    if (Field* f = maxFieldField()) {
        // E.g. with a highest line of 7 the new record gets 8, as a number or as the text "8".
        const qint64 next = highestLine(f->index()) + 1;
        // A number column takes the number as it is, without its text.
        if (f->dataType() == kelu::data::FieldType::Integer)
            f->setValue(next);
        else
            f->setValue(QString::number(next));
    }
}

void TWkADOQuery::doBeforePost() {
    DataSet::doBeforePost();
    postedLine_ = {};
    Field* f = maxFieldField();
    // The post is tracked only when the cached highest line is current for this column; otherwise
    // the revision change after the post makes the cache stale anyway.
    if (!f || highestLine_.column != f->index() || highestLine_.revision != revision()) return;
    postedLine_.known = true;
    postedLine_.revision = revision();
    // For an edit, the number before the change is read from the store, with bookmark() used as
    // the store row index.
    if (state() == kelu::data::DataSetState::Edit && currentPosition() >= 0)
        postedLine_.before = LineNumberOfRow(*this, std::uint32_t(bookmark()), f->index());
}

void TWkADOQuery::doAfterPost() {
    // The highest line follows the posted record, so that appending line
    // after line never reads all lines again; only an edit that lowers the
    // highest line makes it unknown.
    const PostedLine posted = std::exchange(postedLine_, PostedLine{});
    Field* f = maxFieldField();
    // The revision must have moved by exactly one, so that nothing else changed between the two
    // hooks.
    if (f && posted.known && revision() == posted.revision + 1 && currentPosition() >= 0) {
        const auto now = LineNumberOfRow(*this, std::uint32_t(bookmark()), f->index());
        const qint64 top = highestLine_.top;
        if (now && *now >= top)
            knowHighestLine(f->index(), *now);
        else if (!(posted.before && *posted.before == top))
            knowHighestLine(f->index(), top);
    }
    DataSet::doAfterPost();
}

void TWkADOQuery::doAfterDelete() {
    DataSet::doAfterDelete();
    Field* f = maxFieldField();
    if (!f) return;
    // Lines whose number is right already stay unchanged (and unsaved).
    // Numbered in the store: an edit and post per line would run the
    // screen's row checks and move the cursor for every line below.
    knowHighestLine(f->index(), RenumberLines(*this, f->index()));
    // The cursor is moved to the last record after renumbering.
    if (!isEmpty()) last();
}

// Reopens the dataset and renumbers it with controls disabled; Enable re-enables them on every
// exit, also when something throws.
void TWkADOQuery::RequeryAndRenumber() {
    disableControls();
    struct Enable {
        DataSet& ds;
        ~Enable() { ds.enableControls(); }
    } enable{*this};
    close();
    open();
    Field* f = maxFieldField();
    if (!f) return;
    // The position is taken before renumbering, and a failure to return to it is ignored.
    const kelu::data::Bookmark mark = bookmark();
    RenumberLines(*this, f->index());
    // Only the changed numbers are pending, so updateBatch writes just those, and nothing is
    // written when all were right.
    if (pendingCount() > 0) updateBatch();
    try {
        gotoBookmark(mark);
    } catch (const DataError&) {
    }
}

// ------------------------------------------------------------ delete by key fields

namespace {

const QString kDeleteParamError =
    QStringLiteral("Delete Error:Form Parameters Is Error Pls Back-Check......");

} // namespace

// The key names are not needed here and are discarded.
QString TWkADOQuery::BuildDeleteSql() {
    QStringList keys;
    return BuildDeleteSqlKeys(&keys);
}

namespace {

// A delete statement by key fields, or why there is none: the message of
// the single deletes and the reason a document delete reports.
struct DeleteStatement {
    QString sql;
    QStringList keys;
    QString message;
    QString reason;
};

// Builds "delete from <table> where <col>=:<param> and ..." after checking that the table exists
// and that each key is one of its columns. Keys match columns ignoring case and are written as the
// catalogue spells them, quoted by the dialect. Every failure fills message and reason and leaves
// sql empty.
DeleteStatement buildDeleteStatement(const QString& keyFields, const QString& deleteTableName,
                                     Connection* c) {
    DeleteStatement out;
    if (keyFields.trimmed().isEmpty() || deleteTableName.trimmed().isEmpty()) {
        out.message = kDeleteParamError;
        out.reason = QStringLiteral("畫面定義沒有指定刪除資料表或鍵欄位");
        return out;
    }
    if (!c || !c->isOpen()) {
        out.message = kDeleteParamError;
        out.reason = QStringLiteral("資料庫連線沒有開啟");
        return out;
    }
    const QString table = c->canonicalTable(deleteTableName.trimmed());
    if (table.isEmpty()) {
        out.message = QStringLiteral("Delete Error:there is no table %1......")
                          .arg(deleteTableName.trimmed());
        out.reason = QStringLiteral("資料庫中沒有資料表 %1").arg(deleteTableName.trimmed());
        return out;
    }
    const QStringList columns = c->columns(table);
    const auto& d = c->dialect();
    QString k = keyFields.trimmed();
    // The trailing comma makes split give the last name like the others; empty pieces, e.g. from
    // "a,,b", are skipped.
    if (!k.endsWith(',')) k += ',';
    QStringList conditions;
    for (const QString& piece : k.split(',')) {
        QString name = piece.trimmed();
        // Names wrapped in double quotes or brackets are unwrapped, e.g. [Line No] gives Line No.
        if (name.size() >= 2 && ((name.front() == '"' && name.back() == '"') ||
                                 (name.front() == '[' && name.back() == ']')))
            name = name.mid(1, name.size() - 2);
        if (name.isEmpty()) continue;
        QString column;
        for (const QString& col : columns)
            if (col.compare(name, Qt::CaseInsensitive) == 0) column = col;
        if (column.isEmpty()) {
            // Named as the definition spells it, not as the catalogue holds it.
            const QString named = deleteTableName.trimmed();
            out.message = QStringLiteral("Delete Error:%1 is not a column of table %2......")
                              .arg(name, named);
            out.reason = QStringLiteral("%1 不是資料表 %2 的欄位").arg(name, named);
            return out;
        }
        const QString param =
            isPlainIdentifier(column) ? column : QStringLiteral("k%1").arg(conditions.size());
        conditions << d.quoteIdentifier(column) + "=:" + param;
        // Keys keep the name as the definition spells it, which deleteStored uses to find the
        // field.
        out.keys << name;
    }
    if (conditions.isEmpty()) {
        out.message = kDeleteParamError;
        out.reason = QStringLiteral("畫面定義沒有指定鍵欄位");
        return out;
    }
    out.sql = "delete from " + d.quoteIdentifier(table) + " where " + conditions.join(" and ");
    return out;
}

} // namespace

// error receives the message and, after a unit separator, the reason.
QString TWkADOQuery::buildDelete(QStringList* keyNames, QString* error) {
    const DeleteStatement d = buildDeleteStatement(keyFields_, deleteTableName_, connection());
    // The unit separator 0x1f lets callers split the text back into message and reason with
    // section.
    if (d.sql.isEmpty()) *error = d.message + QChar(0x1f) + d.reason;
    *keyNames = d.keys;
    return d.sql;
}

qint64 TWkADOQuery::deleteStored(const QString& sql, const QStringList& keys) {
    // Parameter names are paired with keys by position, both listed in the order the conditions
    // were built.
    const QStringList names = sqltext::toPositional(sql).names;
    Params params;
    for (int i = 0; i < keys.size() && i < names.size(); ++i) {
        const Field* f = fieldByName(keys[i]);
        // The row as stored, exactly as read: a key changed on screen but not
        // saved yet, or one that differs only in blanks, must not pick another row.
        params.append(Param(names[i], f->oldValue()));
    }
    return connection()->execute(sql, params);
}

// A record still being inserted is cancelled, and one inserted but not yet saved is deleted from
// the batch; neither touches the database. Otherwise the stored row is deleted by its keys, and
// zero affected rows gives NotFound, shown to the user only when reportMissing is set.
TWkADOQuery::DeleteOutcome TWkADOQuery::DeleteByKeyFields(bool reportMissing) {
    if (!active()) return DeleteOutcome::Nothing;
    // A record not saved yet has no stored row; a stored row with the same
    // key belongs to someone else.
    if (state() == DataSetState::Insert) {
        cancel();
        return DeleteOutcome::PendingRemoved;
    }
    if (!isEmpty() && updateStatus() == kelu::data::UpdateStatus::Inserted) {
        deleteRecord();
        return DeleteOutcome::PendingRemoved;
    }
    QStringList keys;
    const QString sql = BuildDeleteSqlKeys(&keys);
    // An empty sql has already been reported by BuildDeleteSqlKeys.
    if (sql.isEmpty() || isEmpty()) return DeleteOutcome::Nothing;
    if (deleteStored(sql, keys) > 0) return DeleteOutcome::Deleted;
    if (reportMissing)
        kelu::MessageService::instance().showMessage(
            QStringLiteral("沒有刪除任何記錄:這筆記錄已被其他使用者刪除或修改,請重新查詢後再試。"),
            kelu::MessageService::Warning);
    return DeleteOutcome::NotFound;
}

QString TWkADOQuery::BuildDeleteSqlKeys(QStringList* keys) {
    QString error;
    const QString sql = buildDelete(keys, &error);
    // Only the message part before the separator is shown; the reason is dropped.
    if (!error.isEmpty())
        kelu::MessageService::instance().showMessage(error.section(QChar(0x1f), 0, 0),
                                                     kelu::MessageService::Warning);
    return sql;
}

// Shows nothing. A missing statement throws with the reason part; otherwise it returns the rows
// affected, 0 when inactive or empty.
qint64 TWkADOQuery::DeleteStoredRow() {
    if (!active() || isEmpty()) return 0;
    QStringList keys;
    QString error;
    const QString sql = buildDelete(&keys, &error);
    if (sql.isEmpty())
        throw DataError(QStringLiteral("無法刪除資料行:%1,請檢查畫面定義。")
                            .arg(error.section(QChar(0x1f), 1)));
    return deleteStored(sql, keys);
}

// ------------------------------------------------------------ filter

void TWkADOQuery::setFilter(const QString& text) {
    // A parse error propagates as a DataError before anything changes, and field names are checked
    // only on an active dataset. The predicate holds its own copy of the expression.
    FilterExpression e = FilterExpression::parse(text);
    if (active()) {
        for (const QString& name : e.fieldNames())
            if (!findField(name))
                throw DataError(QStringLiteral("找不到欄位「%1」：請檢查畫面定義。").arg(name));
    }
    filter_ = e;
    // An empty text removes the filter function, so every record passes.
    if (e.isEmpty())
        setFilterFunction({});
    else
        setFilterFunction([e](DataSet& ds) { return e.evaluate(ds); });
}

// ------------------------------------------------------------ splitters

QString TWkADOQuery::GetSelectPart() const {
    const QString& t = commandText();
    if (t.isEmpty()) return {};
    // The select part ends at the first keyword found among where, group and order, tried in that
    // order; e.g. "select a from t order by a" gives "select a from t " with one blank added.
    int p = sqltext::findKeyword(t, "where");
    if (p < 0) p = sqltext::findKeyword(t, "group");
    if (p < 0) p = sqltext::findKeyword(t, "order");
    return (p < 0 ? t : t.left(p)) + ' ';
}

QString TWkADOQuery::GetWherePart() const {
    const QString& t = commandText();
    const int w = sqltext::findKeyword(t, "where");
    if (w < 0) return {};
    // group, then order, is searched from the where onward; e.g. "select * from t where x=1 order
    // by x" gives " where x=1  ".
    int end = sqltext::findKeyword(t, "group", w);
    if (end < 0) end = sqltext::findKeyword(t, "order", w);
    return ' ' + (end < 0 ? t.mid(w) : t.mid(w, end - w)) + ' ';
}

QString TWkADOQuery::GetGroupPart() const {
    const QString& t = commandText();
    const int g = sqltext::findKeyword(t, "group");
    if (g < 0) return {};
    const int o = sqltext::findKeyword(t, "order", g);
    // E.g. "select a,count(*) from t group by a order by a" gives " group by a ", the blank before
    // order being left out.
    return ' ' + (o < 0 ? t.mid(g) : t.mid(g, std::max(0, o - 1 - g))) + ' ';
}

QString TWkADOQuery::GetOrderPart() const {
    const QString& t = commandText();
    const int o = sqltext::findKeyword(t, "order");
    if (o < 0) return {};
    // The order part runs to the end of the text and is padded with a blank on each side.
    return ' ' + t.mid(o) + ' ';
}

namespace {

int selectListStart(const QString& text) {
    const int s = sqltext::findKeyword(text, "select");
    // Points just past the select keyword; without one, the list is taken to start at offset 6.
    return s < 0 ? 6 : s + 6;
}

} // namespace

QString TWkADOQuery::GetSelectList(const QString& text) {
    const int start = selectListStart(text);
    // from is searched only after select; e.g. "select a,b from t" gives " a,b ".
    const int f = sqltext::findKeyword(text, "from", start);
    if (f < 0) return {};
    return text.mid(start, f - start);
}

QString TWkADOQuery::GetFromClause(const QString& text) {
    // The clause runs from the from keyword to the end, so it includes where, group and order.
    const int f = sqltext::findKeyword(text, "from", selectListStart(text));
    return f < 0 ? QString() : text.mid(f);
}

} // namespace kelu::client
