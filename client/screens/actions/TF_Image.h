#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class QScrollArea;

namespace kelu::data {
class Connection;
class DataSource;
} // namespace kelu::data

namespace kelu::client {

class TWkADOQuery;

// The picture viewer: the picture of table image whose imageno is the field
// of that name of the master record (ds_qimagemaster), stretched to the
// window or at its own size, exported as a bitmap.
class TF_Image : public QDialog {
    Q_OBJECT
public:
    explicit TF_Image(QWidget* parent = nullptr);
    ~TF_Image() override;

    void SetConnection(kelu::data::Connection& connection);
    // Opens Q_image for the master's current record.
    void OpenPicture();
    // The picture shown (null without one).
    QPixmap Picture() const;
    bool Stretch() const { return stretch_; }

    void BitBtn1Click(); // 放大 / 宿小
    void Button2Click(); // 圖片導出
    void Button1Click(); // 退出
    // Writes the picture as a bitmap under fileName + ".BMP"; false after a
    // message when there is nothing to write or the file cannot be written.
    bool ExportPicture(const QString& fileName);

    QLabel* DBImage;
    QScrollArea* scroll;
    QPushButton* BitBtn1;
    QPushButton* Button2;
    QPushButton* Button1;
    TWkADOQuery* Q_image;
    kelu::data::DataSource* Ds_image;
    kelu::data::DataSource* ds_qimagemaster;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void showPicture();
    void growToShowWhole(const QSize& picture);

    bool stretch_ = true;
};

} // namespace kelu::client
