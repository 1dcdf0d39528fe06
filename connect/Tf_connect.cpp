/*
 * A fixed-size window of six labelled edits, two browse buttons and the action buttons, placed by
 * hand on a painted gradient. Both browse buttons use one shared file dialog, each filling the
 * data-file or log-file edit. Applying reads the edits into a request, opens the owned connection
 * through the replaceable opener, and then attaches the files on that connection.
 */
#include "connect/Tf_connect.h"

#include "platform/data/Connection.h"
#include "platform/gui/Application.h"
#include "platform/gui/MessageService.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

namespace kelu::connect {

namespace {

constexpr int kWidth = 440;
constexpr int kHeight = 330;

// A database drum: the picture behind the controls repeats it faintly.
void drawDrum(QPainter& p, const QRectF& box, const QColor& color) {
    // The lid's height is 22% of the box: for the 44 by 60 drum it is 13.2. The body runs from the
    // lid's middle down to a half-ellipse at the bottom.
    const qreal lid = box.height() * 0.22;
    QPainterPath body;
    body.moveTo(box.left(), box.top() + lid / 2);
    body.lineTo(box.left(), box.bottom() - lid / 2);
    // Starting at 180 degrees and sweeping 180 counter-clockwise traces the bottom half, from the
    // left edge to the right.
    body.arcTo(QRectF(box.left(), box.bottom() - lid, box.width(), lid), 180, 180);
    body.lineTo(box.right(), box.top() + lid / 2);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPath(body);
    p.setBrush(color.lighter(125));
    // The lighter full ellipse, drawn after the body, covers the body's top as the lid.
    p.drawEllipse(QRectF(box.left(), box.top(), box.width(), lid));
}

} // namespace

// The window flags keep only a title bar, a system menu and a close button. The default opener
// simply opens the connection with the given settings, and setOpener can replace it.
Tf_connect::Tf_connect(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      ADOConnection(std::make_unique<data::Connection>()),
      opener_([](data::Connection& connection, const data::ConnectionString& settings) {
          connection.open(settings);
      }) {
    setObjectName("f_connect");
    setWindowTitle("Connect To Server");
    buildControls();
    setFixedSize(kWidth, kHeight);
}

Tf_connect::~Tf_connect() = default;

void Tf_connect::buildControls() {
    const struct {
        QLineEdit** edit;
        const char* name;
        QString label;
    } rows[] = {{&etServerName, "etServerName", QStringLiteral("服務器名稱:")},
                {&etusername, "etusername", QStringLiteral("登陸名稱:")},
                {&Etmask, "Etmask", QStringLiteral("登陸密碼:")},
                {&etDatabase, "etDatabase", QStringLiteral("數據庫名稱:")},
                {&EtMdf, "EtMdf", QStringLiteral("數據庫主文件名")},
                {&EtLdf, "EtLdf", QStringLiteral("數據庫日誌文件名")}};
    // Rows start at 28 and step by 38, so the sixth row sits at 218 and y ends at 256. The action
    // buttons then run from 270 to 302, inside the 330-pixel height.
    int y = 28;
    for (const auto& row : rows) {
        auto* label = new QLabel(row.label, this);
        label->setGeometry(32, y, 130, 26);
        *row.edit = new QLineEdit(this);
        (*row.edit)->setObjectName(row.name);
        (*row.edit)->setGeometry(166, y, 200, 26);
        y += 38;
    }
    Etmask->setEchoMode(QLineEdit::Password);

    auto browse = [this](QPushButton*& button, const char* name, QLineEdit* edit) {
        button = new QPushButton("...", this);
        button->setObjectName(name);
        // Each browse button lines up with its edit's row, just right of the edit.
        button->setGeometry(372, edit->y(), 34, 26);
    };
    browse(BitBtn3, "BitBtn3", EtMdf);
    browse(BitBtn4, "BitBtn4", EtLdf);

    const struct {
        QPushButton** button;
        const char* name;
        QString text;
        int x;
    } buttons[] = {{&BitBtn5, "BitBtn5", QStringLiteral("應用"), 120},
                   {&BitBtn2, "BitBtn2", QStringLiteral("退出"), 232},
                   {&BitBtn1, "BitBtn1", QStringLiteral("確定"), 232}};
    for (const auto& b : buttons) {
        *b.button = new QPushButton(b.text, this);
        (*b.button)->setObjectName(b.name);
        (*b.button)->setGeometry(b.x, y + 14, 96, 32);
        (*b.button)->setAutoDefault(true);
    }
    // BitBtn1 shares BitBtn2's place and stays hidden, so only BitBtn5 and BitBtn2 show.
    BitBtn1->hide();

    OpenDialog = new QFileDialog(this);
    OpenDialog->setObjectName("OpenDialog");
    OpenDialog->setOption(QFileDialog::DontUseNativeDialog);
    OpenDialog->setAcceptMode(QFileDialog::AcceptOpen);
    // The files are named as the server sees them; they need not exist here.
    OpenDialog->setFileMode(QFileDialog::AnyFile);
    OpenDialog->setNameFilters(
        {QStringLiteral("數據庫主文件(*.mdf)"), QStringLiteral("數據庫日誌文件(*.ldf)")});
    // One dialog serves both browse buttons and starts in the program's own folder.
    OpenDialog->setDirectory(QCoreApplication::applicationDirPath());

    connect(BitBtn3, &QPushButton::clicked, this, guardedSlot([this] { BitBtn3Click(); }));
    connect(BitBtn4, &QPushButton::clicked, this, guardedSlot([this] { BitBtn4Click(); }));
    connect(BitBtn5, &QPushButton::clicked, this, guardedSlot([this] { BitBtn5Click(); }));
    connect(BitBtn2, &QPushButton::clicked, this, guardedSlot([this] { BitBtn2Click(); }));
    connect(BitBtn1, &QPushButton::clicked, this, guardedSlot([this] { BitBtn1Click(); }));
}

AttachRequest Tf_connect::Request() const {
    return {etServerName->text(), etusername->text(), Etmask->text(),
            etDatabase->text(),   EtMdf->text(),      EtLdf->text()};
}

void Tf_connect::chooseFile(QLineEdit* edit) {
    // Anything but acceptance leaves the edit unchanged. Otherwise the first chosen path is
    // written with the platform's separators.
    if (MessageService::instance().runDialog(*OpenDialog) != QDialog::Accepted) return;
    const QStringList chosen = OpenDialog->selectedFiles();
    if (!chosen.isEmpty()) edit->setText(QDir::toNativeSeparators(chosen.first()));
}

void Tf_connect::BitBtn3Click() {
    chooseFile(EtMdf);
}

void Tf_connect::BitBtn4Click() {
    chooseFile(EtLdf);
}

void Tf_connect::BitBtn5Click() {
    const AttachRequest request = Request();
    // The connection opens in master before the attach statement runs on it, so an exception from
    // the open skips the attach.
    opener_(*ADOConnection, AttachConnection(request));
    AttachDatabase(*ADOConnection, request);
}

void Tf_connect::BitBtn2Click() {
    close();
}

void Tf_connect::BitBtn1Click() {
    close();
}

void Tf_connect::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The gradient runs from the light top-left corner to the darker bottom-right, and the two
    // drums are translucent so the gradient shows through them.
    QLinearGradient sky(rect().topLeft(), rect().bottomRight());
    sky.setColorAt(0, QColor(236, 244, 252));
    sky.setColorAt(1, QColor(196, 218, 238));
    p.fillRect(rect(), sky);
    drawDrum(p, QRectF(width() - 64, 24, 44, 60), QColor(120, 160, 205, 80));
    drawDrum(p, QRectF(width() - 58, 96, 32, 44), QColor(120, 160, 205, 55));
}

} // namespace kelu::connect
