#include "client/foundation/grid/TWkdbgrid.h"

#include "client/foundation/dataset/LookupInto.h"
#include "client/foundation/dataset/TF_fielter.h"
#include "client/foundation/dataset/TWkADOQuery.h"
#include "client/foundation/grid/GridRoutines.h"
#include "client/foundation/grid/TF_date.h"
#include "client/foundation/grid/TF_loca.h"
#include "client/foundation/grid/TF_sql.h"
#include "platform/data/DataError.h"
#include "platform/data/DataSetModel.h"
#include "platform/data/DataSource.h"
#include "platform/data/SqlText.h"
#include "platform/data/TypedValue.h"
#include "platform/gui/Application.h"
#include "platform/gui/Colors.h"
#include "platform/gui/MessageService.h"

#include <QComboBox>
#include <QDateTime>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QScopedValueRollback>
#include <QToolButton>
#include <algorithm>
#include <functional>

namespace kelu::client {

using kelu::data::DataSet;
using kelu::data::Field;
using kelu::data::FieldType;

namespace {

// A cell editor with the ellipsis button.
class EllipsisEditor : public QWidget {
public:
    EllipsisEditor(QWidget* parent, TWkdbgrid* grid) : QWidget(parent) {
        edit = new QLineEdit(this);
        edit->setFrame(false);
        auto* button = new QToolButton(this);
        button->setText(QStringLiteral("..."));
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addWidget(edit, 1);
        layout->addWidget(button);
        setFocusProxy(edit);
        // Queued: the action closes this editor.
        QObject::connect(button, &QToolButton::clicked, grid, guardedSlot([grid] {
                             QMetaObject::invokeMethod(
                                 grid, [grid] { grid->EditButtonClick(); }, Qt::QueuedConnection);
                         }));
    }
    QLineEdit* edit;

protected:
    // Tab leaves the cell, as from every other cell, instead of going to the
    // button: the view's own Tab handling watches this widget, not the edit.
    bool focusNextPrevChild(bool next) override {
        if (passingOn_) return QWidget::focusNextPrevChild(next);
        const QScopedValueRollback passing(passingOn_, true);
        QKeyEvent key(QEvent::KeyPress, next ? Qt::Key_Tab : Qt::Key_Backtab, Qt::NoModifier);
        QCoreApplication::sendEvent(this, &key);
        return true;
    }

private:
    bool passingOn_ = false;
};

// The text an editor was given, to tell what the user typed.
constexpr const char* kShownText = "keluShownText";

class GridDelegate : public ColumnColorDelegate {
public:
    explicit GridDelegate(TWkdbgrid* grid) : ColumnColorDelegate(grid), grid_(grid) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                          const QModelIndex& index) const override {
        const Field* f = grid_->dataModel()->fieldAt(index.column());
        if (!f || grid_->ReadOnly() || grid_->columnReadOnly(f->fieldName())) return nullptr;
        QWidget* editor = nullptr;
        if (const QStringList items = grid_->pickList(f->fieldName()); !items.isEmpty()) {
            auto* box = new QComboBox(parent);
            box->setEditable(true);
            box->addItems(items);
            if (const int rows = grid_->pickListRows(f->fieldName()); rows > 0)
                box->setMaxVisibleItems(rows);
            editor = box;
        } else if (grid_->hasEllipsis(f->fieldName())) {
            editor = new EllipsisEditor(parent, grid_);
        } else {
            // A line edit for every kind of value: the type's own editors
            // round numbers, drop seconds and step with Up and Down.
            auto* line = new QLineEdit(parent);
            line->setFrame(false);
            if (const QVariant align = index.data(Qt::TextAlignmentRole); align.isValid())
                line->setAlignment(Qt::Alignment(align.toInt()));
            editor = line;
        }
        editor_ = editor;
        return editor;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        QString text = index.data(Qt::DisplayRole).toString();
        if (auto* box = qobject_cast<QComboBox*>(editor)) {
            const Field* f = grid_->dataModel()->fieldAt(index.column());
            if (f && f->dataType() == FieldType::Boolean)
                text = index.data(Qt::CheckStateRole).toInt() == Qt::Checked
                           ? "True"
                           : (index.data(Qt::CheckStateRole).isValid() ? "False" : "");
            box->setCurrentText(text);
        } else if (auto* e = dynamic_cast<EllipsisEditor*>(editor)) {
            e->edit->setText(text);
        } else if (auto* line = qobject_cast<QLineEdit*>(editor)) {
            line->setText(text);
        } else {
            return ColumnColorDelegate::setEditorData(editor, index);
        }
        editor->setProperty(kShownText, text);
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override {
        // A value the field refuses is reported here, inside Qt's editing.
        guarded([&] {
            QString typed;
            if (auto* box = qobject_cast<QComboBox*>(editor))
                typed = box->currentText();
            else if (auto* e = dynamic_cast<EllipsisEditor*>(editor))
                typed = e->edit->text();
            else if (auto* line = qobject_cast<QLineEdit*>(editor))
                typed = line->text();
            else
                return ColumnColorDelegate::setModelData(editor, model, index);
            // A cell passed through keeps its value as stored: the text shown
            // may hold it in fewer digits than the field does.
            if (typed == editor->property(kShownText).toString()) return;
            // A typing mistake is the user's to correct, not a program error.
            const Field* f = grid_->dataModel()->fieldAt(index.column());
            if (const QString why = f ? kelu::data::typedValueRefusal(*f, typed) : QString();
                !why.isEmpty()) {
                grid_->RejectTypedValue(editor, why);
                return;
            }
            model->setData(index, typed);
        });
    }

    QWidget* openEditor() const { return editor_; }

private:
    TWkdbgrid* grid_;
    mutable QPointer<QWidget> editor_;
};

GridDelegate* delegateOf(const TWkdbgrid* grid) {
    return dynamic_cast<GridDelegate*>(grid->itemDelegate());
}

// The row header shows row numbers only, so its size hint changes only when
// the last number gets another digit. Qt measures up to 200 labels again
// each time a row comes or goes: a line deleted from a long document would
// pay for it.
class RowNumberHeader : public QHeaderView {
public:
    explicit RowNumberHeader(QWidget* parent) : QHeaderView(Qt::Vertical, parent) {
        // As a table view's own row header.
        setSectionsClickable(true);
        setHighlightSections(true);
    }
    QSize sizeHint() const override {
        const int digits = count() == 0 ? 0 : int(QString::number(count()).size());
        if (!hint_.isValid() || digits != hintDigits_) {
            hint_ = QHeaderView::sizeHint();
            hintDigits_ = digits;
        }
        return hint_;
    }

protected:
    void changeEvent(QEvent* e) override {
        if (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange) hint_ = QSize();
        QHeaderView::changeEvent(e);
    }
    void setModel(QAbstractItemModel* model) override {
        hint_ = QSize();
        QHeaderView::setModel(model);
    }

private:
    mutable QSize hint_;
    mutable int hintDigits_ = -1;
};

// The wait cursor for the length of an action, on every path.
struct WaitCursor {
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
};

bool isDateType(FieldType t) {
    return t == FieldType::Date || t == FieldType::DateTime;
}

} // namespace

TWkdbgrid::TWkdbgrid(QWidget* owner)
    : QTableView(owner), model_(new kelu::data::DataSetModel(this)), readOnlyColor_(clMoneyGreen) {
    setModel(model_);
    setVerticalHeader(new RowNumberHeader(this));
    setItemDelegate(new GridDelegate(this));
    // Typing into a cell edits it, as in the screens' data grids.
    setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked |
                    QAbstractItemView::EditKeyPressed);
    QPalette p = palette();
    p.setColor(QPalette::Base, clInfoBk);
    setPalette(p);
    // A million rows: fixed row heights keep the vertical header cheap.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    // The row header works out every row's position before it repaints the
    // rows the current cell left and entered: once per line typed into a long
    // document. Repainting what it shows is enough.
    QObject::disconnect(selectionModel(), SIGNAL(currentChanged(QModelIndex, QModelIndex)),
                        verticalHeader(), SLOT(currentChanged(QModelIndex, QModelIndex)));
    connect(selectionModel(), &QItemSelectionModel::currentChanged, verticalHeader(),
            [header = verticalHeader()] { header->viewport()->update(); });
    horizontalHeader()->setSectionsClickable(true);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this,
            guardedSlot(std::bind_front(&TWkdbgrid::TitleClickSort, this)));
    connect(model_, &kelu::data::DataSetModel::currentRowChanged, this,
            guardedSlot(std::bind_front(&TWkdbgrid::followDataSet, this)));
    connect(model_, &QAbstractItemModel::modelReset, this, guardedSlot([this] {
                sizeColumnsNowAndLater();
                followDataSet();
            }));
    BuildPopupMenu();
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            guardedSlot([this](const QPoint& pos) {
                if (popup_) popup_->popup(viewport()->mapToGlobal(pos));
            }));
}

