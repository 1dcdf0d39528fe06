/*
 * Keeps the layout rows of a form in SysCustForm and copies them into files in the SysForm folder
 * beside the executable. A file is read or written there only under a single plain name whose
 * folder is exactly that one. Control names longer than 20 characters are cut to a distinct stored
 * form, and ControlNameFromStored recovers the whole name when the field name is known.
 * ReplaceLayoutRows swaps one form and parent's rows in a single transaction, and
 * WriteLayoutCacheFile saves every row of the form, whatever its parent.
 */
#include "client/screens/entry/LayoutCache.h"

#include "client/foundation/startup/SettingsRoutines.h"
#include "platform/data/Connection.h"
#include "platform/data/DataError.h"
#include "platform/data/DataSet.h"
#include "platform/data/OwnTransaction.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace kelu::client {

namespace {

constexpr int kControlNameWidth = 20;

// Refuses names that could leave the folder or name another one: separators, a colon, control
// characters, or the dot entries.
bool isPlainFileName(const QString& name) {
    if (name.isEmpty() || name == "." || name == "..") return false;
    for (const QChar c : name)
        if (c == '/' || c == '\\' || c.unicode() < 0x20 || c == ':') return false;
    return true;
}

} // namespace

QString LayoutCacheFolder() {
    return GetExeDir() + "/SysForm";
}

QString LayoutCacheFilePath(const QString& formName) {
    // An empty path means the form name is not usable as a file name.
    if (!isPlainFileName(formName)) return {};
    return LayoutCacheFolder() + '/' + formName;
}

bool IsLayoutCachePath(const QString& path) {
    if (path.isEmpty()) return false;
    const QFileInfo info(path);
    return isPlainFileName(info.fileName()) &&
           QDir::cleanPath(info.absolutePath()) ==
               QDir::cleanPath(QFileInfo(LayoutCacheFolder()).absoluteFilePath());
}

void ReplaceLayoutRows(kelu::data::Connection& connection, const QString& formName,
                       const QString& parentName,
                       const std::function<void(kelu::data::DataSet& rows)>& writeRows) {
    kelu::data::InOwnTransaction(connection, [&] {
        kelu::data::DataSet rows;
        rows.setConnection(&connection);
        rows.setCommandText("Select * From SysCustForm where Formname=:FormName and "
                            "parentname=:parentname");
        rows.setParamValue("FormName", formName);
        rows.setParamValue("parentname", parentName);
        rows.open();
        rows.first();
        // Deleting before writeRows runs, and sending both in one updateBatch, means a failure
        // rolls back to the old rows rather than leaving none.
        while (!rows.isEmpty())
            rows.deleteRecord();
        writeRows(rows);
        rows.updateBatch();
    });
}

QStringList StoredControlNames(const QStringList& names) {
    QSet<QString> taken;
    // Names that fit are reserved first, case-insensitively, so a cut name never takes the place
    // of one stored whole.
    for (const QString& name : names)
        if (name.size() <= kControlNameWidth) taken.insert(name.toLower());
    QStringList stored;
    for (const QString& name : names) {
        if (name.size() <= kControlNameWidth) {
            stored << name;
            continue;
        }
        QString cut = name.left(kControlNameWidth);
        // For two 25-character names sharing their first 20 characters, the first keeps those 20
        // and the second becomes its first 18 plus "~1".
        for (int n = 1; taken.contains(cut.toLower()); ++n) {
            const QString tag = '~' + QString::number(n);
            cut = name.left(kControlNameWidth - tag.size()) + tag;
        }
        taken.insert(cut.toLower());
        stored << cut;
    }
    return stored;
}

QString ControlNameFromStored(const QString& stored, const QString& fieldName) {
    if (stored.size() != kControlNameWidth || fieldName.isEmpty()) return stored;
    // Field names are identifiers, so a "~" is the ending of a distinct cut.
    const int tag = stored.lastIndexOf('~');
    const int kept = tag < 0 ? kControlNameWidth : tag;
    // For a stored "edtCustomerAddressLi" with field "CustomerAddressLine1", prefix 3 gives a
    // 23-character name whose first 20 characters match, so that name is returned.
    for (int prefix = 1; prefix < kept; ++prefix) {
        const QString whole = stored.left(prefix) + fieldName;
        if (whole.compare(stored, Qt::CaseInsensitive) == 0) return stored;
        if (whole.size() > kControlNameWidth &&
            whole.left(kept).compare(stored.left(kept), Qt::CaseInsensitive) == 0)
            return whole;
    }
    return stored;
}

void WriteLayoutCacheFile(kelu::data::Connection& connection, const QString& formName,
                          const QString& path) {
    if (!IsLayoutCachePath(path))
        throw kelu::data::DataError(
            QStringLiteral("%1 不在版面資料夾 %2 中，不能寫入。").arg(path, LayoutCacheFolder()));
    kelu::data::DataSet rows;
    rows.setConnection(&connection);
    rows.setCommandText("Select * From SysCustForm where Formname=:FormName");
    rows.setParamValue("FormName", formName);
    rows.open();
    // Written beside the old file and renamed over it.
    rows.saveToFile(path);
}

} // namespace kelu::client
