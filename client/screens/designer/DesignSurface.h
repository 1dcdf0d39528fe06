#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace kelu::data {
class Connection;
}

namespace kelu::client {

class ControlDragger;

// What the entry box and the parameter panel do alike in design mode.

// Every control becomes movable; labels take the design colour.
void BeginDesign(const QList<QWidget*>& controls, ControlDragger& dragger);
// Floating controls are docked back first, then every control is fixed
// again and labels still in the design colour take the button face.
void EndDesign(const std::function<QList<QWidget*>()>& controls, ControlDragger& dragger);
// Frees a selected control and those of its companions that exist.
void DeleteWithCompanions(QWidget* selected, const QStringList& companions,
                          const std::function<QWidget*(const QString&)>& find,
                          ControlDragger& dragger);
// The stored layout rows of one surface in their dialog.
void ShowLayoutRows(QWidget* owner, const QString& formName, const QString& parentName,
                    kelu::data::Connection* connection);

} // namespace kelu::client
