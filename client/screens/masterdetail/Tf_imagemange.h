#pragma once

#include "client/screens/entry/TF_singinsert.h"

class QPushButton;

namespace kelu::data {
class DataSource;
}

namespace kelu::client {

class TWkdbimage;

// A single-record entry screen whose second page holds the record's picture,
// a row of table image found by the record's picture number.
class Tf_imagemange : public TF_singinsert {
    Q_OBJECT
public:
    explicit Tf_imagemange(QWidget* parent = nullptr);

    void OpenImageForm(const QString& formName, const QString& caption);

    void BitBtn1Click(); // delete the picture
    void BitBtn2Click(); // export it
    void BitBtn3Click(); // choose one
    void BitBtn4Click(); // save it
    void BitBtn5Click(); // stretch or not

    QWidget* TabSheet2;
    TWkdbimage* DBImage;
    QWidget* Panel1;
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;
    QPushButton* BitBtn3;
    QPushButton* BitBtn4;
    QPushButton* BitBtn5;
    TWkADOQuery* Q_d;
    kelu::data::DataSource* ds_d;

private:
    // The picture number of the current record, trimmed.
    QString imageNo() const;
    DocumentParts pictureRow() const;
};

} // namespace kelu::client
