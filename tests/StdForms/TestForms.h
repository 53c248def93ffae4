#pragma once

// Small framework forms for the opener and menu tests: a standard form (the
// openers know one by its class name TFStdDev), a classic one and a plain
// dialog, each with a "PC" page control and a main dataset on TESTK.

#include "FormOpeners.h"
#include "TDDSet.h"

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

class TFStdDev : public QWidget
{
    Q_OBJECT
public:
    TFStdDev() { buildTestForm(this, QStringLiteral("Standart Form")); }
};

class TFStdAdo : public QDialog
{
    Q_OBJECT
public:
    TFStdAdo() { buildTestForm(this, QStringLiteral("Klasik Form")); }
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
    RegisterFormClass(QStringLiteral("TFStdDev"), [] { return new TFStdDev; });
    RegisterFormClass(QStringLiteral("TFStdAdo"), [] { return new TFStdAdo; });
    RegisterFormClass(QStringLiteral("TFTestDialog"), [] { return new TFTestDialog; });
}
