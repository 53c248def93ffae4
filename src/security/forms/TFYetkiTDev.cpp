/*
 * Sets up the per-form rights editor on the grid form, using the same RightsRows rows and commands
 * but placing the commands in a "Yetkiler" menu. The inverter finds a column's field through the
 * model's FieldNameRole header data.
 */
#include "TFYetkiTDev.h"

#include "LoginState.h"
#include "RightsEditors.h"
#include "TDDSetModel.h"
#include "Translation.h"

#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QShowEvent>
#include <QTableView>
#include <QVBoxLayout>

TFYetkiTDev::TFYetkiTDev(QWidget* parent) : TFStdDev(parent)
{
    setObjectName(QStringLiteral("FYetkiTDev"));
    setWindowTitle(QStringLiteral("Yetki Tanımlama"));
    RightsRows::SetUpEditorRows(*tDBG);
    LBaslik = new QLabel(TSG);
    LBaslik->setObjectName(QStringLiteral("LBaslik"));
    static_cast<QVBoxLayout*>(TSG->layout())->insertWidget(0, LBaslik);
    MYetki = StdMenu->addMenu(QStringLiteral("Yetkiler"));
    MYetki->setObjectName(QStringLiteral("MYetki"));
    RightsRows::AddEditorCommands(MYetki, *tDBG, this);
    RightsRows::InstallInverter(DBG, *tDBG, [this](int column) {
        return DBG->model()
            ->headerData(column, Qt::Horizontal, TDDSetModel::FieldNameRole)
            .toString();
    });
}

void TFYetkiTDev::showEvent(QShowEvent* event)
{
    // Only the word is translated; the space joining it to the caption stays outside the
    // translation.
    if (!event->spontaneous())
        LBaslik->setText(Login().rightsFormCaption + QLatin1Char(' ') +
                         TranslateText(QStringLiteral("Yetkileri")));
    TFStdDev::showEvent(event);
}
