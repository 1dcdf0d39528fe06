/*
 * Registers, by screen type name, how each data screen of the client is opened, and fills the
 * client hooks for caption editing, computed fields and Excel export. Procedure screens are
 * registered first. The browse screen types all open through OpenBrowseScreen, while TF_insert's
 * entry-form table says which document screen a browse opens for five of those types. Each
 * entry-form factory makes its screen the current entry screen, ties its master query q_m to the
 * browse's data source, then runs the screen's own set-up with the browse's object name and title.
 */
#include "client/screens/DataScreens.h"

#include "client/foundation/dataset/TWkADOQuery.h"
#include "client/foundation/mainwindow/ClientHooks.h"
#include "client/foundation/mainwindow/ScreenRegistry.h"
#include "client/foundation/mainwindow/Tmain.h"
#include "client/foundation/startup/SysDataModule.h"
#include "client/screens/actions/DataSetActions.h"
#include "client/screens/approval/TF_OpNa.h"
#include "client/screens/approval/Tf_singbrowser.h"
#include "client/screens/browse/TF_insert.h"
#include "client/screens/entry/TF_singinsert.h"
#include "client/screens/export/Tf_Excel.h"
#include "client/screens/fields/Tf_CustDefineFields.h"
#include "client/screens/fields/Tf_field.h"
#include "client/screens/masterdetail/TF_threequ.h"
#include "client/screens/masterdetail/Tf_imagemange.h"
#include "client/screens/masterdetail/Tf_moduleinsert.h"
#include "client/screens/multidetail/Tf_manyInsert.h"
#include "client/screens/procedures/TF_BomRpt.h"
#include "client/screens/procedures/Tf_initstock.h"
#include "client/screens/procedures/Tf_mondend.h"
#include "client/screens/reports/TF_DesReport.h"
#include "client/screens/reports/TF_Report.h"
#include "client/screens/storedprocedure/TF_sp.h"
#include "client/screens/toolbar/ScreenSupport.h"
#include "platform/gui/MessageService.h"

#include <memory>

