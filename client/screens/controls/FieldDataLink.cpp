/*
 * Keeps a field link's signal connections to its data source and answers field and edit-state
 * questions through the source's current dataset. Every source signal it listens to becomes one
 * dataChanged, so the bound control just reshows its record.
 */
#include "client/screens/controls/FieldDataLink.h"

#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/gui/Application.h"

namespace kelu::client {

using kelu::data::DataSource;

FieldDataLink::FieldDataLink(QObject* parent) : QObject(parent) {}

void FieldDataLink::setDataSource(DataSource* source) {
    if (source == source_) return;
    // The old source's connections are dropped first, so its signals no longer reach a link that
    // now shows another source.
    for (const auto& l : links_)
        disconnect(l);
    links_.clear();
    source_ = source;
    relink();
    emit dataChanged();
}

void FieldDataLink::relink() {
    if (!source_) return;
    auto notify = [this] { emit dataChanged(); };
    links_ << connect(source_, &DataSource::dataSetChanged, this, guardedSlot(notify))
           << connect(source_, &DataSource::layoutReset, this, guardedSlot(notify))
           << connect(source_, &DataSource::currentChanged, this, guardedSlot(notify))
           << connect(source_, &DataSource::recordChanged, this, guardedSlot(notify))
           << connect(source_, &DataSource::stateChanged, this, guardedSlot(notify))
           << connect(source_, &QObject::destroyed, this, guardedSlot([this] {
                          // A dying source's connections need no disconnect; clearing the list
                          // keeps a later setDataSource from disconnecting them.
                          links_.clear();
                          emit dataChanged();
                      }));
}

kelu::data::DataSet* FieldDataLink::dataSet() const {
    return source_ ? source_->dataSet() : nullptr;
}

void FieldDataLink::setFieldName(const QString& name) {
    fieldName_ = name;
    // Looking the name up in an open dataset makes a bad name fail at once; field() itself uses
    // findField instead.
    if (auto* ds = dataSet(); ds && ds->active() && !name.isEmpty()) ds->fieldByName(name);
    emit dataChanged();
}

kelu::data::Field* FieldDataLink::field() const {
    auto* ds = dataSet();
    if (!ds || !ds->active() || fieldName_.isEmpty()) return nullptr;
    return ds->findField(fieldName_);
}

bool FieldDataLink::editing() const {
    auto* ds = dataSet();
    return ds && ds->editing();
}

bool FieldDataLink::edit() {
    auto* ds = dataSet();
    if (!ds || !ds->active()) return false;
    // An already-editing dataset is kept as it is, and a dataset that cannot be modified refuses.
    // The final editing() call reports whether edit() took.
    if (editing()) return true;
    if (!ds->canModify()) return false;
    ds->edit();
    return editing();
}

} // namespace kelu::client
