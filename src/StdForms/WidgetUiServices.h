#pragma once

#include "UiServices.h"

#include <QPointer>
#include <QStringList>

class QMessageBox;
class TFConfirmMsgForm;
class QWidget;

// UiServices for the running program: the message form, standard message
// boxes, the wait cursor and the tray balloon of the main window.
class WidgetUiServices : public UiServices
{
public:
    bool messageForm(const QString& text, bool withNo) override;
    void messageBox(BoxKind kind, const QString& text) override;
    Answer askYesNoCancel(const QString& text) override;
    void statusText(const QString& text, int panel) override;
    void hintBalloon(int x, int y, const QString& title, const QString& text, const QString& kind,
                     int seconds, int maxWidth) override;
    void trayBalloon(const QString& title, const QString& text, int seconds) override;
    void setWaitCursor(bool on) override;
    void exceptionBox(const QString& text) override;
    bool traceToMemo(const QString& line) override;
    bool isFormOpen(const QString& name) override;
    bool inputQuery(const QString& title, const QString& prompt, QString& value) override;

    // Receives tray balloons (the phone window).
    std::function<void(const QString&, const QString&, int)> trayBalloonSink;

private:
    QPointer<TFConfirmMsgForm> m_form;
    // The default exception box while it is open, the number of errors
    // raised since it opened and the texts of the latest of them.
    QMessageBox* m_exceptionBox = nullptr;
    int m_laterErrors = 0;
    QStringList m_latestErrors;
};