TWkdbgrid::~TWkdbgrid() = default;

void TWkdbgrid::BuildPopupMenu() {
    sys_ = new QMenu(this);
    sys_->setObjectName("sys");
    QAction* locate = sys_->addAction(QStringLiteral("數據定位器"));
    locate->setObjectName("N1");
    QAction* filter = sys_->addAction(QStringLiteral("數據過瀘器"));
    filter->setObjectName("N2");
    connect(locate, &QAction::triggered, this,
            guardedSlot(std::bind_front(&TWkdbgrid::ShowLocator, this)));
    connect(filter, &QAction::triggered, this,
            guardedSlot(std::bind_front(&TWkdbgrid::ShowFilter, this)));
    popup_ = sys_;
}

QMenu* TWkdbgrid::PopupMenu() const {
    return popup_;
}

void TWkdbgrid::setPopupMenu(QMenu* menu) {
    popup_ = menu;
}

void TWkdbgrid::setDataSource(kelu::data::DataSource* source) {
    for (const auto& l : links_)
        disconnect(l);
    links_.clear();
    source_ = source;
    model_->setDataSource(source);
    if (source) {
        links_ << connect(source, &kelu::data::DataSource::stateChanged, this,
                          guardedSlot(std::bind_front(&TWkdbgrid::checkLink, this)))
               << connect(source, &kelu::data::DataSource::layoutReset, this,
                          guardedSlot(std::bind_front(&TWkdbgrid::checkLink, this)))
               << connect(source, &kelu::data::DataSource::dataSetChanged, this,
                          guardedSlot(std::bind_front(&TWkdbgrid::checkLink, this)))
               // Told once the statement that met the failure is done: it may
               // have been another statement's run, not yet finished.
               << connect(
                      source, &kelu::data::DataSource::readFailed, this,
                      [](const QString& message) {
                          Application::handleException(
                              std::make_exception_ptr(kelu::data::DataError(message)));
                      },
                      Qt::QueuedConnection);
    }
    checkLink();
}

