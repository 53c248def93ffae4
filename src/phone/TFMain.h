#pragma once

#include <QIcon>
#include <QList>
#include <QMainWindow>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSystemTrayIcon;
class QTabWidget;
class QTableView;
class QTimer;
class QWidget;

// The phone window: lives mostly in the notification area, with the guest
// card, the list of incoming calls and the phone settings on three pages.
class TFMain : public QMainWindow
{
    Q_OBJECT

public:
    explicit TFMain(QWidget* parent = nullptr);
    ~TFMain() override;

    // Controls, named as the rest of the program refers to them.
    QTabWidget* PC = nullptr;
    QWidget* tbMisafir = nullptr;
    QWidget* tbGelenArama = nullptr;
    QWidget* tbAyarlar = nullptr;

    // Guest card: the thirteen captioned editors, by field name.
    QList<QLineEdit*> cardEditors;
    QLineEdit* cardEditor(const QString& fieldName) const;
    QLineEdit* edtArayanNo = nullptr;
    QPlainTextEdit* mAramaNotu = nullptr;
    QGroupBox* rgOnayla = nullptr;
    QButtonGroup* rgOnaylaButtons = nullptr;
    QPushButton* Button2 = nullptr;
    QPushButton* btnLogin = nullptr;
    QPushButton* btnLogOff = nullptr;
    QPushButton* btnDurumKontrol = nullptr;
    QLabel* LDurum = nullptr;

    // Incoming calls.
    QTableView* DBG = nullptr;

    // Settings.
    QComboBox* cbbDevice = nullptr;
    QLineEdit* edtDahili = nullptr;
    QCheckBox* cbOtoLogin = nullptr;
    QCheckBox* cbOtoLogOff = nullptr;
    QLineEdit* edtLogin = nullptr;
    QLineEdit* edtLogoff = nullptr;
    QLineEdit* edtState = nullptr;
    QPushButton* Button1 = nullptr;

    // Tray.
    QSystemTrayIcon* clTRY = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* Gizle1 = nullptr;
    QAction* Gster1 = nullptr;
    QAction* Kapat1 = nullptr;
    QTimer* trayAnimation = nullptr;
    int trayIconIndex() const { return m_iconIndex; }
    int trayIconCount() const { return m_icons.size(); }

    // Selected item of rgOnayla: -1 none, 0 "Onaylamıyorum", 1 "Onaylıyorum".
    int rgOnaylaIndex() const;
    void setRgOnaylaIndex(int index);

    // Fills the device list: "- none -" first, then the line devices.
    void FormCreate(const QStringList& deviceNames);

    // Tray and window handlers.
    void Gizle1Click();
    void Gster1Click();
    void Kapat1Click();
    void clTRYDblClick();
    void clTRYBalloonHintClick();
    // Shows a balloon over the tray icon (title at most 63, text at most
    // 255 characters).
    void showTrayBalloon(const QString& title, const QString& text, int seconds);

protected:
    void changeEvent(QEvent* event) override;

private:
    QWidget* buildGuestCard();
    QWidget* buildCallList();
    QWidget* buildSettings();
    void buildTray();
    void restoreFromTray();
    void nextTrayIcon();

    QList<QIcon> m_icons;
    int m_iconIndex = 10;
};

extern TFMain* FMain;
