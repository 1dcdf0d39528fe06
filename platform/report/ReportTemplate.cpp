// The .rtm text format, version 1 (UTF-8, one record a line):
//
//   kelu-report-template 1
//   page width=215.9 height=279.4 left=6.35 top=6.35 right=6.35 bottom=6.35
//        main=PdpDetail name=Report
//   band kind=title height=20
//   item kind=text x=0 y=0 width=80 height=8 text="Orders" size=14 bold=1 align=center
//   item kind=field x=0 y=0 width=30 height=6 pipeline=PdpDetail field=po_no format=0.00
//   item kind=system x=150 y=0 width=50 height=6 value=pageofpages align=right
//   item kind=line x=0 y=7 width=200 height=0 pen=0.3
//   item kind=picture x=0 y=0 width=20 height=20 data=<base64 of the image file>
//
// The page line is written on one line. Items belong to the band above them.
// Values are bare words or "quoted" with \" \\ and \n escapes. Blank lines
// and lines starting with # are skipped. Band kinds: title, pageheader,
// master, detail, summary, pagefooter. Item kinds: text, field, system, line,
// picture. System values: page, pagecount, pageofpages, date, time, datetime,
// caption. Sizes are millimetres, font sizes points. Keys left out take the
// defaults of ReportItem / ReportBand / ReportTemplate. A file of a newer
// version is refused; an unknown record or key is an error.
#include "platform/report/ReportTemplate.h"

#include "platform/report/ReportFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QStringList>
#include <algorithm>
#include <array>
#include <functional>

namespace kelu::report {

namespace {

const QString Magic = QStringLiteral("kelu-report-template");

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

constexpr NameTable<BandKind, 6> BandNames{{{{BandKind::Title, "title"},
                                             {BandKind::PageHeader, "pageheader"},
                                             {BandKind::Master, "master"},
                                             {BandKind::Detail, "detail"},
                                             {BandKind::Summary, "summary"},
                                             {BandKind::PageFooter, "pagefooter"}}}};
constexpr NameTable<ItemKind, 5> ItemNames{{{{ItemKind::Text, "text"},
                                             {ItemKind::Field, "field"},
                                             {ItemKind::System, "system"},
                                             {ItemKind::Line, "line"},
                                             {ItemKind::Picture, "picture"}}}};
constexpr NameTable<SystemValue, 7> SystemNames{{{{SystemValue::PageNumber, "page"},
                                                  {SystemValue::PageCount, "pagecount"},
                                                  {SystemValue::PageOfPages, "pageofpages"},
                                                  {SystemValue::Date, "date"},
                                                  {SystemValue::Time, "time"},
                                                  {SystemValue::DateTime, "datetime"},
                                                  {SystemValue::Caption, "caption"}}}};
constexpr NameTable<Align, 3> AlignNames{
    {{{Align::Left, "left"}, {Align::Center, "center"}, {Align::Right, "right"}}}};

QString quoted(const QString& s) {
    bool bare = !s.isEmpty();
    for (QChar c : s)
        if (c.isSpace() || c == u'"' || c == u'=' || c == u'\\' || c == u'#') bare = false;
    if (bare) return s;
    QString out = QStringLiteral("\"");
    for (QChar c : s) {
        if (c == u'"' || c == u'\\') out += u'\\';
        if (c == u'\n') {
            out += QStringLiteral("\\n");
            continue;
        }
        if (c == u'\r') continue;
        out += c;
    }
    return out + u'"';
}

QString number(double v) {
    return QString::number(v, 'g', 10);
}

struct Record {
    QString name;
    QHash<QString, QString> values;
    QStringList order;
};

class Reader {
public:
    Reader(QString source) : source_(std::move(source)) {}

    [[noreturn]] void fail(const QString& what) const {
        QString where = source_.isEmpty() ? QString() : source_ + QStringLiteral(": ");
        if (line_ > 0) where += QStringLiteral("第 %1 行: ").arg(line_);
        throw TemplateError(
            QStringLiteral("報表範本無法讀取, %1%2").arg(where, what).toStdString());
    }

    void setLine(int l) { line_ = l; }

    Record parse(const QString& text) {
        Record r;
        int i = 0;
        const int n = int(text.size());
        auto skipSpace = [&] {
            while (i < n && text[i].isSpace())
                ++i;
        };
        auto word = [&] {
            const int start = i;
            while (i < n && !text[i].isSpace() && text[i] != u'=' && text[i] != u'"')
                ++i;
            return text.mid(start, i - start);
        };
        skipSpace();
        r.name = word();
        while (true) {
            skipSpace();
            if (i >= n) break;
            const QString key = word();
            if (key.isEmpty() || i >= n || text[i] != u'=')
                fail(QStringLiteral("應為 名稱=值 (%1)").arg(text.mid(i, 20)));
            ++i;
            QString value;
            if (i < n && text[i] == u'"') {
                ++i;
                bool closed = false;
                while (i < n) {
                    QChar c = text[i++];
                    if (c == u'"') {
                        closed = true;
                        break;
                    }
                    if (c == u'\\' && i < n) {
                        c = text[i++];
                        if (c == u'n') c = u'\n';
                    }
                    value += c;
                }
                if (!closed) fail(QStringLiteral("引號未結束 (%1)").arg(key));
            } else {
                value = word();
                if (i < n && !text[i].isSpace()) fail(QStringLiteral("值有誤 (%1)").arg(key));
            }
            if (r.values.contains(key.toLower())) fail(QStringLiteral("重複的名稱 %1").arg(key));
            r.values.insert(key.toLower(), value);
            r.order << key.toLower();
        }
        return r;
    }

