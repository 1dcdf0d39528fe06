#pragma once

#include "platform/report/ReportTemplate.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <vector>

namespace kelu::report {

// One line of a template file: its record name and its key=value pairs.
struct TemplateRecord {
    QString name;
    QHash<QString, QString> values;  // key (lower case) -> value
    QHash<QString, QString> spelled; // key -> value as written, quotes included
    QStringList order;
};

// Parses the lines of a template file and words its errors with the file's
// name and the line.
class TemplateReader {
public:
    explicit TemplateReader(QString source) : source_(std::move(source)) {}

    [[noreturn]] void fail(const QString& what) const;
    void setLine(int line) { line_ = line; }
    TemplateRecord parse(const QString& text) const;

    // Each key must be one the record kind knows.
    void onlyKeys(const TemplateRecord& r, std::initializer_list<const char*> allowed) const;
    double num(const TemplateRecord& r, const char* key, double fallback, double min = -1e6) const;
    bool flag(const TemplateRecord& r, const char* key) const;

private:
    QString source_;
    int line_ = 0;
};

// A value as the file writes it: bare, or quoted with escapes.
QString quotedValue(const QString& s);
QString numberValue(double v);

// One key of a record as this program writes it; needed: written even when
// the file did not have it (it differs from the default).
struct TemplateField {
    const char* key;
    QString value; // already quoted
    bool needed = true;
};

// What a record read from a file keeps of its spelling, given the record and
// the fields this program makes of what was read.
WrittenAs RememberWritten(const TemplateRecord& record, const QString& line,
                          const QStringList& linesAbove, const std::vector<TemplateField>& fields);

// Appends the record's lines to out: the lines that stood above it, then the
// record as read when nothing of it changed, else with the file's keys in
// their order (unchanged values spelled as they were) and the needed ones it
// lacked.
void WriteRecord(const QString& name, const std::vector<TemplateField>& fields,
                 const WrittenAs& written, QStringList& out);

} // namespace kelu::report