DataSet* TWkdbgrid::dataSet() const {
    return source_ ? source_->dataSet() : nullptr;
}

void TWkdbgrid::checkLink() {
    const bool active = dataSet() && dataSet()->active();
    if (active == linkActive_) return;
    linkActive_ = active;
    LinkActive(active);
}

void TWkdbgrid::LinkActive(bool active) {
    if (!active) return;
    sizeColumnsNowAndLater();
    DataSet* ds = dataSet();
    for (int i = 0; i < ds->fieldCount(); ++i) {
        const Field* f = ds->field(i);
        const QString key = f->fieldName().toLower();
        if (f->dataType() == FieldType::Boolean) {
            QStringList& items = pickLists_[key];
            for (const char* v : {"False", "True"})
                if (!items.contains(QLatin1String(v))) items << QLatin1String(v);
        } else if (isDateType(f->dataType())) {
            ellipsis_[key] = true;
        }
    }
}

void TWkdbgrid::sizeColumnsNowAndLater() {
    sizeColumns();
    // Again once the open is over: its after-open handlers may still give
    // the fields their display widths and captions.
    QMetaObject::invokeMethod(
        this, [this] { guarded([this] { sizeColumns(); }); }, Qt::QueuedConnection);
}

void TWkdbgrid::sizeColumns() {
    // Each column as wide as its field's display width in this font, its
    // caption, and for dates the longest value they show.
    // Only for new columns or new definitions of them: a re-read keeps the
    // widths the user set.
    QString columns;
    for (int c = 0; c < model_->columnCount(); ++c)
        if (const Field* f = model_->fieldAt(c))
            columns += f->fieldName() + QLatin1Char(':') + QString::number(f->displayWidth()) +
                       QLatin1Char(':') + f->displayLabel() + QLatin1Char(';');
    if (columns == sizedColumns_) return;
    sizedColumns_ = columns;
    const QFontMetrics cells(font());
    const QFontMetrics titles(horizontalHeader()->font());
    const QVariant longestDate = QDate(2000, 12, 28);
    const QVariant longestDateTime = QDateTime(QDate(2000, 12, 28), QTime(23, 59, 59));
    for (int c = 0; c < model_->columnCount(); ++c) {
        const Field* f = model_->fieldAt(c);
        if (!f) continue;
        int w = cells.horizontalAdvance(QLatin1Char('0')) * std::min(f->displayWidth(), 40) + 10;
        if (isDateType(f->dataType()))
            w = std::max(w, cells.horizontalAdvance(Field::formatValue(
                                f->dataType(),
                                f->dataType() == FieldType::Date ? longestDate : longestDateTime)) +
                                12);
        w = std::max(w, titles.horizontalAdvance(f->displayLabel()) + 16);
        setColumnWidth(c, w);
    }
}

