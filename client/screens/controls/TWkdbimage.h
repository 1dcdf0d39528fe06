#pragma once

#include "client/screens/controls/ControlLook.h"
#include "client/screens/controls/FieldDataLink.h"

#include <QLabel>
#include <QPixmap>

namespace kelu::client {

// The data-aware picture of designed screens: shows the picture held in a
// blob field. It is always read-only to typing; pictures come in through
// LoadFromFile.
class TWkdbimage : public QLabel, public ControlLook {
    Q_OBJECT
public:
    explicit TWkdbimage(QWidget* parent = nullptr);

    TColor readonlycolor() const { return readOnlyColor_; }
    void Setreadonlycolor(TColor c) { readOnlyColor_ = c; }
    bool designFlag() const { return designFlag_; }
    bool readOnly() const { return readOnly_; }
    void setReadOnly(bool on) { readOnly_ = on; }
    bool stretch() const { return stretch_; }
    void setStretch(bool on);

    kelu::data::DataSource* dataSource() const { return link_.dataSource(); }
    void setDataSource(kelu::data::DataSource* source) { link_.setDataSource(source); }
    const QString& dataField() const { return link_.fieldName(); }
    void setDataField(const QString& name) { link_.setFieldName(name); }
    kelu::data::Field* field() const { return link_.field(); }

    // The picture shown (null when the field holds none).
    const QPixmap& picture() const { return picture_; }
    // Puts the file's picture into the field of the record being edited;
    // throws DataError when the file is not a picture or cannot be read.
    void LoadFromFile(const QString& path);
    // Writes the picture shown as a bitmap; false when it could not.
    bool SaveToFile(const QString& path) const;

    int nonClientHitTest(const QPoint& globalPos) const;

signals:
    void rightButtonPressed(QWidget* control);

protected:
    QWidget* lookWidget() override { return this; }
    bool hasBorder() const override { return true; }
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void showRecord();
    void showPicture();

    FieldDataLink link_;
    TColor readOnlyColor_ = kColorMoneyGreen;
    bool designFlag_ = false;
    bool readOnly_ = true;
    bool stretch_ = false;
    QPixmap picture_;
};

} // namespace kelu::client