    // Each key must be one the record kind knows.
    void onlyKeys(const Record& r, std::initializer_list<const char*> allowed) const {
        for (const QString& k : r.order)
            if (std::none_of(allowed.begin(), allowed.end(),
                             [&](const char* a) { return k == QLatin1String(a); }))
                fail(QStringLiteral("%1 沒有 %2 這一項").arg(r.name, k));
    }

    double num(const Record& r, const char* key, double fallback, double min = -1e6) const {
        auto it = r.values.find(QLatin1String(key));
        if (it == r.values.end()) return fallback;
        bool ok = false;
        const double v = it->toDouble(&ok);
        if (!ok || v < min || v > 1e6)
            fail(QStringLiteral("%1 不是有效的數值: %2").arg(QLatin1String(key), *it));
        return v;
    }

    bool flag(const Record& r, const char* key) const {
        const QString v = r.values.value(QLatin1String(key), QStringLiteral("0"));
        if (v == QLatin1String("1")) return true;
        if (v == QLatin1String("0")) return false;
        fail(QStringLiteral("%1 應為 0 或 1: %2").arg(QLatin1String(key), v));
    }

    template <class E, std::size_t N>
    E pick(const Record& r, const char* key, const NameTable<E, N>& table, E fallback) const {
        auto it = r.values.find(QLatin1String(key));
        if (it == r.values.end()) return fallback;
        E out{};
        if (!table.find(*it, out))
            fail(QStringLiteral("%1 的值無效: %2").arg(QLatin1String(key), *it));
        return out;
    }

private:
    QString source_;
    int line_ = 0;
};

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
    for (auto& b : bands)
        if (b.kind == kind) return &b;
    return nullptr;
}

const ReportBand* ReportTemplate::band(BandKind kind) const {
    return const_cast<ReportTemplate*>(this)->band(kind);
}

QString ReportTemplate::toText() const {
    QStringList out;
    out << QStringLiteral("%1 %2").arg(Magic).arg(CurrentVersion);
    out << QStringLiteral(
               "page width=%1 height=%2 left=%3 top=%4 right=%5 bottom=%6 main=%7 name=%8")
               .arg(number(pageWidth), number(pageHeight), number(marginLeft), number(marginTop),
                    number(marginRight), number(marginBottom), quoted(mainPipeline),
                    quoted(documentName));
    const ReportItem defaults;
    for (const auto& b : bands) {
        out << QStringLiteral("band kind=%1 height=%2").arg(bandKindName(b.kind), number(b.height));
        for (const auto& it : b.items) {
            QString s = QStringLiteral("item kind=%1 x=%2 y=%3 width=%4 height=%5")
                            .arg(itemKindName(it.kind), number(it.x), number(it.y),
                                 number(it.width), number(it.height));
            auto add = [&](const char* key, const QString& v) {
                s += QStringLiteral(" %1=%2").arg(QLatin1String(key), quoted(v));
            };
            if (!it.text.isEmpty()) add("text", it.text);
            if (!it.pipeline.isEmpty()) add("pipeline", it.pipeline);
            if (!it.field.isEmpty()) add("field", it.field);
            if (!it.format.isEmpty()) add("format", it.format);
            if (it.kind == ItemKind::System) add("value", systemValueName(it.system));
            if (!it.fontFamily.isEmpty()) add("font", it.fontFamily);
            if (it.fontSize != defaults.fontSize) add("size", number(it.fontSize));
            if (it.bold) add("bold", QStringLiteral("1"));
            if (it.italic) add("italic", QStringLiteral("1"));
            if (it.align != defaults.align) add("align", alignName(it.align));
            if (it.lineWidth != defaults.lineWidth) add("pen", number(it.lineWidth));
            if (!it.picture.isEmpty()) add("data", QString::fromLatin1(it.picture.toBase64()));
            out << s;
        }
    }
    return out.join(u'\n') + u'\n';
}

ReportTemplate ReportTemplate::fromText(const QString& text, const QString& source) {
    Reader rd(source);
    ReportTemplate t;
    t.bands.clear();
    const QStringList lines = text.split(u'\n');
    bool headerSeen = false;
    for (int i = 0; i < lines.size(); ++i) {
        rd.setLine(i + 1);
        const QString line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith(u'#')) continue;
        if (!headerSeen) {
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
        const Record r = rd.parse(line);
        if (r.name == QLatin1String("page")) {
            rd.onlyKeys(r, {"width", "height", "left", "top", "right", "bottom", "main", "name"});
            t.pageWidth = rd.num(r, "width", t.pageWidth, 10);
            t.pageHeight = rd.num(r, "height", t.pageHeight, 10);
            t.marginLeft = rd.num(r, "left", t.marginLeft, 0);
            t.marginTop = rd.num(r, "top", t.marginTop, 0);
            t.marginRight = rd.num(r, "right", t.marginRight, 0);
            t.marginBottom = rd.num(r, "bottom", t.marginBottom, 0);
            t.mainPipeline = r.values.value(QStringLiteral("main"), t.mainPipeline);
            t.documentName = r.values.value(QStringLiteral("name"), t.documentName);
            if (t.marginLeft + t.marginRight >= t.pageWidth ||
                t.marginTop + t.marginBottom >= t.pageHeight)
                rd.fail(QStringLiteral("頁邊距大於紙張"));
        } else if (r.name == QLatin1String("band")) {
            rd.onlyKeys(r, {"kind", "height"});
            if (!r.values.contains(QStringLiteral("kind")))
                rd.fail(QStringLiteral("區段缺少 kind"));
            ReportBand b;
            b.kind = rd.pick(r, "kind", BandNames, BandKind::Detail);
            if (t.band(b.kind)) rd.fail(QStringLiteral("區段 %1 重複").arg(bandKindName(b.kind)));
            b.height = rd.num(r, "height", b.height, 0);
            t.bands.push_back(std::move(b));
        } else if (r.name == QLatin1String("item")) {
            rd.onlyKeys(r,
                        {"kind", "x", "y", "width", "height", "text", "pipeline", "field", "format",
                         "value", "font", "size", "bold", "italic", "align", "pen", "data"});
            if (t.bands.empty()) rd.fail(QStringLiteral("項目不在任何區段內"));
            if (!r.values.contains(QStringLiteral("kind")))
                rd.fail(QStringLiteral("項目缺少 kind"));
            ReportItem it;
            it.kind = rd.pick(r, "kind", ItemNames, ItemKind::Text);
            it.x = rd.num(r, "x", it.x);
            it.y = rd.num(r, "y", it.y);
            it.width = rd.num(r, "width", it.width, 0);
            it.height = rd.num(r, "height", it.height, 0);
            it.text = r.values.value(QStringLiteral("text"));
            it.pipeline = r.values.value(QStringLiteral("pipeline"));
            it.field = r.values.value(QStringLiteral("field"));
            it.format = r.values.value(QStringLiteral("format"));
            it.system = rd.pick(r, "value", SystemNames, SystemValue::PageNumber);
            it.fontFamily = r.values.value(QStringLiteral("font"));
            it.fontSize = rd.num(r, "size", it.fontSize, 1);
            it.bold = rd.flag(r, "bold");
            it.italic = rd.flag(r, "italic");
            it.align = rd.pick(r, "align", AlignNames, Align::Left);
            it.lineWidth = rd.num(r, "pen", it.lineWidth, 0);
            if (r.values.contains(QStringLiteral("data"))) {
                auto decoded = QByteArray::fromBase64Encoding(
                    r.values.value(QStringLiteral("data")).toLatin1(),
                    QByteArray::AbortOnBase64DecodingErrors);
                if (!decoded) rd.fail(QStringLiteral("圖片資料無效"));
                if ((*decoded).size() > MaxPictureBytes)
                    rd.fail(QStringLiteral("圖片超過 %1 MB").arg(MaxPictureBytes / (1024 * 1024)));
                it.picture = *decoded;
            }
            if (it.kind == ItemKind::Field && it.field.isEmpty())
                rd.fail(QStringLiteral("欄位項目缺少 field"));
            t.bands.back().items.push_back(std::move(it));
        } else {
            rd.fail(QStringLiteral("不認識的記錄 %1").arg(r.name));
        }
    }
    rd.setLine(0);
    if (!headerSeen) rd.fail(QStringLiteral("檔案是空的"));
    return t;
}

ReportTemplate ReportTemplate::load(const QString& path) {
    QByteArray bytes;
    QString error;
    if (!ReadWholeFile(path, MaxTemplateBytes, &bytes, &error))
        throw TemplateError(QStringLiteral("報表範本%1").arg(error).toStdString());
    return fromText(QString::fromUtf8(bytes), QFileInfo(path).fileName());
}

void ReportTemplate::save(const QString& path) const {
    QSaveFile f(path);
    auto failed = [&] {
        return TemplateError(
            QStringLiteral("無法儲存報表範本 %1: %2").arg(path, f.errorString()).toStdString());
    };
    if (!f.open(QIODevice::WriteOnly)) throw failed();
    const QByteArray bytes = toText().toUtf8();
    if (f.write(bytes) != bytes.size()) throw failed();
    if (!f.commit()) throw failed();
}

} // namespace kelu::report
