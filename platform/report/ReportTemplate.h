#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <stdexcept>
#include <vector>

namespace kelu::report {

// A template file that cannot be read: the message names the file, the line
// and what is wrong with it.
class TemplateError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// How a record stood in the file it was read from, so that a save writes
// what it did not change as the file had it: the comment and blank lines
// above it, its line, its keys in their order and each value as spelled
// there (explicit defaults included). Not part of what a layout is: two
// layouts that differ only here are equal.
struct WrittenAs {
    QStringList linesAbove;
    QString line;                    // empty: not read from a file
    QStringList keys;                // in the file's order
    QHash<QString, QString> spelled; // key -> value as in the file
    QHash<QString, QString> read;    // key -> value as this program writes it, when read

    bool operator==(const WrittenAs&) const { return true; }
};

enum class BandKind {
    Title,
    PageHeader,
    Master,
    Detail,
    Summary,
    PageFooter,
    GroupHeader,
    GroupFooter,
};
// Sum and Count add up a field of the main pipeline's rows: in a group
// footer those of the group, anywhere else those of the report so far.
enum class ItemKind { Text, Field, System, Line, Picture, Sum, Count };
enum class SystemValue { PageNumber, PageCount, PageOfPages, Date, Time, DateTime, Caption };
enum class Align { Left, Center, Right };

// One placed element of a band. Positions and sizes are millimetres from the
// band's top left corner.
struct ReportItem {
    ItemKind kind = ItemKind::Text;
    double x = 0, y = 0, width = 30, height = 6;
    QString text;     // Text: the text; Field: text shown before the value
    QString pipeline; // Field, Picture from a field: the pipeline's name
    QString field;    // Field, Picture from a field, Sum, Count: the column's name
    QString format;   // Field, Sum: a date format ("yyyy/mm/dd") or a number format ("#,##0.00")
    SystemValue system = SystemValue::PageNumber;
    QString fontFamily;
    double fontSize = 10; // points
    bool bold = false;
    bool italic = false;
    Align align = Align::Left;
    double lineWidth = 0.2; // Line: pen width in millimetres
    QByteArray picture;     // Picture: the image file's bytes
    WrittenAs written{};

    bool operator==(const ReportItem&) const = default;
};

// A group header and footer belong to the group of their field: a group
// runs over the consecutive rows of the main pipeline that hold one value of
// it (the rows come in the order the statement gives). Groups nest in the
// order of their headers from the top, the first the outermost; a group with
// a footer only nests inside those.
struct ReportBand {
    BandKind kind = BandKind::Detail;
    double height = 8; // millimetres
    std::vector<ReportItem> items;
    QString group{}; // GroupHeader, GroupFooter: the field of the main pipeline
    WrittenAs written{};

    bool operator==(const ReportBand&) const = default;
};

// A report layout: page, bands in the order they print, and the pipeline the
// detail band runs over.
struct ReportTemplate {
    // Version 2 added groups and totals; a template without them is still
    // written as version 1, so that older programs keep reading it.
    static constexpr int CurrentVersion = 2;

    double pageWidth = 215.9; // Letter, millimetres
    double pageHeight = 279.4;
    double marginLeft = 6.35, marginTop = 6.35, marginRight = 6.35, marginBottom = 6.35;
    QString mainPipeline = QStringLiteral("PdpDetail");
    QString documentName = QStringLiteral("Report");
    std::vector<ReportBand> bands;
    WrittenAs pageWritten{};
    // The file's comment and blank lines above its first line and after its
    // last record.
    struct FileLines {
        QStringList aboveHeader, atEnd;
        bool operator==(const FileLines&) const { return true; }
    } fileLines;

    // The band of a kind that prints once (not a group's).
    ReportBand* band(BandKind kind);
    const ReportBand* band(BandKind kind) const;
    // The group band of a kind for the field, without regard to case.
    const ReportBand* groupBand(BandKind kind, const QString& field) const;
    // The lowest version that holds everything the template uses.
    int formatVersion() const;
    bool operator==(const ReportTemplate&) const = default;

    // The text of the file. The first line names the format and its version;
    // read() refuses a newer version instead of guessing at it.
    QString toText() const;
    static ReportTemplate fromText(const QString& text, const QString& source = {});

    // Reads a file; throws TemplateError when it cannot be read or parsed.
    static ReportTemplate load(const QString& path);
    // Writes through a temporary file renamed into place, so a failed write
    // leaves the old file as it was. Throws TemplateError.
    void save(const QString& path) const;
};

QString bandKindName(BandKind k);
QString itemKindName(ItemKind k);
QString systemValueName(SystemValue v);
QString alignName(Align a);

} // namespace kelu::report
