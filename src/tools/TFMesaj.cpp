/*
 * Lists the logged-in user's received and sent messages from the shared FSDM->tMesaj dataset. The
 * current message's text is shown below, and a new message can be written to a chosen user.
 * Refresh closes the dataset, filters it on the user's code as receiver or sender, and reopens it.
 * Moving to another row shows that message and marks it read when this user received it. Sending
 * appends a row and then refreshes.
 */
#include "TFMesaj.h"

#include "KjxError.h"
#include "LoginState.h"
#include "MessageSet.h"
#include "Messages.h"
#include "SqlHelpers.h"
#include "SqlLiterals.h"
#include "TDDSet.h"
#include "TDDSetModel.h"
#include "TFSDM.h"
#include "TField.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

TFMesaj::TFMesaj(QWidget* parent) : TFormML(parent)
{
    setObjectName(QStringLiteral("FMesaj"));
    setWindowTitle(QStringLiteral("Mesajlar"));
    resize(620, 520);
    grdMesaj = new QTableView(this);
    grdMesaj->setObjectName(QStringLiteral("grdMesaj"));
    grdMesaj->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdMesaj->setSelectionMode(QAbstractItemView::SingleSelection);
    grdMesaj->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdMesaj->horizontalHeader()->setStretchLastSection(true);
    memOku = new QPlainTextEdit(this);
    memOku->setObjectName(QStringLiteral("memOku"));
    memOku->setReadOnly(true);
    cmbAlan = new QComboBox(this);
    cmbAlan->setObjectName(QStringLiteral("cmbAlan"));
    memYaz = new QPlainTextEdit(this);
    memYaz->setObjectName(QStringLiteral("memYaz"));
    btnGonder = new QPushButton(QStringLiteral("&Gönder"), this);
    btnGonder->setObjectName(QStringLiteral("btnGonder"));
    btnGonder->setAutoDefault(false);
    btnYenile = new QPushButton(QStringLiteral("&Yenile"), this);
    btnYenile->setObjectName(QStringLiteral("btnYenile"));
    btnYenile->setAutoDefault(false);

    auto* write = new QGroupBox(QStringLiteral("Yeni Mesaj"), this);
    auto* writeLayout = new QVBoxLayout(write);
    auto* to = new QHBoxLayout;
    to->addWidget(new QLabel(QStringLiteral("Alıcı"), write));
    to->addWidget(cmbAlan, 1);
    to->addWidget(btnGonder);
    writeLayout->addLayout(to);
    writeLayout->addWidget(memYaz);
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addStretch();
    top->addWidget(btnYenile);
    layout->addLayout(top);
    layout->addWidget(grdMesaj, 2);
    layout->addWidget(memOku, 1);
    layout->addWidget(write, 1);

    // The view is given the model's own selection model, so its row changes reach the
    // currentRowChanged connection made on that same object.
    m_model = new TDDSetModel(FSDM->tMesaj, this);
    grdMesaj->setModel(m_model);
    connect(m_model->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { showCurrent(); });
    grdMesaj->setSelectionModel(m_model->selectionModel());
    connect(btnGonder, &QPushButton::clicked, this, &TFMesaj::btnGonderClick);
    connect(btnYenile, &QPushButton::clicked, this, &TFMesaj::btnYenileClick);
    // Receivers are loaded before the first refresh, which opens the dataset and shows the current
    // message.
    loadReceivers();
    btnYenileClick();
}

void TFMesaj::loadReceivers()
{
    // Each item shows the code, a dash and the name, and carries the bare code as its data;
    // btnGonderClick sends that code as ALAN.
    cmbAlan->clear();
    bool hasRows = false;
    if (auto users = OpenSqlDataSet(QStringLiteral("SELECT KODU, ADI FROM [USER] ORDER BY KODU"),
                                    &hasRows)) {
        for (users->first(); !users->eof(); users->next()) {
            const QString code = users->fieldByName(QStringLiteral("KODU"))->asString();
            cmbAlan->addItem(code + QStringLiteral(" - ") +
                                 users->fieldByName(QStringLiteral("ADI"))->asString(),
                             code);
        }
    }
    // No receiver is preselected, so sending without a choice passes an empty code to
    // MessageRefusal.
    cmbAlan->setCurrentIndex(-1);
}

void TFMesaj::btnYenileClick()
{
    TDDSet* t = FSDM->tMesaj;
    // The code is quoted as an SQL literal before going into the filter (ALAN=code OR
    // GONDEREN=code).
    const QString me = QuoteSql(Login().userCode);
    // The dataset is closed before its filter changes and reopened below so the new filter
    // applies.
    t->close();
    t->setEFilter(QStringLiteral("(ALAN=") + me + QStringLiteral(" OR GONDEREN=") + me +
                  QLatin1Char(')'));
    try {
        t->open();
    } catch (const KjxError& e) {
        ShowError(e.text());
        return;
    }
    // ID and MESAJ are hidden from the grid, and the text is shown in memOku instead.
    // refreshColumns then rebuilds the model's columns for the reopened dataset.
    if (TField* id = t->findField(QStringLiteral("ID")))
        id->setVisible(false);
    if (TField* text = t->findField(QStringLiteral("MESAJ")))
        text->setVisible(false);
    m_model->refreshColumns();
    showCurrent();
}

void TFMesaj::showCurrent()
{
    TDDSet* t = FSDM->tMesaj;
    // A closed or empty dataset clears the reading pane.
    if (!t->active() || t->isEmpty()) {
        memOku->clear();
        return;
    }
    memOku->setPlainText(t->fieldByName(QStringLiteral("MESAJ"))->asString());
    // Only a message addressed to this user and not yet read is updated, so viewing sent or
    // already read messages writes nothing.
    const bool mine = t->fieldByName(QStringLiteral("ALAN"))->asString() == Login().userCode;
    if (!mine || t->fieldByName(QStringLiteral("OKUNDU"))->value().toBool())
        return;
    try {
        // On failure the edit is cancelled so the row does not stay in edit state, while the text
        // remains shown.
        t->edit();
        t->fieldByName(QStringLiteral("OKUNDU"))->setValue(true);
        t->post();
    } catch (const KjxError& e) {
        t->cancel();
        ShowError(e.text());
    }
}

void TFMesaj::btnGonderClick()
{
    // The receiver is the selected item's code, or empty when nothing is chosen. A blank text is
    // refused before MessageRefusal is asked.
    const QString receiver = cmbAlan->currentData().toString();
    const QString text = memYaz->toPlainText();
    if (text.trimmed().isEmpty()) {
        ShowInfoMessage(QStringLiteral("Lütfen mesajınızı giriniz"));
        return;
    }
    if (const QString refusal = MessageRefusal(Login().userCode, receiver); !refusal.isEmpty()) {
        ShowInfoMessage(refusal);
        return;
    }
    TDDSet* t = FSDM->tMesaj;
    try {
        // Opens the dataset here too, so sending works even when the last refresh could not open
        // it.
        if (!t->active())
            t->open();
        t->append();
        // Only ALAN and MESAJ are set here; every other column is left to the dataset.
        t->fieldByName(QStringLiteral("ALAN"))->setValue(receiver);
        t->fieldByName(QStringLiteral("MESAJ"))->setValue(text);
        t->post();
    } catch (const KjxError& e) {
        t->cancel();
        ShowError(e.text());
        return;
    }
    // The draft is cleared only after a successful post, and the refresh then reloads the list.
    memYaz->clear();
    btnYenileClick();
}
