/*
 * Supplies the fallback UiServices and the switch that chooses between it and an installed one.
 * HeadlessUi writes messages, hints and balloons to the Qt debug log, ignores status text and the
 * wait cursor, and declines every question. instance() returns whatever install() last set, or the
 * headless object once install(nullptr) clears the pointer.
 */
#include "UiServices.h"

#include <QDebug>

namespace {

class HeadlessUi final : public UiServices
{
public:
    bool messageForm(const QString& text, bool) override
    {
        qInfo().noquote() << "[message]" << text;
        // False reads as "&Evet" not pressed, so callers take their negative path without anyone
        // present.
        return false;
    }
    void messageBox(BoxKind, const QString& text) override { qInfo().noquote() << "[box]" << text; }
    Answer askYesNoCancel(const QString& text) override
    {
        qInfo().noquote() << "[question]" << text;
        // Cancel is the answer that commits to neither choice.
        return Answer::Cancel;
    }
    void statusText(const QString&, int) override {}
    void hintBalloon(int, int, const QString& title, const QString& text, const QString&, int,
                     int) override
    {
        qInfo().noquote() << "[hint]" << title << text;
    }
    void trayBalloon(const QString& title, const QString& text, int) override
    {
        qInfo().noquote() << "[balloon]" << title << text;
    }
    void setWaitCursor(bool) override {}
    void exceptionBox(const QString& text) override { qWarning().noquote() << "[error]" << text; }
};

HeadlessUi g_headless;
UiServices* g_current = nullptr;

} // namespace

UiServices& UiServices::instance()
{
    return g_current ? *g_current : g_headless;
}

void UiServices::install(UiServices* ui)
{
    // Not owned here; the object must outlive every later use through instance().
    g_current = ui;
}
