/*
 * Writes a dataset's rows to an xlsx workbook through libxlsxwriter. ExportColumns picks the
 * visible fields that are not computed. ExportRows supplies the rows: either the dataset itself,
 * or a fresh read of its stored rows under the same filter and sort. WriteWorkbook maps each field
 * type to a cell kind, then writes a bold header row and one sheet row per record into a temporary
 * file beside the target. Only after the workbook closes cleanly is that file renamed over the
 * target. Failures throw ExportError, and a progress callback can cancel the export; in both cases
 * Pending frees the workbook and deletes the temporary file.
 */
#include "client/screens/export/ExcelExport.h"

#include "client/foundation/dataset/FilterExpression.h"
#include "client/foundation/dataset/TWkADOQuery.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <xlsxwriter.h>

namespace kelu::client {

using kelu::data::DataSet;
using kelu::data::DataSetState;
using kelu::data::Field;
using kelu::data::FieldType;

// Computed entries have the form "name=expression". The part before '=' is trimmed and lowercased,
// so "Total = a*b" excludes field "total". For an entry with no '=', left(-1) keeps the whole
// string.
std::vector<ExportColumn> ExportColumns(const DataSet& dataSet, const QStringList& computedFields) {
    QStringList computed;
    for (const QString& d : computedFields)
        computed << d.left(d.indexOf('=')).trimmed().toLower();
    std::vector<ExportColumn> columns;
    for (int i = 0; i < dataSet.fieldCount(); ++i) {
        const Field* f = dataSet.field(i);
        if (!f->visible() || computed.contains(f->fieldName().toLower())) continue;
        const QString label = f->displayLabel();
        // A header equal to the field name gets '1' appended, so field "qty" with no label set is
        // headed "qty1".
        columns.push_back({f->fieldName(), label == f->fieldName() ? label + '1' : label});
    }
    return columns;
}

std::vector<ExportColumn> ExportColumns(const TWkADOQuery& query) {
    // For a TWkADOQuery, its custom field list supplies the computed entries.
    return ExportColumns(query, query.CustomFieldList());
}

ExportRows::ExportRows(DataSet& dataSet) : rows_(&dataSet) {
    // The grid's rows as it shows them: its filter and its order.
    if (dataSet.active() && dataSet.state() == DataSetState::Browse &&
        dataSet.pendingCount() == 0) {
        // Fetching everything makes fetchedCount, and therefore count(), cover every row and not
        // just the first batch.
        dataSet.fetchAll();
        return;
    }
    // Unsaved edits are not exported: the stored rows, read again, under
    // the same filter and order.
    fresh_ = std::make_unique<DataSet>();
    fresh_->setConnection(dataSet.connection());
    fresh_->setCommandText(dataSet.commandText());
    // Parameters are matched by name; one that has no same-named parameter in the fresh query is
    // skipped.
    for (const auto& have : dataSet.parameters())
        if (auto* want = fresh_->findParam(have.name)) want->value = have.value;
    fresh_->open();
    fresh_->fetchAll();
    const auto* query = qobject_cast<const TWkADOQuery*>(&dataSet);
    // Only a TWkADOQuery carries its filter across: the filter text is parsed once into a
    // FilterExpression, which is evaluated on each row of the fresh read.
    if (query && dataSet.filtered() && !query->Filter().isEmpty()) {
        const FilterExpression filter = FilterExpression::parse(query->Filter());
        fresh_->setFilterFunction([filter](DataSet& ds) { return filter.evaluate(ds); });
        fresh_->setFiltered(true);
    }
    fresh_->setSort(dataSet.sort());
    rows_ = fresh_.get();
}

ExportRows::~ExportRows() = default;

int ExportRows::count() const {
    // Because the constructor called fetchAll, this is the full row count of whichever dataset
    // rows_ points at.
    return rows_->fetchedCount();
}

namespace {

enum class CellKind { Number, Boolean, Date, DateTime, Time, Text, None };

// Integer and Float become numbers, and any type not listed falls to Text. Blob becomes None, so
// its cells stay empty.
CellKind cellKind(FieldType t) {
    switch (t) {
    case FieldType::Integer:
    case FieldType::Float:
        return CellKind::Number;
    case FieldType::Boolean:
        return CellKind::Boolean;
    case FieldType::Date:
        return CellKind::Date;
    case FieldType::DateTime:
        return CellKind::DateTime;
    case FieldType::Time:
        return CellKind::Time;
    case FieldType::Blob:
        return CellKind::None; // pictures have no cell form
    default:
        return CellKind::Text;
    }
}

lxw_datetime toExcel(const QDate& d, const QTime& t) {
    // Zero-initialised, so an invalid date leaves year, month and day at 0; time-only values are
    // written that way. Milliseconds fold into fractional seconds, so 12:30:05.250 gives sec 5.25.
    lxw_datetime x{};
    if (d.isValid()) {
        x.year = d.year();
        x.month = d.month();
        x.day = d.day();
    }
    if (t.isValid()) {
        x.hour = t.hour();
        x.min = t.minute();
        x.sec = t.second() + t.msec() / 1000.0;
    }
    return x;
}

// The days a workbook's dates can hold; others would become negative or
// unreadable serial numbers.
bool inWorkbookRange(const QDate& d) {
    return d.isValid() && d >= QDate(1900, 1, 1) && d <= QDate(9999, 12, 31);
}

// A spreadsheet reads "_x0041_" in a cell's text as the character it names;
// the underscore of such a literal text is written as its own escape.
QByteArray cellText(const QString& text) {
    QByteArray out = text.toUtf8();
    // Text with no "_x" skips the regex. "A_x0041_B" becomes "A_x005F_x0041_B"; the lookahead
    // leaves the rest of the literal untouched.
    if (!out.contains("_x")) return out;
    static const QRegularExpression escape(QStringLiteral("_(?=x[0-9A-Fa-f]{4}_)"));
    return QString(text).replace(escape, QStringLiteral("_x005F_")).toUtf8();
}

// Frees a workbook that was never closed, and removes its temporary file.
struct Pending {
    // WriteWorkbook clears workbook after closing it and clears tempPath after the rename, so only
    // a throw or a cancel makes the destructor act.
    lxw_workbook* workbook;
    QString tempPath;
    ~Pending() {
        if (workbook) lxw_workbook_free(workbook);
        if (!tempPath.isEmpty()) QFile::remove(tempPath);
    }
};

QString reason(lxw_error e) {
    return QString::fromUtf8(lxw_strerror(e));
}

} // namespace

ExportResult WriteWorkbook(const ExportRows& rows, const std::vector<ExportColumn>& columns,
                           const QString& path, const QString& sheetName,
                           const std::function<bool(int)>& progress) {
    const int count = rows.count();
    // The header takes sheet row 0, so data row r lands on sheet row r+1.
    if (count > kMaxExportRows)
        throw ExportError(QStringLiteral("共有 %1 行資料,超過 Excel 工作表可容納的 %2 行,"
                                         "請先用過濾條件縮小範圍再導出......")
                              .arg(count)
                              .arg(kMaxExportRows)
                              .toStdString());
    const DataSet& ds = rows.dataSet();
    std::vector<int> fields;
    std::vector<CellKind> kinds;
    for (const ExportColumn& c : columns) {
        // Each column is resolved to a field index once. An unknown field throws before any file
        // exists.
        const Field* f = ds.findField(c.field);
        if (!f) throw ExportError(QStringLiteral("找不到字段 %1......").arg(c.field).toStdString());
        fields.push_back(f->index());
        kinds.push_back(cellKind(f->dataType()));
    }

    const QFileInfo target(path);
    // The temporary file sits in the target's own folder, named with a leading dot, the target's
    // name and a random suffix. Auto-remove is off so the file survives close(), which frees the
    // name for libxlsxwriter to create.
    QTemporaryFile temp(target.absolutePath() + "/." + target.fileName() + ".XXXXXX");
    temp.setAutoRemove(false);
    if (!temp.open())
        throw ExportError(
            QStringLiteral("無法在 %1 寫入文件,請檢查文件夾是否存在及是否有寫入權限"
                           "......(%2)")
                .arg(QDir::toNativeSeparators(target.absolutePath()), temp.errorString())
                .toStdString());
    const QString tempPath = temp.fileName();
    temp.close();

    lxw_workbook_options options{};
    // In constant-memory mode libxlsxwriter flushes rows as it goes, so rows must be written in
    // ascending order. The loop below does that.
    options.constant_memory = LXW_TRUE;
    const QByteArray tempName = QFile::encodeName(tempPath);
    Pending pending{workbook_new_opt(tempName.constData(), &options), tempPath};
    if (!pending.workbook) throw ExportError("無法建立 Excel 工作簿......");
    const QByteArray sheet = sheetName.toUtf8();
    lxw_worksheet* ws = workbook_add_worksheet(pending.workbook, sheet.constData());
    if (!ws) throw ExportError("無法建立 Excel 工作表......");
    lxw_format* bold = workbook_add_format(pending.workbook);
    format_set_bold(bold);
    lxw_format* dateFormat = workbook_add_format(pending.workbook);
    format_set_num_format(dateFormat, "yyyy/mm/dd");
    lxw_format* dateTimeFormat = workbook_add_format(pending.workbook);
    format_set_num_format(dateTimeFormat, "yyyy/mm/dd hh:mm:ss");
    lxw_format* timeFormat = workbook_add_format(pending.workbook);
    format_set_num_format(timeFormat, "hh:mm:ss");

    for (std::size_t c = 0; c < columns.size(); ++c) {
        const Field* f = ds.field(fields[c]);
        // Width is the display width clamped to 4..60, plus 2: 100 gives 62, and 1 gives 6.
        const double width = std::clamp(f->displayWidth(), 4, 60) + 2;
        worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), width, nullptr);
        worksheet_write_string(ws, 0, lxw_col_t(c), cellText(columns[c].header).constData(), bold);
    }

    for (int r = 0; r < count; ++r) {
        const lxw_row_t row = lxw_row_t(r + 1);
        for (std::size_t c = 0; c < columns.size(); ++c) {
            const int f = fields[c];
            // Null cells and Blob columns are left empty.
            if (kinds[c] == CellKind::None || ds.isNullAt(r, f)) continue;
            const QVariant v = ds.valueAt(r, f);
            const lxw_col_t col = lxw_col_t(c);
            lxw_error e = LXW_NO_ERROR;
            // A value a cell of its kind cannot hold is written as the text
            // the screen shows for it.
            auto asText = [&] {
                // The fallback writes the screen's formatting of the value, escaped the same way
                // as other text.
                return worksheet_write_string(
                    ws, row, col,
                    cellText(Field::formatValue(ds.field(f)->dataType(), v)).constData(), nullptr);
            };
            switch (kinds[c]) {
            case CellKind::Number: {
                bool ok = false;
                const double number = v.toDouble(&ok);
                // A value that does not convert, or converts to NaN or infinity, is written as
                // text.
                e = ok && std::isfinite(number)
                        ? worksheet_write_number(ws, row, col, number, nullptr)
                        : asText();
                break;
            }
            case CellKind::Boolean:
                e = worksheet_write_boolean(ws, row, col, v.toBool(), nullptr);
                break;
            case CellKind::Date: {
                const QDate date = v.toDate();
                // Invalid dates and dates outside 1900-01-01..9999-12-31 go out as text instead of
                // a date cell.
                if (!inWorkbookRange(date)) {
                    e = asText();
                    break;
                }
                lxw_datetime d = toExcel(date, QTime());
                e = worksheet_write_datetime(ws, row, col, &d, dateFormat);
                break;
            }
            case CellKind::DateTime: {
                const QDateTime dt = v.toDateTime();
                if (!inWorkbookRange(dt.date())) {
                    e = asText();
                    break;
                }
                lxw_datetime d = toExcel(dt.date(), dt.time());
                e = worksheet_write_datetime(ws, row, col, &d, dateTimeFormat);
                break;
            }
            case CellKind::Time: {
                // The date part stays zero, so the cell holds a time of day only.
                lxw_datetime d = toExcel(QDate(), v.toTime());
                e = worksheet_write_datetime(ws, row, col, &d, timeFormat);
                break;
            }
            case CellKind::Text: {
                const QString text = v.toString();
                // A workbook cell cannot hold NUL; the text would end there.
                if (text.contains(QChar(0)))
                    throw ExportError(QStringLiteral("第 %1 行 %2 的文字含有 NUL 字元（代碼 0），"
                                                     "Excel 無法存放,沒有導出......")
                                          .arg(r + 1)
                                          .arg(columns[c].header)
                                          .toStdString());
                e = worksheet_write_string(ws, row, col, cellText(text).constData(), nullptr);
                break;
            }
            case CellKind::None:
                break;
            }
            // Excel's limit is 32767 characters per cell, and libxlsxwriter reports longer strings
            // with this error.
            if (e == LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED)
                throw ExportError(QStringLiteral("第 %1 行 %2 的文字超過 Excel 一格可容納的 32767 "
                                                 "個字,沒有導出......")
                                      .arg(r + 1)
                                      .arg(columns[c].header)
                                      .toStdString());
            if (e != LXW_NO_ERROR)
                throw ExportError(
                    QStringLiteral("寫入 Excel 失敗:%1").arg(reason(e)).toStdString());
        }
        // Progress is called with the number of rows done every 4096 rows. For 10000 rows it is
        // called at 4096 and 8192, never at the end. Returning false cancels, and Pending then
        // removes the partial file.
        if (progress && (r + 1) % 4096 == 0 && !progress(r + 1)) return ExportResult::Cancelled;
    }

    lxw_workbook* workbook = pending.workbook;
    // workbook_close frees the workbook whether or not it succeeds, so Pending must not free it a
    // second time.
    pending.workbook = nullptr; // closing frees it, written or not
    if (const lxw_error e = workbook_close(workbook); e != LXW_NO_ERROR)
        throw ExportError(QStringLiteral("寫入 Excel 文件 %1 失敗:%2")
                              .arg(QDir::toNativeSeparators(path), reason(e))
                              .toStdString());
    std::error_code ec;
    // Any file already at path is replaced. If the rename fails, Pending still deletes the
    // temporary file.
    std::filesystem::rename(tempName.constData(), QFile::encodeName(path).constData(), ec);
    if (ec)
        throw ExportError(
            QStringLiteral("無法以 %1 取代原有文件:%2")
                .arg(QDir::toNativeSeparators(path), QString::fromStdString(ec.message()))
                .toStdString());
    // The temporary path now names the written workbook, so Pending must not remove it.
    pending.tempPath.clear();
    return ExportResult::Written;
}

} // namespace kelu::client
