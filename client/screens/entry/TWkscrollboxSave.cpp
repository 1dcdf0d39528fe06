// Saving the entry box's layout rows and its cache file.
#include "client/screens/controls/TWkLabel.h"
#include "client/screens/controls/TWkbitBtn.h"
#include "client/screens/controls/TWkdbcheckBox.h"
#include "client/screens/controls/TWkdbedit.h"
#include "client/screens/controls/TWkdbimage.h"
#include "client/screens/controls/TWkdbmemo.h"
#include "client/screens/entry/LayoutCache.h"
#include "client/screens/entry/TWkscrollbox.h"
#include "platform/data/Connection.h"
#include "platform/data/DataError.h"
#include "platform/data/Field.h"

namespace kelu::client {

using kelu::data::DataError;
using kelu::data::DataSet;

namespace {

// The stored layout keeps its names and colours in 20 characters.
QString cut(const QString& s) {
    // Example: a 25-character form name is stored as its first 20 characters.
    return s.left(20);
}

// A colour is stored as the text of its decimal number, and then cut to 20 characters.
QString colourText(TColor c) {
    return QString::number(c);
}

// Drops the namespace: "kelu::client::TWkdbedit" becomes "TWkdbedit", and a name without ':' stays
// unchanged.
QString className(const QWidget* w) {
    const QString full = QLatin1String(w->metaObject()->className());
    const int colon = full.lastIndexOf(':');
    return colon < 0 ? full : full.mid(colon + 1);
}

// Looks up a column by name and writes text into it; used for the string columns of the layout
// rows.
void setText(DataSet& rows, const char* column, const QString& value) {
    rows.fieldByName(QLatin1String(column))->setValue(value);
}

} // namespace

// Does nothing outside design mode, and throws for a missing connection only after design mode has
// been left. ReplaceLayoutRows gets a callback that appends and posts one row per control in
// controls() order, with names[i] from StoredControlNames paired by index with all[i].
void TWkscrollbox::SaveToTable() {
    if (!designing_) return;
    // Floating controls are docked first so that nothing designed is lost.
    LeaveDesignMode();
    SetDesigning(false);
    if (!connection_) throw DataError(QStringLiteral("輸入框沒有資料庫連線。"));
    try {
        ReplaceLayoutRows(*connection_, formName_, objectName(), [this](DataSet& rows) {
            const QList<QWidget*> all = controls();
            QStringList names;
            for (const QWidget* w : all)
                names << w->objectName();
            names = StoredControlNames(names);
            for (qsizetype i = 0; i < all.size(); ++i) {
                QWidget* w = all[i];
                rows.append();
                setText(rows, "formname", cut(formName_));
                setText(rows, "parentname", cut(objectName()));
                setText(rows, "controlname", names[i]);
                rows.fieldByName("ctleft")->setValue(w->x());
                rows.fieldByName("cttop")->setValue(w->y());
                rows.fieldByName("ctwidth")->setValue(w->width());
                rows.fieldByName("ctheight")->setValue(w->height());
                setText(rows, "classname", className(w));
                // The first matching class decides the extra columns: labels and buttons store
                // their field name, edits also their password character, and buttons no fill
                // colour; a control of any other class keeps only its geometry and class name.
                if (auto* l = qobject_cast<TWkLabel*>(w)) {
                    setText(rows, "color", cut(colourText(l->color())));
                    setText(rows, "fontcolor", cut(colourText(l->fontColor())));
                    setText(rows, "fieldname", l->fieldName());
                } else if (auto* b = qobject_cast<TWkbitBtn*>(w)) {
                    setText(rows, "fontcolor", cut(colourText(b->fontColor())));
                    setText(rows, "fieldname", b->fieldName());
                } else if (auto* e = qobject_cast<TWkdbedit*>(w)) {
                    setText(rows, "color", cut(colourText(e->color())));
                    setText(rows, "fontcolor", cut(colourText(e->fontColor())));
                    setText(rows, "fieldname", e->dataField());
                    // No password character is stored as an empty text.
                    setText(rows, "password",
                            e->passwordChar().isNull() ? QString() : QString(e->passwordChar()));
                } else if (auto* i = qobject_cast<TWkdbimage*>(w)) {
                    setText(rows, "color", cut(colourText(i->color())));
                    setText(rows, "fontcolor", cut(colourText(i->fontColor())));
                    setText(rows, "fieldname", i->dataField());
                } else if (auto* m = qobject_cast<TWkdbmemo*>(w)) {
                    setText(rows, "color", cut(colourText(m->color())));
                    setText(rows, "fontcolor", cut(colourText(m->fontColor())));
                    setText(rows, "fieldname", m->dataField());
                } else if (auto* x = qobject_cast<TWkdbcheckBox*>(w)) {
                    setText(rows, "color", cut(colourText(x->color())));
                    setText(rows, "fontcolor", cut(colourText(x->fontColor())));
                    setText(rows, "fieldname", x->dataField());
                }
                rows.post();
            }
        });
    } catch (...) {
        setBoxColor(savedColor_);
        throw;
    }
    setBoxColor(savedColor_);
}

// The file is written from the stored rows, not from the controls on screen, so design changes not
// yet saved to the table are not in it.
void TWkscrollbox::ExportToFile() {
    if (!connection_) throw DataError(QStringLiteral("輸入框沒有資料庫連線。"));
    WriteLayoutCacheFile(*connection_, formName_, fileName_);
}

// Table first, then the file from it; a throw from SaveToTable stops before the file. Outside
// design mode SaveToTable does nothing, but the file is still rewritten from the stored rows.
void TWkscrollbox::SaveLayout() {
    SaveToTable();
    ExportToFile();
}

} // namespace kelu::client
