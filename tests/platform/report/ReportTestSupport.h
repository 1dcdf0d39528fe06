#pragma once

#include "platform/data/DataSet.h"

#include <QApplication>
#include <QGraphicsView>
#include <QMouseEvent>
#include <QProcess>
#include <QString>
#include <QTest>
#include <memory>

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

// A dataset open on a statement.
inline std::unique_ptr<kelu::data::DataSet> openDataSet(kelu::data::Connection& db,
                                                        const QString& sql) {
    auto ds = std::make_unique<kelu::data::DataSet>();
    ds->setConnection(&db);
    ds->setCommandText(sql);
    ds->open();
    return ds;
}

// Drags with the left button held, from one point of a view to another.
inline void dragInView(QGraphicsView* view, QPoint from, QPoint to) {
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, from);
    QMouseEvent move(QEvent::MouseMove, to, view->viewport()->mapToGlobal(to), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &move);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, to);
    QCoreApplication::processEvents();
}

} // namespace kelu::test
