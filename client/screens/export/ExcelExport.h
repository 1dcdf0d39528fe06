#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace kelu::data {
class DataSet;
}

namespace kelu::client {

class TWkADOQuery;

// One exported column: the dataset field and the header written above it.
struct ExportColumn {
    QString field;
    QString header;
};

// The columns a screen's dataset exports, in field order: hidden fields and
// the user's computed fields stay out; the header is the field's caption, or
// its name followed by "1" where it has no caption of its own.
std::vector<ExportColumn> ExportColumns(const kelu::data::DataSet& dataSet,
                                        const QStringList& computedFields);
std::vector<ExportColumn> ExportColumns(const TWkADOQuery& query);

// The rows an export writes: those the grid shows, under its filter and in
// its order. A dataset holding unsaved edits is read again with its
// parameters, and the same filter condition and order are applied to the
// stored rows.
class ExportRows {
public:
    explicit ExportRows(kelu::data::DataSet& dataSet);
    ~ExportRows();
    ExportRows(const ExportRows&) = delete;
    ExportRows& operator=(const ExportRows&) = delete;

    kelu::data::DataSet& dataSet() const { return *rows_; }
    int count() const;
    bool readFresh() const { return fresh_ != nullptr; }

private:
    std::unique_ptr<kelu::data::DataSet> fresh_;
    kelu::data::DataSet* rows_;
};

class ExportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class ExportResult { Written, Cancelled };

// The largest number of data rows a sheet takes under its header row.
constexpr int kMaxExportRows = 1048575;

// Writes the rows into a new workbook at path, in a sheet of the given name:
// numbers as numbers, dates as dates, text as text. The workbook is written
// to a temporary file beside path and renamed into place, so a failure or a
// cancel leaves any old file as it was. progress(rows written) is called
// every few thousand rows and cancels the export by returning false.
// Throws ExportError with a message for the user.
ExportResult WriteWorkbook(const ExportRows& rows, const std::vector<ExportColumn>& columns,
                           const QString& path, const QString& sheetName,
                           const std::function<bool(int)>& progress = {});

} // namespace kelu::client