void TWkdbgrid::followDataSet() {
    const int row = model_->currentRow();
    if (row < 0 || row >= model_->rowCount() || model_->columnCount() == 0) return;
    // A re-read (a post that writes at once) leaves no current cell: the
    // column stays the one the user chose last, where the typing goes.
    int column = currentIndex().isValid() ? currentIndex().column() : userColumn_;
    if (column < 0 || column >= model_->columnCount()) column = 0;
    if (currentIndex().row() == row && currentIndex().column() == column) return;
    QItemSelectionModel::SelectionFlags flags = QItemSelectionModel::NoUpdate;
    if (selectionMode() != QAbstractItemView::ExtendedSelection &&
        selectionMode() != QAbstractItemView::MultiSelection) {
        flags = QItemSelectionModel::ClearAndSelect;
        if (selectionBehavior() == QAbstractItemView::SelectRows)
            flags |= QItemSelectionModel::Rows;
    }
    following_ = true;
    selectionModel()->setCurrentIndex(model_->index(row, column), flags);
    following_ = false;
}

void TWkdbgrid::returnToDataSet() {
    followDataSet();
    const QModelIndex at = currentIndex();
    if (!at.isValid()) return;
    // The row clicked is not where the list stands: it is not shown as chosen.
    QItemSelectionModel::SelectionFlags flags = QItemSelectionModel::ClearAndSelect;
    if (selectionBehavior() == QAbstractItemView::SelectRows) flags |= QItemSelectionModel::Rows;
    selectionModel()->select(at, flags);
    scrollTo(at);
}

void TWkdbgrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    keptEditor_ = false;
    QTableView::currentChanged(current, previous);
    // The cell left holds a refused value: the record stays where it is.
    if (keptEditor_) return;
    if (following_ || !current.isValid()) return;
    userColumn_ = current.column();
    if (previous.isValid() && previous.row() == current.row()) return;
    try {
        if (rowLeaveCheck_ && current.row() != model_->currentRow() && !rowLeaveCheck_()) {
            QMetaObject::invokeMethod(this, &TWkdbgrid::returnToDataSet, Qt::QueuedConnection);
            return;
        }
        model_->setCurrentRow(current.row());
    } catch (...) {
        // The record could not be left (a failed post): stay on it.
        QMetaObject::invokeMethod(this, &TWkdbgrid::followDataSet, Qt::QueuedConnection);
        Application::handleException(std::current_exception());
    }
}

void TWkdbgrid::RejectTypedValue(QWidget* editor, const QString& message) {
    rejectedEditor_ = editor;
    rejectedMessage_ = message;
}

