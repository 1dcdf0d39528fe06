/*
 * Reads and writes the one-line records of report template files. TemplateReader::parse splits a
 * line into a name and key=value pairs, and onlyKeys, num and flag check those pairs; each error
 * goes through fail, which adds the source and the line set by setLine. RememberWritten stores how
 * a record was read: its line, the lines above it, key order, value spellings and the field values
 * derived from it. WriteRecord compares fresh fields with that stored state and reuses the old
 * line when nothing changed.
 */
#include "platform/report/TemplateRecord.h"

#include <algorithm>

namespace kelu::report {

void TemplateReader::fail(const QString& what) const {
    QString where = source_.isEmpty() ? QString() : source_ + QStringLiteral(": ");
    if (line_ > 0) where += QStringLiteral("第 %1 行: ").arg(line_);
    throw TemplateError(QStringLiteral("報表範本無法讀取, %1%2").arg(where, what).toStdString());
}

// Keys are stored lower-cased, so lookups and the duplicate check ignore case. A text holding only
// a name gives a record with no values.
TemplateRecord TemplateReader::parse(const QString& text) const {
    TemplateRecord r;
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
        // A key must be followed directly by '='. For "a b=1" the key is "a" and the next
        // character is a space, so it fails. The message quotes up to twenty characters from that
        // point.
        if (key.isEmpty() || i >= n || text[i] != u'=')
            fail(QStringLiteral("應為 名稱=值 (%1)").arg(text.mid(i, 20)));
        ++i;
        const int valueStart = i;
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
                    if (c == u'r') c = u'\r';
                }
                value += c;
            }
            if (!closed) fail(QStringLiteral("引號未結束 (%1)").arg(key));
        } else {
            value = word();
            // A bare value that stopped at '=' or '"' ran into another token, as in x=a"b, and is
            // refused.
            if (i < n && !text[i].isSpace()) fail(QStringLiteral("值有誤 (%1)").arg(key));
        }
        if (r.values.contains(key.toLower())) fail(QStringLiteral("重複的名稱 %1").arg(key));
        r.values.insert(key.toLower(), value);
        // The raw slice from just after '=' to the stopping point, quotes and escapes included,
        // lets WriteRecord reproduce an unchanged value exactly.
        r.spelled.insert(key.toLower(), text.mid(valueStart, i - valueStart));
        r.order << key.toLower();
    }
    return r;
}

void TemplateReader::onlyKeys(const TemplateRecord& r,
                              std::initializer_list<const char*> allowed) const {
    // order holds lower-case keys, so an allowed entry written with capitals never matches.
    for (const QString& k : r.order)
        if (std::none_of(allowed.begin(), allowed.end(),
                         [&](const char* a) { return k == QLatin1String(a); }))
            fail(QStringLiteral("%1 沒有 %2 這一項").arg(r.name, k));
}

double TemplateReader::num(const TemplateRecord& r, const char* key, double fallback,
                           double min) const {
    auto it = r.values.find(QLatin1String(key));
    // A missing key returns the fallback unchecked. A present value must parse fully and lie
    // within [min, 1e6], so "abc" or "2e6" throws.
    if (it == r.values.end()) return fallback;
    bool ok = false;
    const double v = it->toDouble(&ok);
    if (!ok || v < min || v > 1e6)
        fail(QStringLiteral("%1 不是有效的數值: %2").arg(QLatin1String(key), *it));
    return v;
}

bool TemplateReader::flag(const TemplateRecord& r, const char* key) const {
    // An absent key counts as "0"; any other spelling, such as "true", throws.
    const QString v = r.values.value(QLatin1String(key), QStringLiteral("0"));
    if (v == QLatin1String("1")) return true;
    if (v == QLatin1String("0")) return false;
    fail(QStringLiteral("%1 應為 0 或 1: %2").arg(QLatin1String(key), v));
}

QString quotedValue(const QString& s) {
    // An empty string is quoted as "", and a b becomes "a b".
    bool bare = !s.isEmpty();
    for (QChar c : s)
        if (c.isSpace() || c == u'"' || c == u'=' || c == u'\\' || c == u'#') bare = false;
    if (bare) return s;
    QString out = QStringLiteral("\"");
    for (QChar c : s) {
        if (c == u'"' || c == u'\\') out += u'\\';
        // A break typed as CR LF stays one: the text is the user's, not ours.
        if (c == u'\n' || c == u'\r') {
            out += c == u'\n' ? QStringLiteral("\\n") : QStringLiteral("\\r");
            continue;
        }
        out += c;
    }
    return out + u'"';
}

QString numberValue(double v) {
    return QString::number(v, 'g', 10);
}

WrittenAs RememberWritten(const TemplateRecord& record, const QString& line,
                          const QStringList& linesAbove, const std::vector<TemplateField>& fields) {
    WrittenAs w;
    w.linesAbove = linesAbove;
    w.line = line;
    w.keys = record.order;
    w.spelled = record.spelled;
    for (const TemplateField& f : fields)
        w.read.insert(QLatin1String(f.key), f.value);
    return w;
}

void WriteRecord(const QString& name, const std::vector<TemplateField>& fields,
                 const WrittenAs& written, QStringList& out) {
    out << written.linesAbove;
    QHash<QString, QString> now;
    for (const TemplateField& f : fields)
        now.insert(QLatin1String(f.key), f.value);
    // When every field still equals what was derived at read time, the original line is copied
    // whole.
    if (!written.line.isEmpty() && now == written.read) {
        out << written.line;
        return;
    }
    QString s = name;
    auto add = [&](const QString& key, const QString& value) { s += u' ' + key + u'=' + value; };
    for (const QString& key : written.keys) {
        // A file key with no matching field is empty on both sides, so it counts as unchanged and
        // keeps its spelling.
        const QString value = now.value(key);
        add(key, value == written.read.value(key) ? written.spelled.value(key) : value);
    }
    // Fields the file lacked are added only when needed is set.
    for (const TemplateField& f : fields)
        if (f.needed && !written.keys.contains(QLatin1String(f.key)))
            add(QLatin1String(f.key), f.value);
    out << s;
}

} // namespace kelu::report
