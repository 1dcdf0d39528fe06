/*
 * Builds a sky-blue strip of three labels on a frame owned by the given widget and fills it from a
 * query's filter text. ShowOpened sets both the default-condition label and the filter label,
 * while ShowFiltered sets only the filter label. A screen therefore calls ShowOpened once its
 * dataset is open and ShowFiltered after each later filter.
 */
#include "client/screens/toolbar/ConditionPanel.h"

#include "client/foundation/captions/Captions.h"
#include "client/foundation/dataset/TWkADOQuery.h"
#include "platform/gui/Colors.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>

namespace kelu::client {

namespace {

QLabel* panelLabel(QWidget* parent, const char* name, const QString& text) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    return l;
}

} // namespace

ConditionPanel::ConditionPanel(QWidget* owner) {
    Panel1 = new QFrame(owner);
    Panel1->setObjectName("Panel1");
    Panel1->setAutoFillBackground(true);
    QPalette sky = Panel1->palette();
    sky.setColor(QPalette::Window, kelu::clSkyBlue);
    Panel1->setPalette(sky);
    Label3 = panelLabel(Panel1, "Label3", QStringLiteral("窗體默認條件："));
    Label3->setAlignment(Qt::AlignCenter);
    Label3->setStyleSheet("color:#ff0000;");
    Label1 = panelLabel(Panel1, "Label1", QStringLiteral("過濾條件："));
    Label4 = panelLabel(Panel1, "Label4", QStringLiteral("全部"));
    auto* panel = new QHBoxLayout(Panel1);
    panel->setContentsMargins(8, 3, 8, 3);
    // Label3 and Label4 both take stretch 1, so they share the spare width while Label1 keeps only
    // the width of its text.
    panel->addWidget(Label3, 1);
    panel->addSpacing(24);
    panel->addWidget(Label1);
    panel->addWidget(Label4, 1);
}

void ConditionPanel::ShowOpened(const TWkADOQuery& query) {
    const QString all = GetFieldCaption("finsert", "copySqlVar");
    Label4->setText(all);
    const QString condition = query.NewFielterText();
    // A blank or whitespace-only condition shows the same caption as the filter label. For
    // example, a condition of two spaces reads as the default-condition caption followed by that
    // caption.
    Label3->setText(GetFieldCaption("finsert", "formDefCon") +
                    (condition.trimmed().isEmpty() ? all : condition));
}

void ConditionPanel::ShowFiltered(const TWkADOQuery& query) {
    const QString condition = query.NewFielterText();
    Label4->setText(condition.isEmpty() ? GetFieldCaption("finsert", "copysqlVar") : condition);
}

} // namespace kelu::client
