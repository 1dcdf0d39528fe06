#pragma once

#include <QProcess>
#include <QString>

namespace kelu::test {

// The text of a PDF file as poppler's pdftotext reads it (layout kept), or
// an empty string with the reason in *error. Some fonts map ideographs to
// their radical code points on the way out; compatibility normalisation
// turns those back.
inline QString pdfText(const QString& path, QString* error = nullptr) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        if (error) *error = p.errorString() + QString::fromUtf8(p.readAllStandardError());
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
}

} // namespace kelu::test
