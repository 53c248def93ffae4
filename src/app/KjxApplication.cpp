/*
 * Delivers each event inside a try block: a KjxError or std::exception that escapes a handler goes
 * to the exception box, and the event counts as unhandled.
 */
#include "KjxApplication.h"

#include "KjxError.h"
#include "UiServices.h"

KjxApplication::KjxApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool KjxApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const KjxError& e) {
        UiServices::instance().exceptionBox(e.text());
    } catch (const std::exception& e) {
        UiServices::instance().exceptionBox(QString::fromUtf8(e.what()));
    }
    return false;
}
