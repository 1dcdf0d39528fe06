/*
 * Edits the child items of one parent menu entry through MenuItemDialog's query, with two combo
 * boxes for a modifier and a key that together make the item's shortcut. The dataset's current-row
 * and state signals refill the combos through showShortCut, and loading_ keeps those changes made
 * by code from setting shortCutTouched_. Before each post the combos are turned into a ShortCut
 * number with ShortCutValue, except for an edited row whose combos were never touched, and
 * formname is derived from the item's name. FormShow reopens the query filtered by parentName_, so
 * SetParentName must come before the dialog is shown.
 */
#include "manage/menu/Tf_menuitem.h"

#include "manage/menu/ShortCutValue.h"
#include "platform/data/DataError.h"
#include "platform/data/DataSet.h"
#include "platform/gui/Application.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QScopedValueRollback>

namespace kelu::manage {

using kelu::data::DataSet;
using kelu::data::DataSetState;

Tf_menuitem::Tf_menuitem(QWidget* parent)
    : MenuItemDialog("QueryMenuItem",
                     QStringLiteral("select * from Sysmenu  where prname=:name order by height"),
                     parent),
      cbbPri(new QComboBox(this)), cbbLast(new QComboBox(this)) {
    setObjectName("f_menuitem");
    setWindowTitle(QStringLiteral("菜單項定義"));
    cbbPri->setObjectName("cbbPri");
    cbbPri->addItems({QStringLiteral("Ctrl"), QStringLiteral("Ctrl+Alt")});
    // Index -1 shows no modifier, so an item without a shortcut starts blank.
    cbbPri->setCurrentIndex(-1);
    cbbLast->setObjectName("cbbLast");
    cbbLast->setEditable(true);
    for (char c = 'A'; c <= 'Z'; ++c)
        cbbLast->addItem(QString(QChar(c)));
    // Index 0 is the letter A, the first key the combo offers.
    cbbLast->setCurrentIndex(0);
    auto* keys = new QHBoxLayout;
    keys->addWidget(cbbPri);
    keys->addWidget(new QLabel(QStringLiteral("+"), this));
    keys->addWidget(cbbLast);
    const int row = form()->rowCount();
    form()->addWidget(new QLabel(QStringLiteral("快捷鍵:"), this), row, 0);
    form()->addLayout(keys, row, 1);

    // Only changes the user makes count: showShortCut and the insert reset raise loading_, so
    // their own combo updates leave the flag alone.
    auto touched = [this] {
        if (!loading_) shortCutTouched_ = true;
    };
    connect(cbbPri, &QComboBox::currentIndexChanged, this, touched);
    connect(cbbLast, &QComboBox::currentTextChanged, this, touched);

    query->onNewRecord = [this](DataSet&) { QueryMenuItemNewRecord(); };
    // A beforePost handler already installed on the query is kept and run first, so chaining this
    // one does not drop it.
    auto tagFirst = query->beforePost;
    query->beforePost = [this, tagFirst](DataSet& ds) {
        if (tagFirst) tagFirst(ds);
        QueryMenuItemBeforePost();
    };
    // During Edit or Insert the combos hold the user's pending choice, so they are refilled only
    // while browsing.
    connect(query, &DataSet::currentChanged, this, guardedSlot([this] {
                if (query->state() == DataSetState::Browse) showShortCut();
            }));
    connect(query, &DataSet::stateChanged, this, guardedSlot([this](DataSetState s) {
                // Back from an edit or a new row: the current row's shortcut.
                if (s == DataSetState::Browse) showShortCut();
                if (s != DataSetState::Insert) return;
                // A new item starts without a shortcut, as the dialog opens.
                const QScopedValueRollback guard(loading_, true);
                shortCutTouched_ = false;
                cbbPri->setCurrentIndex(-1);
                cbbLast->setCurrentIndex(0);
            }));
}

void Tf_menuitem::showEvent(QShowEvent* event) {
    MenuItemDialog::showEvent(event);
    guarded([this] { FormShow(); });
}

void Tf_menuitem::FormShow() {
    query->close();
    query->setParamValue("name", parentName_);
    openQuery();
    showShortCut();
}

void Tf_menuitem::showShortCut() {
    // The rollback restores loading_ on both return paths, including the early one.
    const QScopedValueRollback guard(loading_, true);
    shortCutTouched_ = false;
    QString modifier, key;
    const kelu::data::Field* stored = query->active() ? query->findField("ShortCut") : nullptr;
    // A closed query, a missing ShortCut field or an empty result all give 0, which ShortCutParts
    // then either splits or refuses.
    const int value = stored && !query->isEmpty() ? int(stored->asInteger()) : 0;
    if (!ShortCutParts(value, &modifier, &key)) {
        // The combos cannot show it; it is kept at post unless they are changed.
        cbbPri->setCurrentIndex(-1);
        cbbLast->setCurrentText(QString());
        return;
    }
    cbbPri->setCurrentIndex(cbbPri->findText(modifier));
    cbbLast->setCurrentText(key);
}

void Tf_menuitem::QueryMenuItemNewRecord() {
    query->fieldByName("prname")->setValue(parentName_);
}

void Tf_menuitem::QueryMenuItemBeforePost() {
    // An item whose shortcut nobody touched keeps the stored one.
    const bool keep = query->state() == DataSetState::Edit && !shortCutTouched_;
    if (!keep) {
        const int value = ShortCutValue(cbbPri->currentText(), cbbLast->currentText());
        // A negative result from ShortCutValue means the combos do not form a shortcut it accepts;
        // the thrown DataError stops the post and names the key's first character.
        if (value < 0)
            throw kelu::data::DataError(
                QStringLiteral("快捷鍵「%1」不能保存：按鍵只能是英文字母 A 到 Z 或數字 0 到 9。")
                    .arg(cbbLast->currentText().left(1)));
        query->fieldByName("ShortCut")->setValue(value);
    }
    // The name is trimmed before the prefix is added: a name of " Items " gives formname "fItems".
    query->fieldByName("formname")
        ->setValue("f" + query->fieldByName("name")->asString().trimmed());
}

} // namespace kelu::manage
