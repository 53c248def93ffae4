#pragma once

// Small framework forms for the opener and menu tests: the standard form
// (the openers know one by its class name TFStdDev), a classic one (TFStdAdo)
// and a plain dialog, each with a "PC" page control and a main dataset on TESTK.

#include "FormOpeners.h"
#include "TDDSet.h"
#include "TFStdAdo.h"
#include "TFStdDev.h"

#include <QDialog>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWidget>

template <typename Base> void buildTestForm(Base* form, const QString& caption)
{
    form->setWindowTitle(caption);
    auto* l = new QVBoxLayout(form);
    auto* pc = new QTabWidget(form);
    pc->setObjectName(QStringLiteral("PC"));
    pc->addTab(new QWidget, QStringLiteral("Liste"));
    pc->addTab(new QWidget, QStringLiteral("Kayıt"));
    l->addWidget(pc);
    auto* ds = new TDDSet(form);
    ds->setObjectName(QStringLiteral("tDBG"));
    ds->setETableName(QStringLiteral("TESTK"));
    form->setProperty("MainDataSet", QVariant::fromValue<QObject*>(ds));
}

// The standard form as the openers see it, without what it does when shown
// (reading its registry row, opening its dataset): the openers' tests look
// at what the openers do.
class TFTestStd : public TFStdDev
{
    Q_OBJECT
public:
    TFTestStd()
    {
        setWindowTitle(QStringLiteral("Standart Form"));
        master()->setETableName(QStringLiteral("TESTK"));
    }

protected:
    void showEvent(QShowEvent* event) override { QWidget::showEvent(event); }
};

// The classic form as the openers see it, without its first show (design
// file, opening its dataset).
class TFTestClassic : public TFStdAdo
{
    Q_OBJECT
public:
    TFTestClassic() { master()->setETableName(QStringLiteral("TESTK")); }

protected:
    void showEvent(QShowEvent* event) override { QDialog::showEvent(event); }
};

class TFTestDialog : public QDialog
{
    Q_OBJECT
public:
    TFTestDialog() { buildTestForm(this, QStringLiteral("Test Formu")); }
};

inline TDDSet* testDataSet(QWidget* form)
{
    return qobject_cast<TDDSet*>(form->property("MainDataSet").value<QObject*>());
}

inline void registerTestForms()
{
    RegisterFormClass(QStringLiteral("TFStdDev"), [] { return new TFTestStd; });
    RegisterFormClass(QStringLiteral("TFStdAdo"), [] { return new TFTestClassic; });
    RegisterFormClass(QStringLiteral("TFTestDialog"), [] { return new TFTestDialog; });
}
