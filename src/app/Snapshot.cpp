#include "Snapshot.h"

#include "FormMenus.h"
#include "FormOpeners.h"
#include "KjxError.h"
#include "Login.h"
#include "SqlHelpers.h"
#include "SqlLiterals.h"
#include "TDDSet.h"
#include "TField.h"
#include "UiServices.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QPixmap>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <memory>

namespace {

// How long a form is given to settle (deferred loads, layouts) before its
// picture is taken, and how long the whole open may take.
constexpr int kSettleMs = 400;
constexpr int kOpenLimitMs = 60000;

// Nobody sits in front of a picture taken from a shell: what the program
// would show is kept as text, questions are answered "no", and errors make
// the command fail.
class RecordingUi : public UiServices
{
public:
    RecordingUi() : m_previous(&UiServices::instance()) { UiServices::install(this); }
    ~RecordingUi() override { UiServices::install(m_previous == this ? nullptr : m_previous); }
    RecordingUi(const RecordingUi&) = delete;
    RecordingUi& operator=(const RecordingUi&) = delete;

    QStringList errors;
    QStringList notes;
    // Errors of handlers (the default exception box) count as notes only
    // while this is off: the phone window's call-centre check may fail
    // without a call centre, and its picture is still right.
    bool handlerErrorsFail = true;

    bool messageForm(const QString& text, bool) override
    {
        notes << text;
        return false;
    }
    void messageBox(BoxKind kind, const QString& text) override
    {
        (kind == BoxKind::Error ? errors : notes) << text;
    }
    Answer askYesNoCancel(const QString& text) override
    {
        notes << text;
        return Answer::Cancel;
    }
    void statusText(const QString&, int) override {}
    void hintBalloon(int, int, const QString&, const QString&, const QString&, int, int) override {}
    void trayBalloon(const QString&, const QString&, int) override {}
    void setWaitCursor(bool) override {}
    void exceptionBox(const QString& text) override
    {
        (handlerErrorsFail ? errors : notes) << text;
    }

private:
    UiServices* m_previous;
};

bool isPhoneWindow(const QString& name)
{
    return name.compare(QLatin1String("FMain"), Qt::CaseInsensitive) == 0 ||
           name.compare(QLatin1String("TFMain"), Qt::CaseInsensitive) == 0;
}

QSet<QWidget*> visibleWindows()
{
    QSet<QWidget*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->isWindow() && w->windowType() != Qt::Popup &&
            w->windowType() != Qt::ToolTip)
            out.insert(w);
    return out;
}

// The form the open showed: a new window of the expected name, else the
// largest new one.
QWidget* openedForm(const QSet<QWidget*>& before, const QString& name)
{
    QWidget* best = nullptr;
    for (QWidget* w : visibleWindows()) {
        if (before.contains(w))
            continue;
        if (w->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return w;
        if (!best || w->width() * w->height() > best->width() * best->height())
            best = w;
    }
    return best;
}

// Opens a registered class, or a form of FORMLAR as its menu entry would.
// Gives the name the opened form carries.
QString openNamed(const QString& name)
{
    if (IsFormClassRegistered(name)) {
        QPointer<QWidget> ref;
        OpenForm(name, &ref, OpenList, false, QString());
        return FormComponentName(name);
    }
    if (SqlLookup(QStringLiteral("SELECT FORMADI FROM FORMLAR WHERE FORMADI=") + QuoteSql(name))
            .isEmpty())
        throw KjxError(QStringLiteral("No form or form class is named ") + name);
    FCSR(name, OpenList);
    return name;
}

QString firstOf(const QStringList& texts, const QString& fallback)
{
    return texts.isEmpty() ? fallback : texts.join(QLatin1Char('\n'));
}

} // namespace

bool TakeFormSnapshot(const SnapshotRequest& request, QString* error)
{
    RecordingUi ui;
    const auto fail = [&](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    const QSet<QWidget*> before = visibleWindows();
    QString expected = request.form;
    bool done = false;
    bool saved = false;
    bool opened = false;
    std::unique_ptr<QWidget> phone;
    // Taken from the event loop, which also runs inside a modal form's own
    // loop; closing the form ends that loop.
    QTimer settle;
    settle.setSingleShot(true);
    settle.setInterval(kSettleMs);
    QObject::connect(&settle, &QTimer::timeout, [&] {
        QWidget* shot = phone ? phone.get() : openedForm(before, expected);
        opened = shot != nullptr;
        if (shot && ui.errors.isEmpty())
            saved = shot->grab().save(request.outFile, "PNG");
        done = true;
        // A form that frees itself on closing is gone after this.
        if (shot && !phone)
            shot->close();
    });
    try {
        LogInWithoutWindow(request.userCode, request.password);
        settle.start();
        if (isPhoneWindow(request.form)) {
            ui.handlerErrorsFail = false;
            phone.reset(request.makePhoneWindow());
            phone->show();
            phone->activateWindow();
        } else {
            expected = openNamed(request.form);
        }
    } catch (const KjxError& e) {
        return fail(e.text());
    }
    const QDeadlineTimer deadline(kOpenLimitMs);
    while (!done && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    if (!done)
        return fail(QStringLiteral("The form did not finish opening: ") + request.form);
    if (!ui.errors.isEmpty())
        return fail(ui.errors.join(QLatin1Char('\n')));
    if (!opened)
        return fail(firstOf(ui.notes, QStringLiteral("The form was not opened: ") + request.form));
    if (!saved)
        return fail(QStringLiteral("Could not write ") + request.outFile);
    return true;
}
