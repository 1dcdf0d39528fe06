/*
 * Gives design surfaces shared steps: switching their controls between fixed and movable through a
 * ControlDragger, deleting a control with its companions, and showing stored layout rows. Labels
 * are marked with teal while design mode is on.
 */
#include "client/screens/designer/DesignSurface.h"

#include "client/screens/controls/TWkLabel.h"
#include "client/screens/designer/ControlDragger.h"
#include "client/screens/designer/DesignColors.h"
#include "client/screens/designer/Tf_ShowResult.h"
#include "platform/gui/MessageService.h"

namespace kelu::client {

void BeginDesign(const QList<QWidget*>& controls, ControlDragger& dragger) {
    for (QWidget* w : controls) {
        if (auto* l = qobject_cast<TWkLabel*>(w)) l->setColor(kColorTeal);
        dragger.attach(w);
    }
}

void EndDesign(const std::function<QList<QWidget*>()>& controls, ControlDragger& dragger) {
    // Redocking comes first, and the control list is fetched only afterwards, through the
    // callback.
    dragger.redockAll();
    for (QWidget* w : controls()) {
        dragger.detach(w);
        // Only labels still in teal are reset, so a label given another colour during design keeps
        // that colour.
        if (auto* l = qobject_cast<TWkLabel*>(w); l && l->color() == kColorTeal)
            l->setColor(kColorBtnFace);
    }
}

void DeleteWithCompanions(QWidget* selected, const QStringList& companions,
                          const std::function<QWidget*(const QString&)>& find,
                          ControlDragger& dragger) {
    if (!selected) return;
    for (const QString& name : companions)
        if (QWidget* w = find(name); w && w != selected) delete w;
    delete selected;
    // Frees float windows left empty, such as the one of a deleted control that was floating.
    dragger.dropEmptyWindows();
}

void ShowLayoutRows(QWidget* owner, const QString& formName, const QString& parentName,
                    kelu::data::Connection* connection) {
    Tf_ShowResult dialog(owner);
    dialog.SetParentName(parentName);
    dialog.SetFormName(formName);
    dialog.SetConnection(connection);
    // The dialog lives on the stack and is run modally through the message service.
    MessageService::instance().runDialog(dialog);
}

} // namespace kelu::client
