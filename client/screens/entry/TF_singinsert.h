#pragma once

#include "client/screens/entry/Tf_singbasic.h"

namespace kelu::client {

// The entry screen of form type singinsert: a stay-on-top window over the
// browse screen that shows the current browse row in the entry box, with
// default values for new records, required fields and entry-box lookups
// from the screen definition.
class TF_singinsert : public Tf_singbasic {
    Q_OBJECT
public:
    explicit TF_singinsert(QWidget* parent = nullptr);

    // Reads the definition of FormName and opens the record.
    void SetupForm(const QString& formName, const QString& caption);

    virtual void SetKeyFields();
    virtual void SetFontName();
    virtual void LoadFormDefinition();
    // The layout: cache file, else SysCustForm rows, else the default grid.
    void LoadLayoutFile();
    void LoadFormProperty();
    const QString& GetRequiredFields() const { return requiredFields_; }

    void TbinsertClick() override;
    void TbeditClick() override;
    void tbcancelClick() override;
    void ebpostClick() override;
    void tbexitClick() override;
    bool FormCloseQuery() override;
    DocumentParts documentParts() const override;

    // The defaults of a new record of q_m.
    void q_mAfterInsert();

    const QStringList& defaultScripts() const { return scripts_; }

private:
    QStringList scripts_; // q_mafterinsert, q_mnewrecord, q_mafterinsert1, q_mafterinsert2
    QString requiredFields_;
    QString freeSql_;
    std::optional<QStringList> lookups_;
};

} // namespace kelu::client
