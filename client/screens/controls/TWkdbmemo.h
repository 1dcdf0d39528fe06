/*
 * Declares the memo control that binds a QPlainTextEdit to one field of a data source, with a
 * design-mode hit test and a right-button signal.
 */
#pragma once

#include "client/screens/controls/ControlLook.h"
#include "client/screens/controls/FieldDataLink.h"

#include <QPlainTextEdit>

namespace kelu::client {

// The data-aware memo of designed screens.
class TWkdbmemo : public QPlainTextEdit, public ControlLook {
    Q_OBJECT
public:
    explicit TWkdbmemo(QWidget* parent = nullptr);

    TColor readonlycolor() const { return readOnlyColor_; }
    void Setreadonlycolor(TColor c) { readOnlyColor_ = c; }
    bool ShowDesign() const { return showDesign_; }
    void SetShowDesign(bool on);

    kelu::data::DataSource* dataSource() const { return link_.dataSource(); }
    void setDataSource(kelu::data::DataSource* source) { link_.setDataSource(source); }
    const QString& dataField() const { return link_.fieldName(); }
    void setDataField(const QString& name) { link_.setFieldName(name); }
    kelu::data::Field* field() const { return link_.field(); }

    // Passes showDesign_ to DesignHitTest, with the plain hit code of the point as the fallback.
    int nonClientHitTest(const QPoint& globalPos) const;

signals:
    void rightButtonPressed(QWidget* control);

protected:
    QWidget* lookWidget() override { return this; }
    bool hasBorder() const override { return true; }
    void mousePressEvent(QMouseEvent* event) override;

private:
    void showRecord();
    void typed();

    FieldDataLink link_;
    TColor readOnlyColor_ = kColorMoneyGreen;
    bool showDesign_ = false;
    // Set while showRecord or typed runs; each returns at once when it finds the flag set, which
    // stops the two from calling each other in a loop.
    bool showing_ = false;
};

} // namespace kelu::client
