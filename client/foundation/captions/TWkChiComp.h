#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

namespace kelu::data {
class Connection;
}

namespace kelu::client {

// Harvests the captions of its owner form into the caption table: setting
// active writes one row per captioned control (once per instance), updating
// the row of that control when there is one.
class TWkChiComp : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool active READ active WRITE setActive)
    Q_PROPERTY(QString formname READ formname WRITE setFormname)
    Q_PROPERTY(QString filename READ filename WRITE setFilename)
    Q_PROPERTY(QString fontname READ fontname WRITE setFontname)
public:
    // formname starts as the owner's objectName, fontname as "SysFont".
    explicit TWkChiComp(QObject* owner);

    bool active() const { return active_; }
    // Errors in reading the caption rows propagate.
    void setActive(bool active);
    kelu::data::Connection* connect() const { return connect_; }
    void setConnect(kelu::data::Connection* c) { connect_ = c; }
    const QString& formname() const { return formname_; }
    void setFormname(const QString& v) { formname_ = v; }
    const QString& filename() const { return filename_; }
    void setFilename(const QString& v) { filename_ = v; }
    const QString& fontname() const { return fontname_; }
    void setFontname(const QString& v) { fontname_ = v; }

private:
    void harvest();

    bool active_ = false;
    bool harvested_ = false;
    QPointer<kelu::data::Connection> connect_;
    QString formname_;
    QString filename_;
    QString fontname_ = "SysFont";
};

} // namespace kelu::client
