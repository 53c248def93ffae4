#pragma once

#include "TFStdDev.h"

#include <QStringList>
#include <QUrl>
#include <functional>

class QComboBox;
class QTabWidget;

// The phone book "Rehber": contacts in REHBER on the standard form, with
// the record page in tabs, the group and sex choice lists kept in OPT, and
// the menu that sends SMS or e-mail to the selected contacts, copies the
// account cards in and prints labels and envelopes over the list.
class TFRehber : public TFStdDev
{
    Q_OBJECT

public:
    explicit TFRehber(QWidget* parent = nullptr);

    QTabWidget* recordPages() const { return m_pages; }
    QComboBox* groupList() const { return m_group; }
    QComboBox* sexList() const { return m_sex; }

    // The menu's operations.
    void SendSms();
    void AddAccountCards();
    void SendEmail();
    void PrintAddresses(const QString& reportName);

    // The selected contacts' values of `field`, non-empty ones only, in
    // the order of the selection (the current row when none is selected).
    QStringList selectedValues(const QString& field) const;
    // Reloads the group list from its file (after the list file is edited).
    void reloadGroupList();

    // "mailto:" and the addresses, each followed by ";", every address
    // percent-encoded so that no address can add a subject, a body or an
    // attachment to the message.
    static QUrl MailtoUrl(const QStringList& addresses);
    // How a mail address is handed to the desktop; replaceable (tests).
    static std::function<bool(const QUrl&)>& MailOpener();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildRecordPage();
    void buildMenu();
    void loadChoiceLists();
    QList<int> chosenRows() const;

    QTabWidget* m_pages = nullptr;
    QComboBox* m_group = nullptr;
    QComboBox* m_sex = nullptr;
    bool m_listsLoaded = false;
};

// The items of the group and sex lists a new installation starts from.
QStringList DefaultGroupList();
QStringList DefaultSexList();

// The form registry learns the phone book.
void RegisterPhoneBookForms();
