#pragma once

#include "client/screens/controls/ControlLook.h"

#include <QPointer>
#include <QPushButton>
#include <QString>

namespace kelu::data {
class DataSource;
}

namespace kelu::client {

// The lookup button of a designed screen: the field it serves and the data
// source of the record (only stored).
class TWkbitBtn : public QPushButton, public ControlLook {
    Q_OBJECT
public:
    explicit TWkbitBtn(QWidget* parent = nullptr);

    const QString& fieldName() const { return fieldName_; }
    void SetFieldName(const QString& name) { fieldName_ = name; }
    kelu::data::DataSource* dataSource() const { return dataSource_; }
    void SetDataSource(kelu::data::DataSource* source) { dataSource_ = source; }
    bool designFlag() const { return designFlag_; }

    int nonClientHitTest(const QPoint& globalPos) const;

signals:
    void rightButtonPressed(QWidget* control);

protected:
    QWidget* lookWidget() override { return this; }
    QString styleSheet(const QString& background, const QString& text) const override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QString fieldName_;
    QPointer<kelu::data::DataSource> dataSource_;
    bool designFlag_ = false;
};

} // namespace kelu::client
