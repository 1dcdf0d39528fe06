/*
 * Reads and writes the stored connection-string layout. parse walks the text once as key=value
 * items separated by ";", accepts values in double or single quotes (the quote doubled inside),
 * and maps known keys onto fields, compared without regard to case and with aliases. It keeps
 * unknown keys in extra and throws DataError on malformed text or a missing or unknown provider.
 * toString writes the fields in a fixed order and then the extras, quoting values where parse
 * needs it; redacted does the same with the password hidden.
 */
#include "platform/data/ConnectionString.h"

#include "platform/data/DataError.h"

namespace kelu::data {

namespace {

// Values holding ";" or quotes, or with outer blanks, are written in double
// quotes with inner quotes doubled, so any password survives the round trip.
QString quoteValue(const QString& v) {
    // A value with ";" or a quote, or with outer blanks, is quoted: a;b is written "a;b" and a"b
    // is written "a""b". A single quote also forces quoting because parse would take a leading one
    // as an opening quote.
    const bool plain =
        !v.contains(';') && !v.contains('"') && !v.contains('\'') && v == v.trimmed();
    if (plain) return v;
    QString out = v;
    out.replace('"', "\"\"");
    return '"' + out + '"';
}

bool isKey(const QString& key, const char* name) {
    return key.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

} // namespace

QString ConnectionString::providerName(Provider p) {
    switch (p) {
    case Provider::SQLite:
        return "SQLite";
    case Provider::PostgreSQL:
        return "PostgreSQL";
    case Provider::SqlServer:
        // SqlServer is written as "SQLOLEDB.1", which providerFromName reads back, as it does a
        // bare "SQLOLEDB".
        return "SQLOLEDB.1";
    }
    return {};
}

bool ConnectionString::providerFromName(const QString& name, Provider* out) {
    const QString n = name.trimmed();
    if (isKey(n, "SQLite"))
        *out = Provider::SQLite;
    else if (isKey(n, "PostgreSQL"))
        *out = Provider::PostgreSQL;
    else if (isKey(n, "SQLOLEDB.1") || isKey(n, "SQLOLEDB"))
        *out = Provider::SqlServer;
    else
        return false;
    return true;
}

ConnectionString ConnectionString::parse(const QString& text) {
    ConnectionString cs;
    bool haveProvider = false;
    int i = 0;
    const int n = text.size();
    while (i < n) {
        // Skipping separators and blanks first makes empty items such as ";;" and leading spaces
        // harmless.
        while (i < n && (text[i] == ';' || text[i].isSpace()))
            ++i;
        if (i >= n) break;
        const int eq = text.indexOf('=', i);
        if (eq < 0)
            throw DataError(
                QStringLiteral(
                    "連接設定已損壞 (在「%1」附近，每一項都應寫成 key=value)：請重新輸入連接設定。")
                    .arg(text.mid(i, 20)));
        const QString key = text.mid(i, eq - i).trimmed();
        // The key runs to the next "=". An item with no "=" before the following item, such as
        // "a;b=c", yields a key holding ";" and is refused.
        if (key.isEmpty() || key.contains(';'))
            throw DataError("連接設定已損壞 (有一項沒有名稱)：請重新輸入連接設定。");
        i = eq + 1;
        while (i < n && text[i] == ' ')
            ++i;
        QString value;
        if (i < n && (text[i] == '"' || text[i] == '\'')) {
            const QChar q = text[i++];
            bool closed = false;
            while (i < n) {
                if (text[i] == q) {
                    // A doubled quote stands for one quote character, so 'it''s' reads as it's.
                    if (i + 1 < n && text[i + 1] == q) {
                        value += q;
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                value += text[i++];
            }
            if (!closed)
                throw DataError(
                    QStringLiteral("連接設定已損壞 (%1 的值缺少結尾的引號)：請重新輸入連接設定。")
                        .arg(key));
            while (i < n && text[i] == ' ')
                ++i;
            // After the closing quote, only spaces may come before the ";" or the end of the text.
            if (i < n && text[i] != ';')
                throw DataError(
                    QStringLiteral("連接設定已損壞 (在 %1 的值之後)：請重新輸入連接設定。")
                        .arg(key));
        } else {
            const int end = text.indexOf(';', i);
            // An unquoted value runs to the next ";" and is trimmed, so it can hold neither ";"
            // nor outer blanks.
            value = text.mid(i, end < 0 ? -1 : end - i).trimmed();
            i = end < 0 ? n : end;
        }
        // A key given twice keeps its last value.
        if (isKey(key, "Provider")) {
            if (!providerFromName(value, &cs.provider))
                throw DataError(QStringLiteral("連接設定中的資料庫類型「%1」無法識別：請改用 "
                                               "SQLite、PostgreSQL 或 SQLOLEDB.1。")
                                    .arg(value));
            haveProvider = true;
        } else if (isKey(key, "Password") || isKey(key, "Pwd")) {
            cs.password = value;
        } else if (isKey(key, "Persist Security Info")) {
            // Every value but "False" in any case turns this on, including an empty value.
            cs.persistSecurityInfo = value.compare("False", Qt::CaseInsensitive) != 0;
        } else if (isKey(key, "User ID") || isKey(key, "UID")) {
            cs.userId = value;
        } else if (isKey(key, "Initial Catalog") || isKey(key, "Database")) {
            cs.initialCatalog = value;
        } else if (isKey(key, "Data Source") || isKey(key, "Server")) {
            cs.dataSource = value;
        } else {
            cs.extra.append({key, value});
        }
    }
    // The provider must be written, even though the field has a default.
    if (!haveProvider)
        throw DataError("連接設定沒有指定資料庫類型 (Provider)：請重新輸入連接設定。");
    return cs;
}

QString ConnectionString::toString() const {
    QString s = "Provider=" + providerName(provider) + ";Password=" + quoteValue(password) +
                ";Persist Security Info=" + (persistSecurityInfo ? "True" : "False") +
                ";User ID=" + quoteValue(userId) +
                ";Initial Catalog=" + quoteValue(initialCatalog) +
                ";Data Source=" + quoteValue(dataSource);
    for (const auto& [k, v] : extra)
        s += ';' + k + '=' + quoteValue(v);
    return s;
}

QString ConnectionString::redacted() const {
    ConnectionString copy = *this;
    // An empty password stays empty, so the redacted text still shows that there was none.
    if (!copy.password.isEmpty()) copy.password = "********";
    return copy.toString();
}

} // namespace kelu::data
