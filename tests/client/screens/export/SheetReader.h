#pragma once

// Reads back the first sheet of a workbook the export wrote (unzip -p and
// the sheet's XML).

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>
#include <vector>

namespace kelu::test {

// One cell as the sheet stores it: its type attribute ("" for a number or a
// date, "inlineStr" for text, "b" for a flag), whether it has a style, and
// its text.
struct Cell {
    QString type;
    bool styled = false;
    QString value;
};
using Sheet = std::vector<std::vector<Cell>>;

inline Sheet readSheet(const QString& path, QString* sheetName = nullptr) {
    auto unzip = [&path](const char* member) {
        QProcess p;
        p.start("unzip", {"-p", path, QLatin1String(member)});
        p.waitForFinished(30000);
        return p.readAllStandardOutput();
    };
    if (sheetName) {
        QXmlStreamReader book(unzip("xl/workbook.xml"));
        while (!book.atEnd())
            if (book.readNext() == QXmlStreamReader::StartElement &&
                book.name() == QLatin1String("sheet"))
                *sheetName = book.attributes().value("name").toString();
    }
    Sheet rows;
    QXmlStreamReader xml(unzip("xl/worksheets/sheet1.xml"));
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement()) continue;
        if (xml.name() == QLatin1String("row")) rows.emplace_back();
        if (xml.name() == QLatin1String("c")) {
            Cell c{xml.attributes().value("t").toString(), xml.attributes().hasAttribute("s"), {}};
            // Columns are written left to right; a gap is an empty cell.
            const QString ref = xml.attributes().value("r").toString();
            const int column = ref.at(0).unicode() - 'A';
            while (int(rows.back().size()) < column)
                rows.back().push_back({});
            while (xml.readNext() != QXmlStreamReader::EndElement ||
                   xml.name() != QLatin1String("c"))
                if (xml.isCharacters()) c.value += xml.text();
            rows.back().push_back(c);
        }
    }
    return rows;
}

inline QStringList texts(const std::vector<Cell>& row) {
    QStringList t;
    for (const Cell& c : row)
        t << c.value;
    return t;
}

} // namespace kelu::test
