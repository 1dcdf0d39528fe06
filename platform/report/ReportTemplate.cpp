// The .rtm text format, version 2 (UTF-8, one record a line):
//
//   kelu-report-template 2
//   page width=215.9 height=279.4 left=6.35 top=6.35 right=6.35 bottom=6.35
//        main=PdpDetail name=Report
//   band kind=title height=20
//   item kind=text x=0 y=0 width=80 height=8 text="Orders" size=14 bold=1 align=center
//   item kind=field x=0 y=0 width=30 height=6 pipeline=PdpDetail field=po_no format=0.00
//   item kind=system x=150 y=0 width=50 height=6 value=pageofpages align=right
//   item kind=line x=0 y=7 width=200 height=0 pen=0.3
//   item kind=picture x=0 y=0 width=20 height=20 data=<base64 of the image file>
//   band kind=groupfooter group=customer height=8
//   item kind=sum x=0 y=0 width=30 height=6 field=amount format=0.00
//
// The page line is written on one line. Items belong to the band above them.
// Values are bare words or "quoted" with \" \\ \n and \r escapes. Blank lines
// and lines starting with # are comments; a save keeps them above the record
// they stood above, and writes the records it did not change as they were
// (a changed one keeps its keys, explicit defaults included). Band kinds: title, pageheader,
// master, detail, summary, pagefooter, and groupheader and groupfooter with
// the group's field (version 2). Item kinds: text, field, system, line,
// picture, and sum and count (version 2). System values: page, pagecount,
// pageofpages, date, time, datetime, caption. Sizes are millimetres, font sizes points. Keys left
// out take the defaults of ReportItem / ReportBand / ReportTemplate. A file of a newer version is
// refused; an unknown record or key is an error.
#include "platform/report/ReportTemplate.h"

#include "platform/report/ReportFiles.h"
#include "platform/report/TemplateRecord.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QStringList>
#include <algorithm>
#include <array>
#include <functional>
#include <utility>