void TWkdbgrid::commitData(QWidget* editor) {
    // The focus leaving for the warning commits again: nothing new to say.
    if (warningShown_) return;
    rejectedEditor_ = nullptr;
    QTableView::commitData(editor);
}

void TWkdbgrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    if (warningShown_) return;
    if (!editor || editor != rejectedEditor_) {
        rejectedEditor_ = nullptr;
        QTableView::closeEditor(editor, hint);
        return;
    }
    // The cell stays in edit with what was typed, to be corrected.
    rejectedEditor_ = nullptr;
    const QPointer<QWidget> kept = editor;
    const QModelIndex cell = indexAt(editor->geometry().center());
    {
        const QScopedValueRollback showing(warningShown_, true);
        kelu::MessageService::instance().showMessage(rejectedMessage_,
                                                     kelu::MessageService::Warning);
    }
    if (cell.isValid() && currentIndex() != cell)
        selectionModel()->setCurrentIndex(cell, QItemSelectionModel::NoUpdate);
    // Set after the current cell went back: a move under way stops here.
    keptEditor_ = true;
    if (!kept) return;
    kept->setFocus();
    auto* line = qobject_cast<QLineEdit*>(kept.data());
    if (!line) line = kept->findChild<QLineEdit*>();
    if (line) line->selectAll();
}

// ------------------------------------------------------------ columns

int TWkdbgrid::FindColumn(const QString& fieldName) const {
    return model_->columnOfField(fieldName.trimmed());
}

bool TWkdbgrid::columnReadOnly(const QString& fieldName) const {
    return locked_.value(fieldName.trimmed().toLower(), false);
}

bool TWkdbgrid::hasEllipsis(const QString& fieldName) const {
    return ellipsis_.value(fieldName.trimmed().toLower(), false);
}

QStringList TWkdbgrid::pickList(const QString& fieldName) const {
    return pickLists_.value(fieldName.trimmed().toLower());
}

void TWkdbgrid::SetPickList(const QString& fieldName, const QStringList& items, int dropDownRows) {
    pickLists_[fieldName.trimmed().toLower()] = items;
    pickListRows_[fieldName.trimmed().toLower()] = dropDownRows;
}

int TWkdbgrid::pickListRows(const QString& fieldName) const {
    return pickListRows_.value(fieldName.trimmed().toLower());
}

void TWkdbgrid::SetEllipsis(const QString& fieldName) {
    ellipsis_[fieldName.trimmed().toLower()] = true;
}

Field* TWkdbgrid::selectedField() const {
    const QModelIndex i = currentIndex();
    return model_->fieldAt(i.isValid() ? i.column() : 0);
}

void TWkdbgrid::ApplyReadOnlyColumns() {
    auto* q = qobject_cast<TWkADOQuery*>(dataSet());
    if (!q) return;
    for (int c = 0; c < model_->columnCount(); ++c) {
        const QString name = model_->fieldAt(c)->fieldName();
        QString value;
        for (const QString& line : q->ReadOnlyList()) {
            const int eq = line.indexOf('=');
            if (eq >= 0 && line.left(eq).compare(name, Qt::CaseInsensitive) == 0) {
                value = line.mid(eq + 1);
                break;
            }
        }
        // Only an upper-case Y locks a column.
        const bool lock = value == QLatin1String("Y");
        locked_[name.toLower()] = lock;
        if (lock) SetColumnColor(this, name, clMoneyGreen);
    }
    viewport()->update();
}

// ------------------------------------------------------------ lookups

void TWkdbgrid::SetLookupList(const QStringList& lines) {
    for (const QString& line : lines) {
        lookupList_ << line;
        const int eq = line.indexOf('=');
        const QString name = (eq < 0 ? line : line.left(eq)).trimmed();
        if (!name.isEmpty()) ellipsis_[name.toLower()] = true;
    }
}

