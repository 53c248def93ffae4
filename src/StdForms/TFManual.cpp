/*
 * Builds the Manual form over MANUAL rows ordered by KONUNO, with a hand-laid record page on
 * Panel3. The list shows three designed columns. The record page has label and edit pairs for
 * index, topic and page number, and below them a tab control holding the METIN memo and the RESIM
 * picture with a paste button. Every data control binds to dsDBG, so all of them follow the
 * inherited grid's current row.
 */
#include "TFManual.h"

#include "DBControls.h"
#include "Messages.h"
#include "TDDSet.h"
#include "TDataSource.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

TFManual::TFManual(QWidget* parent) : TFStdAdo(parent)
{
    setObjectName(QStringLiteral("FManual"));
    setWindowTitle(QStringLiteral("Manual"));
    tDBG->setETableName(QStringLiteral("MANUAL"));
    tDBG->setEOrder(QStringLiteral("KONUNO"));
    buildTopicPage();
}

QList<DesignColumn> TFManual::designedColumns() const
{
    // The third value of each entry is the column's width.
    return {{QStringLiteral("KONUNO"), QStringLiteral("Index"), 80},
            {QStringLiteral("KONU"), QStringLiteral("Konu"), 400},
            {QStringLiteral("SAYFANO"), QStringLiteral("Sayfa"), 60}};
}

// Designed here rather than generated from the fields: the generated page
// leaves out the text and the picture, which are what a topic is for.
void TFManual::buildTopicPage()
{
    struct Line
    {
        const char* field;
        const char* caption;
        int width;
    };
    const Line lines[] = {
        {"KONUNO", "Index", 120}, {"KONU", "Konu", 520}, {"SAYFANO", "Sayfa", 80}};
    // Rows are stacked 25 pixels apart from 12. After three rows, top is 87, so the tabs start at
    // 92 and Panel3 gets a height of 547.
    int top = 12;
    for (const Line& l : lines) {
        auto* label = new QLabel(QString::fromUtf8(l.caption) + QLatin1Char(' '), Panel3);
        label->setObjectName(QStringLiteral("L") + QLatin1String(l.field));
        // Each label carries the name of the field it captions.
        label->setProperty("kjxFieldLabel", QLatin1String(l.field));
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setStyleSheet(QStringLiteral("color: #800000; font-weight: bold;"));
        label->setGeometry(10, top, 80, 21);
        auto* edit = new TDBEdit(Panel3);
        edit->setObjectName(QStringLiteral("E") + QLatin1String(l.field));
        edit->setDataSource(dsDBG);
        edit->setDataField(QLatin1String(l.field));
        edit->setGeometry(95, top, l.width, 21);
        top += 25;
    }

    m_topicPages = new QTabWidget(Panel3);
    m_topicPages->setObjectName(QStringLiteral("PCKonu"));
    // The memo is created without a parent; addTab reparents it to the tab control.
    m_text = new TDBMemo;
    m_text->setObjectName(QStringLiteral("EMETIN"));
    m_text->setDataSource(dsDBG);
    m_text->setDataField(QStringLiteral("METIN"));
    m_topicPages->addTab(m_text, QStringLiteral("Metin"));

    auto* picturePage = new QWidget;
    picturePage->setObjectName(QStringLiteral("TSResim"));
    auto* column = new QVBoxLayout(picturePage);
    m_paste = new QPushButton(QStringLiteral("Hafızadan Al"), picturePage);
    m_paste->setObjectName(QStringLiteral("BHafizadanAl"));
    m_paste->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(m_paste, &QPushButton::clicked, this, [this] { pastePicture(); });
    column->addWidget(m_paste);
    m_picture = new TDBImage(picturePage);
    m_picture->setObjectName(QStringLiteral("IRESIM"));
    m_picture->setDataSource(dsDBG);
    m_picture->setDataField(QStringLiteral("RESIM"));
    m_picture->setToolTip(QStringLiteral("Del: resmi sil"));
    column->addWidget(m_picture, 1);
    m_topicPages->addTab(picturePage, QStringLiteral("Resim"));

    // The tabs sit five pixels below the last edit row, and the panel is sized to hold them.
    m_topicPages->setGeometry(10, top + 5, 740, 440);
    Panel3->resize(760, top + 460);
}

void TFManual::pastePicture()
{
    // Only asks whether there is a picture: decoding it is the paste's own
    // work, done once.
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    // Without a clipboard image the user is told, and RESIM is left as it was.
    if (!data || !data->hasImage()) {
        ShowInfoMessage(QStringLiteral("Hafızada resim yok"));
        return;
    }
    // A refused change has already been reported by the dataset.
    m_picture->pasteFromClipboard();
}
