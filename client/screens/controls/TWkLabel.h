#pragma once

#include "client/screens/controls/ControlLook.h"

#include <QLabel>
#include <QString>

namespace kelu::data {
struct Param;
}

namespace kelu::client {

// A label of a designed screen that knows the field (or stored-procedure
// parameter) it belongs to.
class TWkLabel : public QLabel, public ControlLook {
    Q_OBJECT
public:
    explicit TWkLabel(QWidget* parent = nullptr);

    const QString& fieldName() const { return fieldName_; }
    void SetFieldName(const QString& name) { fieldName_ = name; }
    // A parameter of a procedure's parameter list; not owned.
    kelu::data::Param* parameter() const { return parameter_; }
    void SetParameter(kelu::data::Param* parameter) { parameter_ = parameter; }
    bool designFlag() const { return designFlag_; }

    // The answer to the non-client hit test at a global position.
    int nonClientHitTest(const QPoint& globalPos) const;

signals:
    void rightButtonPressed(QWidget* control);

protected:
    QWidget* lookWidget() override { return this; }
    void mousePressEvent(QMouseEvent* event) override;

private:
    QString fieldName_;
    kelu::data::Param* parameter_ = nullptr;
    bool designFlag_ = false;
};

} // namespace kelu::client