namespace kelu::client {

namespace {

void registerProcedureScreens() {
    ScreenRegistry::registerType("mondend", [](const ScreenRequest& r) {
        // A screen whose line cannot be read is not left behind unseen.
        auto screen = std::make_unique<Tf_mondend>();
        screen->setWindowTitle(r.caption);
        screen->FormCreate();
        // Ownership passes on only after FormCreate returns; if FormCreate throws, the unique_ptr
        // deletes the screen.
        ShowScreenMaximized(screen.release());
    });
    ScreenRegistry::registerType("initstock", [](const ScreenRequest&) {
        // A stack dialog run modally; the request's caption and names are not used.
        Tf_initstock dialog;
        kelu::MessageService::instance().runDialog(dialog);
    });
    ScreenRegistry::registerType("bomrpt", [](const ScreenRequest& r) {
        auto* screen = new TF_BomRpt;
        screen->setWindowTitle(r.caption);
        screen->SetFormName(r.formName);
        screen->SetFormType(r.formType);
        const TSysDataModule* dm = SysDataModule();
        // Without a data module the user code is empty, as it is before the login.
        screen->SetUserCode(dm ? dm->userCode() : QString());
        screen->FormCreate();
        ShowScreenMaximized(screen);
    });
}

// The master query of a document screen follows the browse row when there is one.
void followBrowse(Tf_singbasic& screen, TF_insert& browse) {
    // Without an active, non-empty browse, q_m keeps whatever source it already had.
    if (browse.q_brow->active() && !browse.q_brow->isEmpty())
        screen.q_m->setDataSource(browse.Ds_Brow);
}

} // namespace

void RegisterDataScreens() {
    // The report host lives for the whole run; every print button opens the
    // report manager on it.
    F_DesReport();
    SetReportOpener(&ShowReportManager);
    registerProcedureScreens();

    // One handler serves all seven browse types listed below.
    const auto browse = [](const ScreenRequest& r) {
        OpenBrowseScreen(r.formName, r.formType, r.caption);
    };
    for (const char* type : {"singinsert", "singedit", "image", "moduleinsert", "moduleedit",
                             "f_threequ", "manyinsert"})
        ScreenRegistry::registerType(QLatin1String(type), browse);
    ScreenRegistry::registerType(
        "singbrowser", [](const ScreenRequest& r) { OpenSingBrowser(r.formName, r.caption); });
    ScreenRegistry::registerType(
        "opna", [](const ScreenRequest& r) { OpenApprovalScreen(r.formName, r.caption); });
    RegisterDataSetActions();
    ScreenRegistry::registerType(
        "formsp", [](const ScreenRequest& r) { OpenProcedureScreen(r.formName, r.caption); });

    TF_insert::RegisterEntryForm("singinsert", [](TF_insert& b) -> Tf_singbasic* {
        auto* screen = new TF_singinsert;
        SetCurrentEntryScreen(screen);
        // The master query follows the current browse row.
        screen->q_m->setDataSource(b.Ds_Brow);
        screen->SetupForm(b.objectName(), b.windowTitle());
        return screen;
    });
    TF_insert::RegisterEntryForm("moduleinsert", [](TF_insert& b) -> Tf_singbasic* {
        auto* screen = new Tf_moduleinsert;
        SetCurrentEntryScreen(screen);
        // Unlike singinsert and image, which always follow the browse, this screen follows it only
        // when the browse has rows.
        followBrowse(*screen, b);
        screen->OpenModuleForm(b.objectName(), b.windowTitle());
        return screen;
    });
    TF_insert::RegisterEntryForm("f_threequ", [](TF_insert& b) -> Tf_singbasic* {
        auto* screen = new TF_threequ;
        SetCurrentEntryScreen(screen);
        followBrowse(*screen, b);
        screen->OpenThreeLevelForm(b.objectName(), b.windowTitle());
        return screen;
    });
    TF_insert::RegisterEntryForm("image", [](TF_insert& b) -> Tf_singbasic* {
        auto* screen = new Tf_imagemange;
        SetCurrentEntryScreen(screen);
        screen->q_m->setDataSource(b.Ds_Brow);
        screen->OpenImageForm(b.objectName(), b.windowTitle());
        return screen;
    });
    TF_insert::RegisterEntryForm("manyinsert", [](TF_insert& b) -> Tf_singbasic* {
        auto* screen = new Tf_manyInsert;
        SetCurrentEntryScreen(screen);
        followBrowse(*screen, b);
        // Five tab values are read from the browse by index 1 to 5, one for each setter.
        screen->SetTsOne(b.tabRight(1));
        screen->SetTsTwo(b.tabRight(2));
        screen->SetTsThree(b.tabRight(3));
        screen->SetTsFour(b.tabRight(4));
        screen->SetTsFive(b.tabRight(5));
        screen->InitForm(b.objectName(), b.windowTitle());
        return screen;
    });

    ClientHooks& hooks = clientHooks();
    hooks.editFieldCaptions = [](TWkADOQuery& query, bool fullEdit) {
        Tf_field editor;
        // Full editing is switched on before the definition is loaded into the editor.
        if (fullEdit) editor.EnableFullEdit();
        editor.OpenDefinition(query);
        MessageService::instance().runDialog(editor);
    };
    hooks.editComputedFields = [](TWkADOQuery& query) -> std::optional<QString> {
        Tf_CustDefineFields editor;
        editor.SetQuery(&query);
        editor.SetFormName(query.FontName());
        editor.SetCurUser(query.CurUser());
        // The table is the query's object name when it has one, else its TableName.
        editor.SetTableName(query.objectName().isEmpty() ? query.TableName() : query.objectName());
        // A statement id that is not a whole number leaves the id unset: the
        // editor then says what is missing instead of failing.
        bool numeric = false;
        const int id = query.SqlId().trimmed().toInt(&numeric);
        // For example " 12 " gives 12, while "12a" gives -1.
        editor.SetSqlId(numeric ? id : -1);
        // A cancelled editor yields nullopt, so no new field text is returned.
        if (MessageService::instance().runDialog(editor) != QDialog::Accepted) return std::nullopt;
        return editor.GetDefinedFieldsText();
    };
    hooks.exportToExcel = [](TWkADOQuery& query) {
        Tf_Excel dialog;
        dialog.SetDataSet(&query);
        MessageService::instance().runDialog(dialog);
    };
}

} // namespace kelu::client
