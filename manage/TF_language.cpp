/*
 * Builds the Sysfont caption editor: a query over all of Sysfont that writes each post and delete
 * at once, shown in an editable grid with a navigator under it. The query is opened last, after
 * the grid and the navigator are bound to it, so both see the opened rows from the start.
 */
#include "manage/TF_language.h"

#include "client/foundation/dataset/TWkADOQuery.h"
#include "client/foundation/grid/TWkdbgrid.h"
#include "manage/DataNavigator.h"
#include "manage/ManageSupport.h"
#include "platform/data/DataSource.h"

#include <QVBoxLayout>

namespace kelu::manage {

TF_language::TF_language(QWidget* parent)
    : QWidget(parent),
      Query(MakeQuery(this, "ADOQuery1", QStringLiteral("select * from Sysfont"), Writing::AtOnce)),
      DsLanguage(new kelu::data::DataSource(Query, this)),
      Wkdbgrid1(new kelu::client::TWkdbgrid(this)), DBNavigator1(new DataNavigator(this)) {
    setObjectName("F_language");
    setWindowTitle(QStringLiteral("Kelu漢化窗體"));
    Query->setLanguage("lgEnglish");
    DsLanguage->setObjectName("DsLanguage");
    Wkdbgrid1->setObjectName("Wkdbgrid1");
    Wkdbgrid1->setDataSource(DsLanguage);
    Wkdbgrid1->setPopupMenu(Wkdbgrid1->sys());
    Wkdbgrid1->SetAppendRows(true);
    PaintInfoBk(Wkdbgrid1);
    DBNavigator1->setDataSet(Query);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Wkdbgrid1, 1);
    layout->addWidget(DBNavigator1);
    Query->open();
}

} // namespace kelu::manage
