#pragma once

#include "client/screens/masterdetail/Tf_moduleinsert.h"

namespace kelu::client {

// The master/detail screen with up to four further detail grids on tabs.
// Which tabs show is set by the user's tab rights, handed over before
// InitForm; a further detail without a statement stays closed and hidden.
// Save and Delete take every open detail with the master, in one transaction.
class Tf_manyInsert : public Tf_moduleinsert {
    Q_OBJECT
public:
    explicit Tf_manyInsert(QWidget* parent = nullptr);

    void SetTsOne(bool v) { ts_[0] = v; }
    void SetTsTwo(bool v) { ts_[1] = v; }
    void SetTsThree(bool v) { ts_[2] = v; }
    void SetTsFour(bool v) { ts_[3] = v; }
    void SetTsFive(bool v) { ts_[4] = v; }

    void InitForm(const QString& formName, const QString& caption) override;
    void SetupSubDetails();
    void LoadSubGridLookups();
    void ReopenSubDetail(TWkADOQuery& dataSet);
    void ReopenDetail(TWkADOQuery& dataSet);
    void ResetSubGrids();

    void q_mAfterScroll() override;
    void q_dOneNewRecord(kelu::data::DataSet& dataSet);
    void TbinsertClick() override;
    void TbeditClick() override;
    void tbcancelClick() override;
    void ebpostClick() override;
    void ebdeleteClick() override;

    // Whether a tab shows: 0 the detail, 1 to 4 the further details.
    bool tabShown(int index) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    std::vector<TWkADOQuery*> detailSets() const override;
    void DiscardDetailChanges() override;

private:
    struct Sub {
        TWkADOQuery* query;
        TWkdbgrid* grid;
        const char* control;
        const char* tableControl;
        const char* lookupControl;
    };
    std::vector<Sub> subs() const;
    bool setupSub(const Sub& sub, int tab, bool required);

    bool ts_[5] = {false, false, false, false, false};
    bool shown_[5] = {false, false, false, false, false};
    bool open_[4] = {false, false, false, false};
};

} // namespace kelu::client