QString TWkdbgrid::lookupTextOf(const QString& fieldName) const {
    for (const QString& line : lookupList_) {
        const int eq = line.indexOf('=');
        if (eq >= 0 &&
            line.left(eq).trimmed().compare(fieldName.trimmed(), Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1);
    }
    return {};
}

void TWkdbgrid::ParseLookupSql(const QString& text) {
    const LookupInto parsed = parseLookupInto(text);
    LookupSqlText = parsed.statement;
    LookupTargets = parsed.targets;
    LookupSources = parsed.sources;
}

void TWkdbgrid::CopyLookupValues(TF_sql& browser) {
    DataSet* target = dataSet();
    DataSet* source = browser.q_tmp;
    const QList<int> rows = browser.selectedRows();
    if (!target || rows.isEmpty() || !source->active()) return;
    auto copyPairs = [&] {
        for (int i = 0; i < LookupTargets.size(); ++i) {
            Field* s = source->fieldByName(LookupSources[i]);
            Field* t = target->fieldByName(LookupTargets[i]);
            // A looked-up value goes in even where the column is locked.
            t->setReadOnly(false);
            if (!s->isNull()) t->setValue(s->value());
        }
    };
    if (rows.size() == 1) {
        source->setRecNo(rows.first() + 1);
        target->edit();
        copyPairs();
        return;
    }
    for (int i = 0; i < rows.size(); ++i) {
        source->setRecNo(rows[i] + 1);
        if (!target->editing()) target->edit();
        copyPairs();
        if (i + 1 < rows.size()) target->append();
    }
}

void TWkdbgrid::closeOpenEditor(bool commit) {
    if (GridDelegate* d = delegateOf(this)) {
        if (QWidget* editor = d->openEditor(); editor && state() == EditingState) {
            if (commit) commitData(editor);
            closeEditor(editor, QAbstractItemDelegate::NoHint);
        }
    }
}

bool TWkdbgrid::addRowByKey(const QKeyEvent* event) {
    if (!appendRows_ || ReadOnly() || event->modifiers() != Qt::NoModifier) return false;
    const bool insertKey = event->key() == Qt::Key_Insert;
    if (!insertKey && event->key() != Qt::Key_Down) return false;
    DataSet* ds = dataSet();
    if (!ds || !ds->canModify()) return false;
    if (!insertKey) {
        const int row = currentIndex().isValid() ? currentIndex().row() : -1;
        if (row < model_->rowCount() - 1) return false;
        // A new row nothing was typed into yet is not followed by another.
        if (ds->state() == kelu::data::DataSetState::Insert && !ds->modified()) return true;
    }
    // What is typed in the open cell belongs to the row it was typed in.
    closeOpenEditor(true);
    insertKey ? ds->insert() : ds->append();
    const int column = std::max(0, currentIndex().column());
    setCurrentIndex(model_->index(model_->currentRow(), column));
    return true;
}

void TWkdbgrid::EditButtonClick() {
    // The keyboard goes back to the cell the lookup was asked from, also
    // when the grid stands in a window of its own.
    struct Refocus {
        QPointer<TWkdbgrid> grid;
        ~Refocus() {
            if (!grid || !grid->isVisible()) return;
            grid->activateWindow();
            grid->setFocus(Qt::OtherFocusReason);
        }
    } refocus{this};
    emit editButtonClicked();
    WaitCursor wait;
    if (ReadOnly()) return;
    DataSet* ds = dataSet();
    Field* f = selectedField();
    if (!ds || !ds->active() || !f) return;
    closeOpenEditor();
    auto& messages = kelu::MessageService::instance();

    if (isDateType(f->dataType())) {
        TF_date picker;
        if (messages.runDialog(picker) == QDialog::Accepted) {
            if (!ds->editing()) ds->edit();
            if (f->dataType() == FieldType::Date)
                f->setValue(picker.SelectedDate.date());
            else
                f->setValue(picker.SelectedDate.date().startOfDay());
        }
        return;
    }

    auto* q = qobject_cast<TWkADOQuery*>(ds);
    TF_sql browser(this);
    browser.SetMultiSelect(true);
    browser.SetConnection(ds->connection());
    ParseLookupSql(lookupTextOf(f->fieldName()));
    if (LookupSqlText.trimmed().isEmpty()) return;
    const bool ownRecord = hasOwnRecordParameters(LookupSqlText);
    const QStringList params = kelu::data::sqltext::parameterNames(LookupSqlText);
    if (!params.isEmpty() && ds->dataSource()) browser.SetMasterSource(ds->dataSource());
    if (ownRecord || params.isEmpty()) {
        // Captioned from Sysfont under the screen's own name.
        browser.q_tmp->setFontName(q ? q->FontName() : QString());
        browser.q_tmp->setTableName(q ? ds->objectName() : QString());
    }
    browser.SetSqlText(LookupSqlText);
    if ((ownRecord || (browser.MasterSource() && browser.MasterSource()->dataSet())) &&
        ds->editing())
        ds->post();
    // ":d.field" takes the grid's own current record, plain parameters the
    // master's (through the master source).
    for (const QString& name : params) {
        if (!name.startsWith(QLatin1String("d."), Qt::CaseInsensitive)) continue;
        const Field* own = ds->findField(name.mid(2));
        browser.SetParamValue(name, own ? own->value() : QVariant());
    }
    if (messages.runDialog(browser) == QDialog::Accepted) CopyLookupValues(browser);
}

// ------------------------------------------------------------ actions

void TWkdbgrid::ShowLocator() {
    auto* q = qobject_cast<TWkADOQuery*>(dataSet());
    if (!q) return;
    TF_loca locator(this);
    locator.SetDataSet(q);
    kelu::MessageService::instance().runDialog(locator);
}

void TWkdbgrid::ShowFilter() {
    auto* q = qobject_cast<TWkADOQuery*>(dataSet());
    if (!q) return;
    TF_fielter filter(this);
    filter.SetFontName(q->FontName());
    filter.SetDataSet(q);
    kelu::MessageService::instance().runDialog(filter);
}

void TWkdbgrid::TitleClickSort(int column) {
    auto* q = qobject_cast<TWkADOQuery*>(dataSet());
    const Field* f = model_->fieldAt(column);
    if (!q || !q->active() || !f) return;
    const kelu::data::Bookmark mark = q->bookmark();
    const QString name = f->fieldName();
    const QString& sort = q->sort();
    q->setSort(sort == name + " ASC" ? name + " DESC" : name + " ASC");
    if (q->bookmarkValid(mark)) q->gotoBookmark(mark);
}

void TWkdbgrid::keyPressEvent(QKeyEvent* event) {
    kelu::guarded([&] {
        const bool del = event->key() == Qt::Key_Delete;
        // The plain grid's own Ctrl+Del delete never happens.
        if (del && (event->modifiers() & Qt::ControlModifier)) {
            event->accept();
            return;
        }
        if (addRowByKey(event)) {
            event->accept();
            return;
        }
        QTableView::keyPressEvent(event);
        if (del && (event->modifiers() & Qt::ShiftModifier) && !ReadOnly() && CustDeleteRecord()) {
            if (kelu::MessageService::instance().askYesNo(QStringLiteral("Delete record?"))) {
                auto* q = qobject_cast<TWkADOQuery*>(dataSet());
                if (q && !q->isEmpty() && q->canModify()) {
                    // Re-reading would throw away the rows typed but not saved:
                    // with those, the deleted row only leaves the local rows.
                    const bool typed = q->editing() || q->pendingCount() > 0;
                    switch (q->DeleteByKeyFields()) {
                    case TWkADOQuery::DeleteOutcome::PendingRemoved:
                        break;
                    case TWkADOQuery::DeleteOutcome::Nothing:
                        if (!typed) q->RequeryAndRenumber();
                        break;
                    case TWkADOQuery::DeleteOutcome::Deleted:
                    case TWkADOQuery::DeleteOutcome::NotFound:
                        if (typed)
                            q->dropRecord();
                        else
                            q->RequeryAndRenumber();
                        break;
                    }
                    ApplyReadOnlyColumns();
                }
            }
            event->accept();
        } else if (event->key() == Qt::Key_F9) {
            EditButtonClick();
            event->accept();
        }
    });
}

} // namespace kelu::client
