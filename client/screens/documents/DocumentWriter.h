#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <exception>
#include <vector>

namespace kelu::data {
class Connection;
class DataSet;
class Field;
class OwnTransaction;
} // namespace kelu::data

namespace kelu::client {

class TWkADOQuery;

// What a document write ended in; the screen shows the message and, for an
// empty required field, puts the focus on it.
struct DocumentOutcome {
    enum Kind {
        Done,          // written or deleted
        Nothing,       // there was nothing to write or delete
        Approved,      // the document is approved or audited: nothing written
        EmptyField,    // a required field is empty: nothing written
        MasterGone,    // the stored master is not there any more: nothing written
        Renumbered,    // numbers another user took gave way to free ones: save again
        StatusChanged, // another user changed the status since it was read
        MasterChanged, // another user changed the stored master since it was read: nothing written
        Pending,       // the document holds unsaved changes: no status written
    };
    Kind kind = Done;
    QString message;
    // Approved: the status as the screen read it was approved already.
    bool asRead = false;
    // EmptyField: the field's name, and the detail whose current line lacks
    // it (null: the master's).
    QString field;
    kelu::data::DataSet* rows = nullptr;
    bool done() const { return kind == Done; }
    // Refused for a reason the user is to be told (the message).
    bool refused() const { return kind != Done && kind != Nothing; }
};

// One document of a screen: a master dataset (its current record) with the
// detail datasets that belong to it, or a single record without details.
struct DocumentParts {
    kelu::data::DataSet* master = nullptr;
    // The stored table and key fields of the master (empty: the table the
    // dataset saves to, and its primary key).
    QString table;
    QString keyFields;
    // Written before the master, deleted with it; each addressed by its own
    // table and key fields, its parameters named like master fields.
    struct Detail {
        kelu::data::DataSet* rows = nullptr;
        QString table;
        QString keyFields;
        QString lineField;      // renumbered after a line is deleted or taken
        QString requiredFields; // of each line written, as the master's list
    };
    std::vector<Detail> details;
    // The master's required-field list (positions, comma separated).
    QString requiredFields;
    // The default scripts that give a new master its number.
    QStringList numberScripts;
};

// What a write other than a save was, to tell a commit whose outcome the
// connection took along in its words.
enum class DocumentAction { Delete, DeleteLine, Approve, CancelApproval, Audit };
// The action that writes the status (OP, NA or FP).
DocumentAction StatusAction(const QString& status);
// Commits what the action wrote. A commit whose outcome was lost is told as
// the action's (the connection tells it as a save's).
void CommitDocumentWrite(kelu::data::OwnTransaction& transaction, kelu::data::Connection& db,
                         DocumentAction action);
// What a delete that threw is told as: a refusal as itself (it says whether
// anything was deleted), any other failure as a delete that deleted
// nothing, of the document and its lines when it has some.
QString DeleteFailureText(const std::exception& error, bool withLines);

// A screen's dataset as a document of its own: its table and key fields as
// the screen definition names them.
DocumentParts DocumentPartsOf(TWkADOQuery& rows);

// Saves and deletes a document the one checked way, whatever the screen or
// the key that asked: in one transaction, with the stored master locked
// (PostgreSQL) and its status read as stored, approved and audited
// documents refused, rows matched on what was read. Refusals come back as
// outcomes; failures of the database throw, after the transaction was
// rolled back and every typed change kept pending.
class DocumentWriter {
public:
    explicit DocumentWriter(DocumentParts parts);

    // Writes every pending change of the details and the master.
    DocumentOutcome save();
    // Deletes the stored master with every stored line of it (also lines
    // added meanwhile); typed lines for it go.
    DocumentOutcome remove();
    // Deletes the current row of a detail: a typed one only on screen, a
    // stored one matched on what was read, the lines after it renumbered
    // when the detail holds no typed rows.
    DocumentOutcome removeLine(kelu::data::DataSet& detail);
    // Writes the status (and a date, when given) into the current master
    // record, after reading the stored status: a status changed meanwhile
    // is not overwritten.
    DocumentOutcome setStatus(kelu::data::Field& status, const QString& value,
                              kelu::data::Field* date = nullptr, const QVariant& dateValue = {});

private:
    const DocumentParts::Detail* detailOf(const kelu::data::DataSet& rows) const;
    // Reads the stored master under lock; an outcome when it refuses.
    bool refusedByStored(DocumentOutcome& out, bool deleting);
    void checkDetailsBelongToMaster();
    // The first empty required field of the lines a save writes, that line
    // made current; the line in edit only (it is not posted with one).
    kelu::data::Field* emptyRequiredOfLines(const DocumentParts::Detail& detail, bool editedOnly);
    DocumentOutcome afterFailedSave();

    DocumentParts parts_;
};

} // namespace kelu::client
