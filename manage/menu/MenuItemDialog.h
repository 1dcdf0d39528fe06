#pragma once

#include <QDialog>
#include <functional>

class QGridLayout;
class QPushButton;

namespace kelu::data {
class DataSet;
class DataSource;
} // namespace kelu::data

namespace kelu::client {
class TWkdbedit;
class TWkdbimage;
} // namespace kelu::client

namespace kelu::manage {

class DataNavigator;

// What the two menu-item editors share: a navigator over the item list, the
// name, caption, order and picture of the current item, an OK button that
// keeps the item being typed and an exit button. Every posted row is written
// at once.
class MenuItemDialog : public QDialog {
    Q_OBJECT
public:
    MenuItemDialog(const char* queryName, const QString& sql, QWidget* parent);

    kelu::data::DataSet* const query;
    kelu::data::DataSource* const source;
    DataNavigator* DBNavigator1;
    kelu::client::TWkdbedit* name;
    kelu::client::TWkdbedit* caption;
    kelu::client::TWkdbedit* simpcap;
    kelu::client::TWkdbedit* height;
    kelu::client::TWkdbimage* DBImage;
    QPushButton* BitBtn3; // 選擇
    QPushButton* BitBtn4; // 刪除
    QPushButton* BitBtn1; // 確定
    QPushButton* BitBtn2; // 退出

    // Posts the item being edited, then closes; a refused post keeps the
    // dialog open.
    void BitBtn1Click();
    void BitBtn3Click();
    void BitBtn4Click();

    // Chooses the picture file ("" for none); tests replace it.
    using PictureChooser = std::function<QString(QWidget*)>;
    static PictureChooser SetPictureChooserForTesting(PictureChooser chooser);

protected:
    // Opens the list and binds the edits to it.
    void openQuery();
    bool editing() const;
    QGridLayout* form() const { return form_; }

private:
    QGridLayout* form_;
};

} // namespace kelu::manage
