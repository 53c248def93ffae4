/*
 * Sets up the per-form rights editor on the classic list form: tDBG's rows come from RightsRows,
 * the popup menu gets the rights commands after a separator, and the inverter maps a column to the
 * field listed at that index. The caption label is filled from the login's rights-form caption on
 * each show that the program requests.
 */
#include "TFYetkiT.h"

#include "LoginState.h"
#include "RightsEditors.h"
#include "Translation.h"

#include <QLabel>
#include <QMenu>
#include <QShowEvent>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

TFYetkiT::TFYetkiT(QWidget* parent) : TFStdAdo(parent)
{
    setObjectName(QStringLiteral("FYetkiT"));
    setWindowTitle(QStringLiteral("Yetki Tanımlama"));
    RightsRows::SetUpEditorRows(*tDBG);
    LBaslik = new QLabel(this);
    LBaslik->setObjectName(QStringLiteral("LBaslik"));
    if (auto* box = qobject_cast<QVBoxLayout*>(layout()))
        box->insertWidget(1, LBaslik);
    popupMenu()->addSeparator();
    RightsRows::AddEditorCommands(popupMenu(), *tDBG, this);
    RightsRows::InstallInverter(listView(), *tDBG,
                                [this](int column) { return listedFields().value(column); });
}

void TFYetkiT::showEvent(QShowEvent* event)
{
    if (!event->spontaneous())
        LBaslik->setText(Login().rightsFormCaption + TranslateText(QStringLiteral(" Yetkileri")));
    TFStdAdo::showEvent(event);
}