namespace kelu::report {

namespace {

const QString Magic = QStringLiteral("kelu-report-template");

// Maps enum values to the words used in the file, searching linearly both ways. name() gives an
// empty string for a value not in the table. find() ignores case, so "Title" reads as title, while
// writing always uses the table's spelling.
template <class E, std::size_t N> struct NameTable {
    std::array<std::pair<E, const char*>, N> rows;
    QString name(E e) const {
        for (const auto& [v, n] : rows)
            if (v == e) return QLatin1String(n);
        return {};
    }
    bool find(const QString& s, E& out) const {
        for (const auto& [v, n] : rows)
            if (s.compare(QLatin1String(n), Qt::CaseInsensitive) == 0) {
                out = v;
                return true;
            }
        return false;
    }
};

constexpr NameTable<BandKind, 8> BandNames{{{{BandKind::Title, "title"},
                                             {BandKind::PageHeader, "pageheader"},
                                             {BandKind::Master, "master"},
                                             {BandKind::Detail, "detail"},
                                             {BandKind::Summary, "summary"},
                                             {BandKind::PageFooter, "pagefooter"},
                                             {BandKind::GroupHeader, "groupheader"},
                                             {BandKind::GroupFooter, "groupfooter"}}}};
constexpr NameTable<ItemKind, 7> ItemNames{{{{ItemKind::Text, "text"},
                                             {ItemKind::Field, "field"},
                                             {ItemKind::System, "system"},
                                             {ItemKind::Line, "line"},
                                             {ItemKind::Picture, "picture"},
                                             {ItemKind::Sum, "sum"},
                                             {ItemKind::Count, "count"}}}};

// Group bands are the only kinds that carry a group field, and there can be many of each kind.
bool isGroupKind(BandKind k) {
    return k == BandKind::GroupHeader || k == BandKind::GroupFooter;
}

constexpr NameTable<SystemValue, 7> SystemNames{{{{SystemValue::PageNumber, "page"},
                                                  {SystemValue::PageCount, "pagecount"},
                                                  {SystemValue::PageOfPages, "pageofpages"},
                                                  {SystemValue::Date, "date"},
                                                  {SystemValue::Time, "time"},
                                                  {SystemValue::DateTime, "datetime"},
                                                  {SystemValue::Caption, "caption"}}}};
constexpr NameTable<Align, 3> AlignNames{
    {{{Align::Left, "left"}, {Align::Center, "center"}, {Align::Right, "right"}}}};

// A key that is absent gives the fallback. A present value not in the table goes to rd.fail(); for
// example, align=middle is rejected.
template <class E, std::size_t N>
E pick(const TemplateReader& rd, const TemplateRecord& r, const char* key,
       const NameTable<E, N>& table, E fallback) {
    auto it = r.values.find(QLatin1String(key));
    if (it == r.values.end()) return fallback;
    E out{};
    if (!table.find(*it, out))
        rd.fail(QStringLiteral("%1 的值無效: %2").arg(QLatin1String(key), *it));
    return out;
}

// Every key of each record as this program writes it; those left out when
// not needed take their defaults on reading.
std::vector<TemplateField> pageFields(const ReportTemplate& t) {
    // Every page key is always written.
    return {{"width", numberValue(t.pageWidth)},   {"height", numberValue(t.pageHeight)},
            {"left", numberValue(t.marginLeft)},   {"top", numberValue(t.marginTop)},
            {"right", numberValue(t.marginRight)}, {"bottom", numberValue(t.marginBottom)},
            {"main", quotedValue(t.mainPipeline)}, {"name", quotedValue(t.documentName)}};
}

std::vector<TemplateField> bandFields(const ReportBand& b) {
    // The kind and height are always written; group is written only when it is set.
    return {{"kind", bandKindName(b.kind)},
            {"group", quotedValue(b.group), !b.group.isEmpty()},
            {"height", numberValue(b.height)}};
}

std::vector<TemplateField> itemFields(const ReportItem& it) {
    // A default-constructed item supplies the defaults for the comparisons below, so a key equal
    // to its default is left out. Example: fontSize 10 is not written, while 12 gives size=12. The
    // third member of each entry is whether the key is written. value is written only for System
    // items, and picture bytes are written as base64.
    const ReportItem defaults;
    return {
        {"kind", itemKindName(it.kind)},
        {"x", numberValue(it.x)},
        {"y", numberValue(it.y)},
        {"width", numberValue(it.width)},
        {"height", numberValue(it.height)},
        {"text", quotedValue(it.text), !it.text.isEmpty()},
        {"pipeline", quotedValue(it.pipeline), !it.pipeline.isEmpty()},
        {"field", quotedValue(it.field), !it.field.isEmpty()},
        {"format", quotedValue(it.format), !it.format.isEmpty()},
        {"value", systemValueName(it.system), it.kind == ItemKind::System},
        {"font", quotedValue(it.fontFamily), !it.fontFamily.isEmpty()},
        {"size", numberValue(it.fontSize), it.fontSize != defaults.fontSize},
        {"bold", it.bold ? QStringLiteral("1") : QStringLiteral("0"), it.bold},
        {"italic", it.italic ? QStringLiteral("1") : QStringLiteral("0"), it.italic},
        {"align", alignName(it.align), it.align != defaults.align},
        {"pen", numberValue(it.lineWidth), it.lineWidth != defaults.lineWidth},
        {"data", quotedValue(QString::fromLatin1(it.picture.toBase64())), !it.picture.isEmpty()},
    };
}

} // namespace

QString bandKindName(BandKind k) {
    return BandNames.name(k);
}
QString itemKindName(ItemKind k) {
    return ItemNames.name(k);
}
QString systemValueName(SystemValue v) {
    return SystemNames.name(v);
}
QString alignName(Align a) {
    return AlignNames.name(a);
}

ReportBand* ReportTemplate::band(BandKind kind) {
    // Group kinds always give nullptr here, because a template can hold several bands of one group
    // kind; for other kinds the first band of that kind is returned.
    if (isGroupKind(kind)) return nullptr;
    for (auto& b : bands)
        if (b.kind == kind) return &b;
    return nullptr;
}

const ReportBand* ReportTemplate::band(BandKind kind) const {
    // Reuses the non-const overload, which only searches and changes nothing.
    return const_cast<ReportTemplate*>(this)->band(kind);
}

// Bands of the given kind whose group matches the field without regard to case; a field of
// "Customer" finds a band grouped on "customer".
const ReportBand* ReportTemplate::groupBand(BandKind kind, const QString& field) const {
    for (const auto& b : bands)
        if (b.kind == kind && b.group.compare(field, Qt::CaseInsensitive) == 0) return &b;
    return nullptr;
}

// Returns 2 as soon as one group band or one Sum or Count item appears; otherwise 1, so templates
// without them stay readable as version 1.
int ReportTemplate::formatVersion() const {
    for (const auto& b : bands) {
        if (isGroupKind(b.kind)) return 2;
        for (const auto& it : b.items)
            if (it.kind == ItemKind::Sum || it.kind == ItemKind::Count) return 2;
    }
    return 1;
}

QString ReportTemplate::toText() const {
    // Output order: the comment lines above the header, the header with the lowest version that
    // fits, the page record, then each band followed by its items, then the trailing comment
    // lines. WriteRecord also receives what each record remembered from reading.
    QStringList out = fileLines.aboveHeader;
    out << QStringLiteral("%1 %2").arg(Magic).arg(formatVersion());
    WriteRecord(QStringLiteral("page"), pageFields(*this), pageWritten, out);
    for (const auto& b : bands) {
        WriteRecord(QStringLiteral("band"), bandFields(b), b.written, out);
        for (const auto& it : b.items)
            WriteRecord(QStringLiteral("item"), itemFields(it), it.written, out);
    }
    out << fileLines.atEnd;
    // The text always ends with a newline after the last line.
    return out.join(u'\n') + u'\n';
}

ReportTemplate ReportTemplate::fromText(const QString& text, const QString& source) {
    TemplateReader rd(source);
    ReportTemplate t;
    t.bands.clear();
    QStringList lines = text.split(u'\n');
    // Dropping the empty piece after a final newline keeps it from counting as a blank line and
    // growing the trailing comments on each save.
    if (text.endsWith(u'\n')) lines.removeLast(); // the last line's end, not an empty line
    bool headerSeen = false;
    QStringList above; // comment and blank lines not yet given to a record
    for (int i = 0; i < lines.size(); ++i) {
        rd.setLine(i + 1);
        QString asRead = lines[i];
        // Lines ending in CRLF lose the carriage return, both for parsing and for the kept text.
        if (asRead.endsWith(u'\r')) asRead.chop(1);
        const QString line = asRead.trimmed();
        // Blank and # lines gather in above. The next record takes them through std::exchange,
        // which also empties the list.
        if (line.isEmpty() || line.startsWith(u'#')) {
            above << asRead;
            continue;
        }
        // The first line that is not a comment must be the header: exactly two words, the exact
        // magic word (case matters), and an integer version from 1 to CurrentVersion.
        if (!headerSeen) {
            t.fileLines.aboveHeader = std::exchange(above, {});
            const QStringList head = line.split(u' ', Qt::SkipEmptyParts);
            if (head.size() != 2 || head[0] != Magic) rd.fail(QStringLiteral("這不是報表範本檔案"));
            bool ok = false;
            const int version = head[1].toInt(&ok);
            if (!ok || version < 1) rd.fail(QStringLiteral("版本號無效: %1").arg(head[1]));
            if (version > CurrentVersion)
                rd.fail(QStringLiteral(
                            "範本由較新的版本 (%1) 儲存, 本程式只能讀取到版本 %2, 請更新程式")
                            .arg(version)
                            .arg(CurrentVersion));
            headerSeen = true;
            continue;
        }
        const TemplateRecord r = rd.parse(line);
        if (r.name == QLatin1String("page")) {
            // Any key not listed here is an error. Keys left out keep the values the template
            // already has.
            rd.onlyKeys(r, {"width", "height", "left", "top", "right", "bottom", "main", "name"});
            t.pageWidth = rd.num(r, "width", t.pageWidth, 10);
            t.pageHeight = rd.num(r, "height", t.pageHeight, 10);
            t.marginLeft = rd.num(r, "left", t.marginLeft, 0);
            t.marginTop = rd.num(r, "top", t.marginTop, 0);
            t.marginRight = rd.num(r, "right", t.marginRight, 0);
            t.marginBottom = rd.num(r, "bottom", t.marginBottom, 0);
            t.mainPipeline = r.values.value(QStringLiteral("main"), t.mainPipeline);
            t.documentName = r.values.value(QStringLiteral("name"), t.documentName);
            // The margins must leave some paper in each direction. Example: on a 215.9 mm wide
            // page, left 100 and right 120 add up to 220 and fail.
            if (t.marginLeft + t.marginRight >= t.pageWidth ||
                t.marginTop + t.marginBottom >= t.pageHeight)
                rd.fail(QStringLiteral("頁邊距大於紙張"));
            t.pageWritten = RememberWritten(r, asRead, std::exchange(above, {}), pageFields(t));
        } else if (r.name == QLatin1String("band")) {
            rd.onlyKeys(r, {"kind", "group", "height"});
            // kind must be present even though pick() has a fallback; the fallback is never used
            // for bands.
            if (!r.values.contains(QStringLiteral("kind")))
                rd.fail(QStringLiteral("區段缺少 kind"));
            ReportBand b;
            b.kind = pick(rd, r, "kind", BandNames, BandKind::Detail);
            b.group = r.values.value(QStringLiteral("group"));
            // A band has a group exactly when its kind is a group kind: kind=detail group=x fails,
            // and so does a groupheader without a group.
            if (isGroupKind(b.kind) != !b.group.isEmpty())
                rd.fail(b.group.isEmpty() ? QStringLiteral("群組區段缺少 group")
                                          : QStringLiteral("只有群組區段有 group"));
            // Each non-group kind may appear once. Group bands must differ by kind plus field
            // without regard to case, so group headers for "Customer" and "customer" collide.
            if (isGroupKind(b.kind) ? t.groupBand(b.kind, b.group) != nullptr
                                    : t.band(b.kind) != nullptr)
                rd.fail(QStringLiteral("區段 %1 重複")
                            .arg(bandKindName(b.kind) +
                                 (b.group.isEmpty() ? QString() : u' ' + b.group)));
            b.height = rd.num(r, "height", b.height, 0);
            b.written = RememberWritten(r, asRead, std::exchange(above, {}), bandFields(b));
            t.bands.push_back(std::move(b));
        } else if (r.name == QLatin1String("item")) {
            rd.onlyKeys(r,
                        {"kind", "x", "y", "width", "height", "text", "pipeline", "field", "format",
                         "value", "font", "size", "bold", "italic", "align", "pen", "data"});
            // An item always joins the most recent band, so the first item must come after a band
            // record.
            if (t.bands.empty()) rd.fail(QStringLiteral("項目不在任何區段內"));
            if (!r.values.contains(QStringLiteral("kind")))
                rd.fail(QStringLiteral("項目缺少 kind"));
            ReportItem it;
            it.kind = pick(rd, r, "kind", ItemNames, ItemKind::Text);
            it.x = rd.num(r, "x", it.x);
            it.y = rd.num(r, "y", it.y);
            it.width = rd.num(r, "width", it.width, 0);
            it.height = rd.num(r, "height", it.height, 0);
            it.text = r.values.value(QStringLiteral("text"));
            it.pipeline = r.values.value(QStringLiteral("pipeline"));
            it.field = r.values.value(QStringLiteral("field"));
            it.format = r.values.value(QStringLiteral("format"));
            it.system = pick(rd, r, "value", SystemNames, SystemValue::PageNumber);
            it.fontFamily = r.values.value(QStringLiteral("font"));
            it.fontSize = rd.num(r, "size", it.fontSize, 1);
            it.bold = rd.flag(r, "bold");
            it.italic = rd.flag(r, "italic");
            it.align = pick(rd, r, "align", AlignNames, Align::Left);
            it.lineWidth = rd.num(r, "pen", it.lineWidth, 0);
            if (r.values.contains(QStringLiteral("data"))) {
                // Invalid base64 fails instead of being decoded in part, and the decoded image may
                // not exceed MaxPictureBytes.
                auto decoded = QByteArray::fromBase64Encoding(
                    r.values.value(QStringLiteral("data")).toLatin1(),
                    QByteArray::AbortOnBase64DecodingErrors);
                if (!decoded) rd.fail(QStringLiteral("圖片資料無效"));
                if ((*decoded).size() > MaxPictureBytes)
                    rd.fail(QStringLiteral("圖片超過 %1 MB").arg(MaxPictureBytes / (1024 * 1024)));
                it.picture = *decoded;
            }
            // Field and Sum items need a field to read; no such check is made for Count here.
            if (it.kind == ItemKind::Field && it.field.isEmpty())
                rd.fail(QStringLiteral("欄位項目缺少 field"));
            if (it.kind == ItemKind::Sum && it.field.isEmpty())
                rd.fail(QStringLiteral("合計項目缺少 field"));
            it.written = RememberWritten(r, asRead, std::exchange(above, {}), itemFields(it));
            t.bands.back().items.push_back(std::move(it));
        } else {
            rd.fail(QStringLiteral("不認識的記錄 %1").arg(r.name));
        }
    }
    // Resets the line number before the checks that apply to the file as a whole.
    rd.setLine(0);
    // A file of only blank or comment lines also ends up here.
    if (!headerSeen) rd.fail(QStringLiteral("檔案是空的"));
    // Comment lines left after the last record are kept for the end of the file on the next save.
    t.fileLines.atEnd = above;
    return t;
}

// Reads at most MaxTemplateBytes. Parse errors name only the file name, without its directory.
ReportTemplate ReportTemplate::load(const QString& path) {
    QByteArray bytes;
    QString error;
    if (!ReadWholeFile(path, MaxTemplateBytes, &bytes, &error))
        throw TemplateError(QStringLiteral("報表範本%1").arg(error).toStdString());
    return fromText(QString::fromUtf8(bytes), QFileInfo(path).fileName());
}

void ReportTemplate::save(const QString& path) const {
    // QSaveFile writes to a temporary file, and only commit() puts it in place. Any earlier throw
    // leaves the target untouched.
    QSaveFile f(path);
    auto failed = [&] {
        return TemplateError(
            QStringLiteral("無法儲存報表範本 %1: %2").arg(path, f.errorString()).toStdString());
    };
    if (!f.open(QIODevice::WriteOnly)) throw failed();
    const QByteArray bytes = toText().toUtf8();
    // A short write counts as a failure, as does a failed open or commit. Each one throws with the
    // path and the file's error string.
    if (f.write(bytes) != bytes.size()) throw failed();
    if (!f.commit()) throw failed();
}

} // namespace kelu::report
