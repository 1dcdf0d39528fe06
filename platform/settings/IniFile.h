#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace kelu {

// One INI file held in memory. Sections and keys are matched without regard
// to case (as Windows does); lines we do not understand, such as comments,
// are kept as they were so that a hand-edited file survives our rewrites.
//
// Values are stored UTF-8. A backslash, line break or carriage return in a
// value is written as \\, \n or \r; a value with blanks at either end, or one
// wrapped in double quotes, is wrapped in double quotes. Reading trims the
// blanks around a value and drops one pair of surrounding quotes.
class IniDocument {
public:
    static IniDocument parse(const QByteArray& utf8);
    QByteArray toUtf8() const;

    std::optional<QString> value(const QString& section, const QString& key) const;
    void setValue(const QString& section, const QString& key, const QString& value);

    // The whole file; an empty document when the file does not exist, nothing
    // when it exists but cannot be read.
    static std::optional<IniDocument> load(const QString& path);

    // Sets one value in the file at path: read, change, write to a temporary
    // file and rename it into place, under a lock so that two programs do not
    // lose each other's changes. With ownerOnly the file is (and stays)
    // readable by its owner alone. On failure the old file is left as it was.
    static bool update(const QString& path, const QString& section, const QString& key,
                       const QString& value, bool ownerOnly);

private:
    struct Line {
        bool isEntry = false;
        QString key;
        QString value;
        QString raw; // for lines that are not entries
    };
    struct Section {
        QString name;
        bool hasHeader = false;
        QList<Line> lines;
    };

    qsizetype findSection(const QString& name) const;
    QList<Section> sections_;
};

// The plain INI access the programs use for files of their own (such as the
// remembered login name).
class IniFile {
public:
    // Empty when the file, section or key is missing; nothing is created.
    static QString ReadIniString(const QString& path, const QString& section, const QString& key);
    // Creates the file and its folder when missing.
    static bool WriteIniString(const QString& path, const QString& section, const QString& key,
                               const QString& value);
};

} // namespace kelu
